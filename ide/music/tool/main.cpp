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
//   zorv-music midi IN.mid OUT.zms [OPTIONS]  import a MIDI file; prints the import report
//   zorv-music analyse IN.mid             header, counters and channels of a MIDI file
// --help prints the whole usage, --help or -h after a command the command's
// part of it.
// Exit codes: 0 done (--help included), 1 a usage mistake (named on stderr),
// 2 the input was refused or the output could not be written.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ide/music/core/midi_file.h"
#include "ide/music/core/midi_import.h"
#include "ide/music/core/music_compiler.h"
#include "ide/music/core/music_files.h"
#include "ide/music/core/music_templates.h"
#include "ide/music/core/song_document.h"
#include "ide/music/core/song_mapping.h"
#include "ide/music/core/zmu_decoder.h"
#include "ide/music/synth/song_render.h"

namespace {

// A usage mistake: what was wrong, and where the usage is.
int UsageError(const std::string& problem) {
  // Every usage mistake ends in exit code 1, kept apart from 2, which means refused input or
  // output that could not be written.
  std::fprintf(stderr, "zorv-music: %s\nRun zorv-music --help for the usage.\n", problem.c_str());
  return 1;
}

// The input, or false after saying why on stderr.
bool ReadInput(const std::string& path, std::string& text) {
  std::string error;
  // On failure only the reader's own error text is printed, behind the tool name; callers turn the
  // false into exit code 2.
  if (ReadMusicFile(path, "input file", text, error)) return true;
  std::fprintf(stderr, "zorv-music: %s\n", error.c_str());
  return false;
}

// Writes the output (its folder made when missing); false after saying why.
bool WriteOutput(const std::string& path, const std::string& bytes) {
  std::string error;
  // The bytes go over as a pointer and a length, so zero bytes inside WAV or other binary data do
  // not cut the write short.
  if (WriteMusicFile(path, bytes.data(), bytes.size(), error)) return true;
  std::fprintf(stderr, "zorv-music: %s\n", error.c_str());
  return false;
}

int Compile(const std::string& source, const std::string& target) {
  std::string error;
  // CompileMusicSourceFile reads the source and writes the target itself; its error is printed as
  // it stands, without the tool prefix.
  if (!CompileMusicSourceFile(source, target, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  return 0;
}

int Decode(const std::string& path) {
  std::string text;
  if (!ReadInput(path, text)) return 2;
  // DecodeZmu takes bytes, so the text is copied byte for byte into a uint8_t vector; chars with
  // the high bit set become 128..255.
  std::vector<uint8_t> bytes(text.begin(), text.end());
  ZmuDocument document;
  std::string error;
  if (!DecodeZmu(bytes, document, error)) {
    std::fprintf(stderr, "zorv-music: %s: %s\n", path.c_str(), error.c_str());
    return 2;
  }
  std::fputs(DescribeZmu(document).c_str(), stdout);
  return 0;
}

int Template(const std::string& index, const std::string& target) {
  // Only a one-character index reaches MusicTemplateJson, as that character minus '0' ("2" gives
  // 2); a longer or empty index becomes an empty string. An empty result from either path is
  // reported as a usage mistake, not as refused input.
  const std::string text = index.size() == 1 ? MusicTemplateJson(index[0] - '0') : std::string();
  if (text.empty()) {
    // The range in the message comes from kMusicTemplateCount, so with four templates it reads
    // "(0..3)".
    return UsageError("no template " + index + " (0.." + std::to_string(kMusicTemplateCount - 1) + ")");
  }
  return WriteOutput(target, text) ? 0 : 2;
}

int Roundtrip(const std::string& path) {
  std::string text;
  if (!ReadInput(path, text)) return 2;
  MusicJson song;
  std::string error;
  if (!ReadSongJson(text, song, error)) {
    std::fprintf(stderr, "zorv-music: %s: %s\n", path.c_str(), error.c_str());
    return 2;
  }
  // A file that parses as JSON but whose root is not an object is refused here, before
  // ApplySongJson sees it.
  if (!song.is_object()) {
    std::fprintf(stderr, "zorv-music: %s: music file root must be a JSON object\n", path.c_str());
    return 2;
  }
  TMusicTabModel tab;
  // The song goes through a fresh editor tab model and is rebuilt from it, so the output is what
  // BuildSongJson makes of the tab, not the input text echoed back.
  ApplySongJson(song, tab);
  std::printf("%s\n", BuildSongJson(tab).c_str());
  return 0;
}

// Values used when an option is absent: 22050 Hz, 30 seconds and row 0.
struct RenderOptions {
  uint32_t rate = 22050;
  uint32_t seconds = 30;
  int32_t startRow = 0;
};

// The options after the two paths; the mistake's text, empty when they read.
std::string ReadRenderOptions(const std::vector<std::string>& args, bool allowStartRow, RenderOptions& options) {
  // args[0] is the command and args[1], args[2] the two paths, so options start at 3 and are read
  // as flag and value pairs; a repeated flag overwrites the earlier value.
  for (size_t i = 3; i < args.size(); i += 2) {
    const std::string& flag = args[i];
    // --start-row counts as unknown when allowStartRow is false, as it is for render-zmu.
    const bool known = flag == "--rate" || flag == "--seconds" || (flag == "--start-row" && allowStartRow);
    if (!known) return "unknown option \"" + flag + "\" for " + args[0];
    // A flag as the last word has no value to read.
    if (i + 1 >= args.size()) return flag + " needs a value";
    // The value is parsed once for every flag; a failed parse gives nullopt, and each branch
    // reports it with its own range text.
    const std::optional<int32_t> value = ParseInt32(args[i + 1]);
    if (flag == "--rate") {
      if (!value || (*value != 22050 && *value != 44100)) return "--rate takes 22050 or 44100, not " + args[i + 1];
      options.rate = static_cast<uint32_t>(*value);
    } else if (flag == "--seconds") {
      // The 3600 cap keeps the frame count the callers compute within uint32_t: at most 44100 *
      // 3600 = 158760000.
      if (!value || *value < 1 || *value > 3600) return "--seconds takes 1 to 3600, not " + args[i + 1];
      options.seconds = static_cast<uint32_t>(*value);
    } else {
      if (!value || *value < 0) return "--start-row takes a row number from 0, not " + args[i + 1];
      options.startRow = *value;
    }
  }
  return {};
}

// Returns the number only when ParseInt32 accepts the text and it lies in min..max, both
// inclusive; otherwise nullopt, which callers turn into their own message.
std::optional<int> SmallNumber(const std::string& text, int min, int max) {
  const std::optional<int32_t> value = ParseInt32(text);
  if (!value || *value < min || *value > max) return std::nullopt;
  return *value;
}

// The options after IN and OUT; the mistake's text, empty when they read.
std::string ParseImportOptions(const std::vector<std::string>& args, TMidiImportOptions& options) {
  // Here i steps by one, because bare switches take no value; flags with a value advance i once
  // more when they take it.
  for (size_t i = 3; i < args.size(); i++) {
    const std::string& flag = args[i];
    if (flag == "--no-drums") {
      options.importDrums = false;
    } else if (flag == "--no-sustain") {
      options.applySustain = false;
    } else if (flag == "--no-bends") {
      options.pitchBendAsSlides = false;
    } else if (flag == "--no-vibrato") {
      options.modulationAsVibrato = false;
    } else if (flag == "--no-loop") {
      options.loop = false;
    } else if (flag == "--quantize" || flag == "--strategy" || flag == "--volume" || flag == "--target") {
      if (i + 1 >= args.size()) return flag + " needs a value";
      // The pre-increment consumes the value, so the loop's i++ then lands on the next flag.
      const std::string& value = args[++i];
      if (flag == "--quantize") {
        if (value == "1/8") options.quantization = TMidiQuantization::Eighth;
        else if (value == "1/16") options.quantization = TMidiQuantization::Sixteenth;
        else if (value == "1/32") options.quantization = TMidiQuantization::ThirtySecond;
        else return "--quantize takes 1/8, 1/16 or 1/32, not " + value;
      } else if (flag == "--strategy") {
        if (value == "balanced") options.voiceStrategy = TMidiVoiceStrategy::Balanced;
        else if (value == "first4") options.voiceStrategy = TMidiVoiceStrategy::FirstFour;
        else if (value == "channel") options.voiceStrategy = TMidiVoiceStrategy::ByChannel;
        else return "--strategy takes balanced, first4 or channel, not " + value;
      } else if (flag == "--volume") {
        const std::optional<int> volume = SmallNumber(value, 0, 255);
        if (!volume) return "--volume takes 0 to 255, not " + value;
        options.masterVolume = *volume;
      } else {
        // The value is split at its first '='; without one both the channel and the target stay
        // empty and the check below fails.
        const size_t equals = value.find('=');
        const std::optional<int> channel =
            equals == std::string::npos ? std::nullopt : SmallNumber(value.substr(0, equals), 0, kMidiChannels - 1);
        const std::string target = equals == std::string::npos ? std::string() : value.substr(equals + 1);
        // The enum value is the position in this list ("tone2", at index 4, becomes
        // TMidiChannelTarget 4), so the order here has to follow the enum's order.
        static const char* const kTargets[] = {"auto", "ignore", "tone0", "tone1", "tone2", "tone3", "drums"};
        const auto found = std::find(std::begin(kTargets), std::end(kTargets), target);
        if (!channel || found == std::end(kTargets)) {
          return "--target takes CH=auto|ignore|tone0..tone3|drums with CH 0..15, not " + value;
        }
        // Giving --target twice for one channel keeps the last one.
        options.channelTargets[*channel] = static_cast<TMidiChannelTarget>(found - std::begin(kTargets));
      }
    } else {
      return "unknown option \"" + flag + "\" for midi";
    }
  }
  return {};
}

int WriteWav(const std::string& path, const std::vector<int16_t>& samples, int channels, uint32_t rate) {
  // WavFileBytes builds the whole file image; channels is 2 for render and 1 for render-zmu.
  return WriteOutput(path, WavFileBytes(samples, channels, rate)) ? 0 : 2;
}

int Render(const std::vector<std::string>& args) {
  RenderOptions options;
  // Options are checked before the input is read, so a bad option gives exit code 1 even when the
  // song file is also missing.
  if (const std::string mistake = ReadRenderOptions(args, true, options); !mistake.empty()) return UsageError(mistake);
  std::string text;
  if (!ReadInput(args[1], text)) return 2;
  std::shared_ptr<TSongDef> song;
  try {
    // SongDefFromJson reports a bad song by throwing; any std::exception becomes exit code 2 with
    // its message.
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
  if (const std::string mistake = ReadRenderOptions(args, false, options); !mistake.empty()) {
    return UsageError(mistake);
  }
  std::string text;
  if (!ReadInput(args[1], text)) return 2;
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  std::vector<int16_t> samples;
  std::string error;
  // A compiled song the engine cannot read fails here with its error text and exit code 2; nothing
  // is written.
  if (!RenderCompiledSong(bytes, options.rate, options.rate * options.seconds, samples, error)) {
    std::fprintf(stderr, "zorv-music: %s: %s\n", args[1].c_str(), error.c_str());
    return 2;
  }
  return WriteWav(args[2], samples, 1, options.rate);
}

int ImportMidi(const std::vector<std::string>& args) {
  // Starts from the importer's defaults, so only the flags given change anything.
  TMidiImportOptions options = DefaultMidiImportOptions();
  if (const std::string mistake = ParseImportOptions(args, options); !mistake.empty()) return UsageError(mistake);
  std::string json, report, error;
  // The input's file name without folder and extension ("song" for "dir/song.mid") is passed along
  // as the name.
  if (!ImportMidiFile(args[1], std::filesystem::path(args[1]).stem().string(), options, json, report, error)) {
    std::fprintf(stderr, "zorv-music: %s\n", error.c_str());
    return 2;
  }
  // A newline is added so the file ends with one; the report is printed only after the file has
  // been written.
  if (!WriteOutput(args[2], json + "\n")) return 2;
  std::printf("%s\n", report.c_str());
  return 0;
}

int Analyse(const std::string& path) {
  TMidiAnalysis analysis;
  std::string error;
  if (!ReadMidiFile(path, true, analysis, error)) {
    std::fprintf(stderr, "zorv-music: %s\n", error.c_str());
    return 2;
  }
  const TMidiAnalysis& a = analysis;
  std::printf("format %d\ntracks %d\ndivision %d\nnotes %zu\ntempo events %d\nsustain events %d\n", a.format,
              a.declaredTracks, a.division, a.notes.size(), a.tempoEvents, a.sustainEvents);
  std::printf("metadata events %d\nbank selects %d\nunsupported controllers %d\nunsupported channel events %d\n",
              a.metadataEvents, a.bankSelects, a.unsupportedControllers, a.unsupportedChannelEvents);
  std::printf("sysex events %d\nvolume events %zu\npitch bends %zu\npitch bend ranges %zu\nprogram changes %zu\n",
              a.sysexEvents, a.volumeEvents.size(), a.pitchBends.size(), a.pitchBendRanges.size(), a.programs.size());
  std::printf("last tick %" PRId64 "\n", a.lastTick);
  for (const TMidiChannelInfo& channel : a.channels) {
    // trackMask is printed in hex, so each set bit is a track.
    std::printf("channel %d: notes %d, keys %d..%d, program %d, tracks 0x%X\n", channel.channel, channel.noteCount,
                channel.lowestKey, channel.highestKey, channel.program, static_cast<unsigned>(channel.trackMask));
  }
  return 0;
}

// The commands, with the arguments each takes before its options, and their
// lines of the usage.
struct ToolCommand {
  const char* name;
  const char* arguments;
  // main refuses fewer words than this after the command, and more only when options is false.
  size_t paths;  // arguments before the options
  bool options;
  const char* usage;
  // The same pointer on neighbouring entries means one shared note; pointers are compared, not
  // text.
  const char* note = nullptr;  // after the lines of the commands that share it
};

const char* const kUsageHeader = "usage: zorv-music COMMAND ARGUMENTS\n";
constexpr const char* kRenderNote =
    "  Renders stop when the song ends, after 30 seconds unless --seconds says otherwise.\n";

// In the order of the usage.
constexpr ToolCommand kCommands[] = {
    {"compile", "SONG.zms OUT.zmu", 2, false, "  compile SONG.zms OUT.zmu   compile a song into a music resource\n"},
    {"decode", "FILE.zmu", 1, false, "  decode FILE.zmu            list a music resource as the VM reads it\n"},
    {"template", "N OUT.zms", 2, false, "  template N OUT.zms         write new-music template N (0..3)\n"},
    {"roundtrip", "SONG.zms", 1, false, "  roundtrip SONG.zms         the song as the editor loads and saves it\n"},
    {"render", "SONG.zms OUT.wav", 2, true,
     "  render SONG.zms OUT.wav [--rate 22050|44100] [--seconds N] [--start-row R]\n"
     "                             the song as the editor's player plays it (stereo)\n",
     kRenderNote},
    {"render-zmu", "FILE.zmu OUT.wav", 2, true,
     "  render-zmu FILE.zmu OUT.wav [--rate 22050|44100] [--seconds N]\n"
     "                             the music resource as the VM's engine plays it (mono)\n",
     kRenderNote},
    {"midi", "IN.mid OUT.zms", 2, true,
     "  midi IN.mid OUT.zms [--quantize 1/8|1/16|1/32] [--strategy balanced|first4|channel]\n"
     "       [--no-drums] [--no-sustain] [--no-bends] [--no-vibrato] [--no-loop] [--volume N]\n"
     "       [--target CH=auto|ignore|tone0..tone3|drums] ...\n"
     "                             import a MIDI file (CH is the channel index 0..15)\n"},
    {"analyse", "IN.mid", 1, false,
     "  analyse IN.mid             header, counters and the 16 channels of a MIDI file\n"},
};

void PrintUsage(FILE* out) {
  std::fputs(kUsageHeader, out);
  for (const ToolCommand* command = std::begin(kCommands); command != std::end(kCommands); ++command) {
    std::fputs(command->usage, out);
    // An entry is the last to share its note when there is no next entry or the next entry's note
    // pointer differs; render and render-zmu both point to kRenderNote, so the note comes once,
    // after render-zmu.
    const bool lastToShareNote = command + 1 == std::end(kCommands) || command[1].note != command->note;
    if (command->note != nullptr && lastToShareNote) std::fputs(command->note, out);
  }
}

// Goes to stdout, since it only answers an explicit help request that ends with exit code 0.
void PrintCommandUsage(const ToolCommand& command) {
  std::fputs(kUsageHeader, stdout);
  std::fputs(command.usage, stdout);
  if (command.note != nullptr) std::fputs(command.note, stdout);
}

bool IsHelp(const std::string& word) { return word == "--help" || word == "-h"; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // With no words at all the full usage goes to stderr with exit code 1, unlike --help, which goes
  // to stdout with 0.
  if (args.empty()) {
    PrintUsage(stderr);
    return 1;
  }
  const std::string& name = args[0];
  if (IsHelp(name) || name == "help") {
    PrintUsage(stdout);
    return 0;
  }
  const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&name](const ToolCommand& entry) { return name == entry.name; });
  // The name is matched before any help word is looked at, so "foo --help" is still an unknown
  // command.
  if (command == std::end(kCommands)) return UsageError("unknown command \"" + name + "\"");
  // --help or -h anywhere after the command: the command's part of the usage.
  if (std::any_of(args.begin() + 1, args.end(), IsHelp)) {
    PrintCommandUsage(*command);
    return 0;
  }
  if (!command->options) {
    // rfind with position 0 only tests whether the word starts with "--"; for commands without
    // options such a word is named as an unknown option, ahead of the count check.
    const auto option = std::find_if(args.begin() + 1, args.end(),
                                     [](const std::string& word) { return word.rfind("--", 0) == 0; });
    if (option != args.end()) return UsageError("unknown option \"" + *option + "\" for " + name);
  }
  const size_t given = args.size() - 1;
  // given counts the words after the command: "decode a.zmu b" fails because decode has no
  // options, while "render a.zms b.wav --seconds 5" passes here and its options are checked later.
  if (given < command->paths || (!command->options && given > command->paths)) {
    return UsageError(name + " takes " + command->arguments + (command->options ? " [OPTIONS]" : ""));
  }
  if (name == "compile") return Compile(args[1], args[2]);
  if (name == "decode") return Decode(args[1]);
  if (name == "template") return Template(args[1], args[2]);
  if (name == "roundtrip") return Roundtrip(args[1]);
  if (name == "render") return Render(args);
  if (name == "render-zmu") return RenderZmu(args);
  if (name == "midi") return ImportMidi(args);
  // Only analyse is left, because the name was found in kCommands and every other name returned
  // above.
  return Analyse(args[1]);
}
