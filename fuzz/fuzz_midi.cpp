// The MIDI reader and the MIDI-to-tracker conversion on arbitrary bytes. A
// refusal always carries a text; a file that reads converts under two option
// sets, and every song the conversion makes compiles unless it is too large
// for the music resource or nothing was placed (every note ignored, dropped or
// on a drum channel without drums: a song without instruments).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ide/music/core/midi_file.h"
#include "ide/music/core/midi_import.h"
#include "ide/music/core/music_compiler.h"

namespace {

[[noreturn]] void Fault(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

void Convert(const TMidiAnalysis& analysis, const TMidiImportOptions& options) {
  std::string json, report, error;
  if (!ImportMidiToTrackerJson(analysis, "fuzz", options, json, report, error)) {
    if (error.empty()) Fault("a refused conversion without a text", "");
    return;
  }
  const MusicCompileResult compiled = CompileMusicJson(json);
  const bool nothingPlaced = json.find("\"instruments\":[]") != std::string::npos;
  if (!compiled.ok && compiled.error != "compiled music is larger than 65535 bytes" &&
      !(nothingPlaced && compiled.error == "music file must contain at least one instrument")) {
    Fault("an imported song does not compile", compiled.error + "\n" + json);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the options; the rest is the file.
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  TMidiAnalysis analysis;
  std::string error;
  if (!ReadMidiData(data + 1, size - 1, (choice & 1) != 0, analysis, error)) {
    if (error.empty()) Fault("a refused file without a text", "");
    return 0;
  }
  TMidiImportOptions options = DefaultMidiImportOptions();
  Convert(analysis, options);
  options.quantization = static_cast<TMidiQuantization>((choice >> 1) % 3);
  options.voiceStrategy = static_cast<TMidiVoiceStrategy>((choice >> 3) % 3);
  options.importDrums = (choice & 0x20) != 0;
  options.loop = (choice & 0x40) != 0;
  options.modulationAsVibrato = options.pitchBendAsSlides = (choice & 0x80) != 0;
  for (int channel = 0; channel < kMidiChannels; channel++) {
    options.channelTargets[channel] = static_cast<TMidiChannelTarget>((channel + choice) % 7);
  }
  Convert(analysis, options);
  return 0;
}
