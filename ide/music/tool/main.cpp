// zorv-music: the music tools on the command line, for tests and for looking
// at what the editor and the build make of a song.
//   zorv-music compile SONG.zms OUT.zmu   compile a song (nothing written on failure)
//   zorv-music decode FILE.zmu            header, instrument records and events, read as the VM reads them
//   zorv-music template N OUT.zms         write new-music template N (0..3)
//   zorv-music roundtrip SONG.zms         the song loaded into the editor's tab and written back
// Exit codes: 0 done, 1 usage, 2 the input was refused.
#include <cstdio>
#include <string>
#include <vector>

#include "ide/music/core/music_compiler.h"
#include "ide/music/core/music_files.h"
#include "ide/music/core/music_templates.h"
#include "ide/music/core/song_mapping.h"
#include "ide/music/core/zmu_decoder.h"
#include "platform/staged_file.h"

namespace {

const char* const kUsage =
    "usage: zorv-music COMMAND ARGUMENTS\n"
    "  compile SONG.zms OUT.zmu   compile a song into a music resource\n"
    "  decode FILE.zmu            list a music resource as the VM reads it\n"
    "  template N OUT.zms         write new-music template N (0..3)\n"
    "  roundtrip SONG.zms         the song as the editor loads and saves it\n";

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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::string& command = args[0];
  if (command == "compile" && args.size() == 3) return Compile(args[1], args[2]);
  if (command == "decode" && args.size() == 2) return Decode(args[1]);
  if (command == "template" && args.size() == 3) return Template(args[1], args[2]);
  if (command == "roundtrip" && args.size() == 2) return Roundtrip(args[1]);
  return Usage();
}
