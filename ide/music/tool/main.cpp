// zorv-music: the music tools on the command line, for tests and for looking
// at what the editor and the build make of a song.
//   zorv-music compile SONG.zms OUT.zmu   compile a song (nothing written on failure)
//   zorv-music decode FILE.zmu            header, instrument records and events, read as the VM reads them
//   zorv-music template N OUT.zms         write new-music template N (0..3)
//   zorv-music roundtrip SONG.zms         the song loaded into the editor's tab and written back
//   zorv-music render SONG.zms OUT.wav [--rate 22050|44100] [--seconds N] [--start-row R]
//                                         the song played by the editor's player (stereo WAV)
//   zorv-music render-zmu FILE.zmu OUT.wav [--rate 22050|44100] [--seconds N]
//                                         the compiled song played by the VM's engine (mono WAV)
// Exit codes: 0 done, 1 usage, 2 the input was refused.
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ide/music/core/music_compiler.h"
#include "ide/music/core/music_files.h"
#include "ide/music/core/music_templates.h"
#include "ide/music/core/song_mapping.h"
#include "ide/music/core/zmu_decoder.h"
#include "ide/music/synth/song_render.h"
#include "platform/staged_file.h"

namespace {

const char* const kUsage =
    "usage: zorv-music COMMAND ARGUMENTS\n"
    "  compile SONG.zms OUT.zmu   compile a song into a music resource\n"
    "  decode FILE.zmu            list a music resource as the VM reads it\n"
    "  template N OUT.zms         write new-music template N (0..3)\n"
    "  roundtrip SONG.zms         the song as the editor loads and saves it\n"
    "  render SONG.zms OUT.wav [--rate 22050|44100] [--seconds N] [--start-row R]\n"
    "                             the song as the editor's player plays it (stereo)\n"
    "  render-zmu FILE.zmu OUT.wav [--rate 22050|44100] [--seconds N]\n"
    "                             the music resource as the VM's engine plays it (mono)\n"
    "  Renders stop when the song ends, after 30 seconds unless --seconds says otherwise.\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 1;
}

// The input, or false after saying why on stderr.
bool ReadInput(const std::string& path, std::string& text) {
  std::string error;
  if (ReadMusicFile(path, "input file", text, error)) return true;
  std::fprintf(stderr, "zorv-music: %s\n", error.c_str());
  return false;
}

bool WriteFile(const std::string& path, const std::string& text) {
  StagedFile file(path);
  return file.open() && file.write(text.data(), text.size()) && file.commit();
}

int Compile(const std::string& source, const std::string& target) {
  std::string error;
  if (!CompileMusicSourceFile(source, target, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  return 0;
}

int Decode(const std::string& path) {
  std::string text;
  if (!ReadInput(path, text)) return 2;
  std::vector<uint8_t> bytes(text.begin(), text.end());
  ZmuDocument document;
  std::string error;
  const bool ok = DecodeZmu(bytes, document, error);
  std::fputs(DescribeZmu(document).c_str(), stdout);
  if (!ok) {
    std::fprintf(stderr, "zorv-music: %s: %s\n", path.c_str(), error.c_str());
    return 2;
  }
  return 0;
}

int Template(const std::string& index, const std::string& target) {
  const std::string text = index.size() == 1 ? MusicTemplateJson(index[0] - '0') : std::string();
  if (text.empty()) {
    std::fprintf(stderr, "zorv-music: no template %s (0..%d)\n", index.c_str(), kMusicTemplateCount - 1);
    return 1;
  }
  if (!WriteFile(target, text)) {
    std::fprintf(stderr, "zorv-music: cannot write %s\n", target.c_str());
    return 2;
  }
  return 0;
}

int Roundtrip(const std::string& path) {
  std::string text;
  if (!ReadInput(path, text)) return 2;
  MusicJson song = MusicJson::parse(text, nullptr, false);
  if (!song.is_object()) {
    std::fprintf(stderr, "zorv-music: %s: not a JSON object\n", path.c_str());
    return 2;
  }
  TMusicTabModel tab;
  ApplySongJson(song, tab);
  std::printf("%s\n", BuildSongJson(tab).c_str());
  return 0;
}

struct RenderOptions {
  uint32_t rate = 22050;
  uint32_t seconds = 30;
  int32_t startRow = 0;
};

// The options after the two paths; false for anything else.
bool ReadRenderOptions(const std::vector<std::string>& args, bool allowStartRow, RenderOptions& options) {
  for (size_t i = 3; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return false;
    const std::optional<int32_t> value = ParseInt32(args[i + 1]);
    if (!value) return false;
    if (args[i] == "--rate" && (*value == 22050 || *value == 44100)) {
      options.rate = static_cast<uint32_t>(*value);
    } else if (args[i] == "--seconds" && *value >= 1 && *value <= 3600) {
      options.seconds = static_cast<uint32_t>(*value);
    } else if (args[i] == "--start-row" && allowStartRow && *value >= 0) {
      options.startRow = *value;
    } else {
      return false;
    }
  }
  return true;
}

int WriteWav(const std::string& path, const std::vector<int16_t>& samples, int channels, uint32_t rate) {
  if (!WriteFile(path, WavFileBytes(samples, channels, rate))) {
    std::fprintf(stderr, "zorv-music: cannot write %s\n", path.c_str());
    return 2;
  }
  return 0;
}

int Render(const std::vector<std::string>& args) {
  RenderOptions options;
  if (!ReadRenderOptions(args, true, options)) return Usage();
  std::string text;
  if (!ReadInput(args[1], text)) return 2;
  std::shared_ptr<TSongDef> song;
  try {
    song = std::make_shared<TSongDef>(SongDefFromJson(text));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zorv-music: %s: %s\n", args[1].c_str(), e.what());
    return 2;
  }
  const std::vector<int16_t> frames =
      RenderSongFrames(std::move(song), options.rate, options.rate * options.seconds, options.startRow);
  return WriteWav(args[2], frames, 2, options.rate);
}

int RenderZmu(const std::vector<std::string>& args) {
  RenderOptions options;
  if (!ReadRenderOptions(args, false, options)) return Usage();
  std::string text;
  if (!ReadInput(args[1], text)) return 2;
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  std::vector<int16_t> samples;
  std::string error;
  if (!RenderCompiledSong(bytes, options.rate, options.rate * options.seconds, samples, error)) {
    std::fprintf(stderr, "zorv-music: %s: %s\n", args[1].c_str(), error.c_str());
    return 2;
  }
  return WriteWav(args[2], samples, 1, options.rate);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::string& command = args[0];
  if (command == "compile" && args.size() == 3) return Compile(args[1], args[2]);
  if (command == "decode" && args.size() == 2) return Decode(args[1]);
  if (command == "template" && args.size() == 3) return Template(args[1], args[2]);
  if (command == "roundtrip" && args.size() == 2) return Roundtrip(args[1]);
  if (command == "render" && args.size() >= 3) return Render(args);
  if (command == "render-zmu" && args.size() >= 3) return RenderZmu(args);
  return Usage();
}
