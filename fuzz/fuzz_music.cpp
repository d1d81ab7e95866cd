// The music compiler and the editor's song mapping on arbitrary text. A song
// the compiler accepts decodes by the player's rules and plays in the VM's
// synthesizer without a fault; the mapping never fails and a song it wrote
// comes back unchanged after a second load; the commands-cell conversions
// never fail.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ide/music/core/music_compiler.h"
#include "ide/music/core/song_mapping.h"
#include "ide/music/core/timed_commands.h"
#include "ide/music/core/zmu_decoder.h"
#include "vm/sound/sound_engine.h"

namespace {

[[noreturn]] void Fault(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

void PlayInSynthesizer(const std::vector<uint8_t>& bytes) {
  static std::unique_ptr<SoundEngine> engine = std::make_unique<SoundEngine>();
  ResetSoundEngine(engine.get(), MakeAudioSettings(22050));
  if (!LoadMusicData(engine.get(), bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr)) {
    Fault("the player refuses a compiled song", std::to_string(bytes.size()) + " bytes");
  }
  PlayMusic(engine.get(), -1);
  for (int step = 0; step < 4096 && engine->music.playing; step++) {
    if (!StepSequencer(engine.get())) Fault("the player halts on a compiled song", std::to_string(step));
    engine->music.samplesToNextEvent = 0;
  }
  ResetSoundEngine(engine.get(), MakeAudioSettings(22050));
}

void CheckCompile(std::string_view text) {
  MusicCompileResult result = CompileMusicJson(text);
  if (!result.ok) {
    if (result.error.empty()) Fault("a refusal without a text", "");
    return;
  }
  ZmuDocument document;
  std::string error;
  if (!DecodeZmu(result.bytes, document, error)) Fault("a compiled song does not decode", error);
  if (FindOverlongStep(document)) Fault("a compiled song has an overlong step", "");
  PlayInSynthesizer(result.bytes);
}

void CheckMapping(std::string_view text) {
  MusicJson song = MusicJson::parse(text.begin(), text.end(), nullptr, false);
  if (!song.is_object()) return;
  TMusicTabModel tab;
  ApplySongJson(song, tab);
  const std::string once = BuildSongJson(tab);
  TMusicTabModel again;
  ApplySongJson(MusicJson::parse(once), again);
  const std::string twice = BuildSongJson(again);
  if (twice != once) Fault("a saved song changes when loaded and saved again", once + "\n" + twice);
  CheckCompile(once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckCompile(text);
  CheckMapping(text);
  if (size <= 4096) {
    ValidateCommandText(text, 8, PitchArgumentToMilliHz);
    CommandCellToJson(text);
  }
  return 0;
}
