// zorv-music as a new user meets it: --help, mistakes named with a pointer to
// the usage, outputs written into new folders, and refusals that say what was
// wrong with the input (nothing else printed).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ide/music/core/music_templates.h"
#include "support/usage_lines.h"
#include "temp_folder.h"

namespace {

// Each test runs the built tool as a shell command and then inspects what it printed. out_ and
// errors_ hold the stdout and stderr of the most recent Tool call only.
class ToolUsage : public ::testing::Test {
 protected:
  // The folder name carries the process id, so test processes running side by side never share the
  // captured outputs or the files the tool writes.
  TestTempFolder folder_{"music-tool-usage"};

  std::string Path(const std::string& name) const { return (folder_.path() / name).string(); }
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete before the tool reads it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(Path(name), std::ios::binary) << text; }
  // A file that cannot be opened reads as empty text.
  std::string Read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs zorv-music with the arguments (a shell line); its exit code.
  int Tool(const std::string& arguments) {
    // ZORV_BIN_DIR is set before main by the test environment linked into every test program.
    const std::string tool = std::string(std::getenv("ZORV_BIN_DIR")) + "/zorv-music";
    // The arguments reach the shell unquoted, so callers quote paths themselves, as the tests do
    // with '…'; only the two capture files are quoted here.
    const int status = std::system(
        (tool + " " + arguments + " >'" + Path("stdout.txt") + "' 2>'" + Path("stderr.txt") + "'").c_str());
    // Both captures are read after the command has finished, so they are complete, and each call
    // replaces the previous run's text.
    out_ = Read(Path("stdout.txt"));
    errors_ = Read(Path("stderr.txt"));
    // A run ended by a signal gives -1, which matches none of the exit codes 0, 1 or 2 that the
    // tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string out_;
  std::string errors_;
};

TEST_F(ToolUsage, HelpIsAnAnswerNotAMistake) {
  for (const char* help : {"--help", "-h", "help"}) {
    EXPECT_EQ(Tool(help), 0) << help;
    // rfind with position 0 can only match at the start, so this is a prefix check.
    EXPECT_EQ(out_.rfind("usage: zorv-music COMMAND ARGUMENTS\n", 0), 0u) << help;
    EXPECT_NE(out_.find("  roundtrip SONG.zms"), std::string::npos);
    EXPECT_EQ(errors_, "") << help;
  }
  // Without any argument the usage goes to stderr, as a mistake.
  EXPECT_EQ(Tool(""), 1);
  EXPECT_EQ(out_, "");
  EXPECT_EQ(errors_.rfind("usage: zorv-music", 0), 0u);
}

// --help or -h after a command, with or without its arguments: that
// command's lines of the usage; a wrong option after them is still named.
TEST_F(ToolUsage, HelpAfterACommandIsThatCommandsUsage) {
  ASSERT_EQ(Tool("--help"), 0);
  const std::string full = out_;
  const std::string song = Path("song.zms");
  const std::string midi = Path("in.mid");
  const std::string zmu = Path("in.zmu");
  struct Case {
    std::string command;
    std::string arguments;
  } cases[] = {
      {"compile", song + " " + Path("out.zmu")},
      {"decode", zmu},
      {"template", "1 " + song},
      {"roundtrip", song},
      {"render", song + " " + Path("out.wav") + " --rate 44100"},
      {"render-zmu", zmu + " " + Path("out.wav")},
      {"midi", midi + " " + song + " --no-drums"},
      {"analyse", midi},
  };
  std::set<std::string> commands;
  for (const Case& c : cases) commands.insert(c.command);
  // The set of commands found in the full usage must equal the set covered by the cases, so a
  // command added to the usage without a case fails here.
  const std::vector<std::string> described = UsageLineCommands(full);
  EXPECT_EQ(std::set<std::string>(described.begin(), described.end()), commands) << "a command without a case";

  for (const Case& c : cases) {
    // None of the named input files exist, so exit 0 in both forms shows that help is answered
    // without touching them, even when it follows complete arguments.
    for (const std::string& line : {c.command + " --help", c.command + " " + c.arguments + " -h"}) {
      EXPECT_EQ(Tool(line), 0) << line;
      EXPECT_EQ(out_.rfind("usage: zorv-music COMMAND ARGUMENTS\n", 0), 0u) << line << "\n" << out_;
      // The help must describe only this command, on as many lines as the full usage gives it.
      EXPECT_TRUE(DescribesOnly(out_, full, c.command)) << line << "\n" << out_;
      EXPECT_EQ(errors_, "") << line;
    }
    // An unknown option is still reported after otherwise valid arguments, with exit 1, before any
    // file is looked at.
    const std::string wrong = c.command + " " + c.arguments + " --bogus";
    EXPECT_EQ(Tool(wrong), 1) << wrong;
    EXPECT_EQ(errors_, "zorv-music: unknown option \"--bogus\" for " + c.command +
                           "\nRun zorv-music --help for the usage.\n")
        << wrong;
    EXPECT_EQ(out_, "") << wrong;
  }
  // No case, including help and mistakes, may leave an output behind.
  for (const char* output : {"song.zms", "out.zmu", "out.wav"}) {
    EXPECT_FALSE(std::filesystem::exists(Path(output))) << output << " was written";
  }
  // An unknown command stays a mistake even when --help follows it.
  EXPECT_EQ(Tool("play --help"), 1);
  EXPECT_EQ(errors_, "zorv-music: unknown command \"play\"\nRun zorv-music --help for the usage.\n");
}

TEST_F(ToolUsage, MistakesAreNamed) {
  // A real song is written first so that each case fails on its arguments alone, not on a missing
  // input.
  Write("song.zms", MusicTemplateJson(1));
  const std::string song = Path("song.zms");
  struct Case {
    std::string arguments;
    std::string problem;
  } cases[] = {
      {"play " + song, "unknown command \"play\""},
      {"compile " + song, "compile takes SONG.zms OUT.zmu"},
      {"decode a.zmu b.zmu", "decode takes FILE.zmu"},
      {"render " + song, "render takes SONG.zms OUT.wav [OPTIONS]"},
      {"render " + song + " x.wav --loud", "unknown option \"--loud\" for render"},
      {"render " + song + " x.wav --rate 48000", "--rate takes 22050 or 44100, not 48000"},
      {"render " + song + " x.wav --seconds", "--seconds needs a value"},
      {"render " + song + " x.wav --seconds 0", "--seconds takes 1 to 3600, not 0"},
      {"render " + song + " x.wav --start-row -1", "--start-row takes a row number from 0, not -1"},
      {"render-zmu a.zmu x.wav --start-row 2", "unknown option \"--start-row\" for render-zmu"},
      {"midi a.mid b.zms --quantize 1/4", "--quantize takes 1/8, 1/16 or 1/32, not 1/4"},
      {"midi a.mid b.zms --strategy all", "--strategy takes balanced, first4 or channel, not all"},
      {"midi a.mid b.zms --volume 256", "--volume takes 0 to 255, not 256"},
      {"midi a.mid b.zms --target 16=auto", "--target takes CH=auto|ignore|tone0..tone3|drums with CH 0..15, not 16=auto"},
      {"midi a.mid b.zms --target", "--target needs a value"},
      {"midi a.mid b.zms --no-drum", "unknown option \"--no-drum\" for midi"},
      {"template 4 " + Path("new.zms"), "no template 4 (0..3)"},
  };
  // Every mistake has the same shape: exit 1, one line naming the problem, one pointer to the
  // usage, and an empty stdout. Values such as 48000, 0, -1, 256 and CH 16 sit just outside the
  // accepted ranges.
  for (const Case& c : cases) {
    EXPECT_EQ(Tool(c.arguments), 1) << c.arguments;
    EXPECT_EQ(errors_, "zorv-music: " + c.problem + "\nRun zorv-music --help for the usage.\n") << c.arguments;
    EXPECT_EQ(out_, "") << c.arguments;
  }
  // Refused commands write nothing, even those whose output path was well formed.
  EXPECT_FALSE(std::filesystem::exists(Path("new.zms")));
  EXPECT_FALSE(std::filesystem::exists(Path("x.wav")));
}

TEST_F(ToolUsage, OutputsGoIntoNewFolders) {
  const std::string target = Path("Music/new/song.zms");
  // The folders Music/new do not exist yet, and the tool must create them.
  ASSERT_EQ(Tool("template 2 '" + target + "'"), 0) << errors_;
  EXPECT_EQ(Read(target), MusicTemplateJson(2));
  // A folder where the file should go: the reason, and the folder stays.
  std::filesystem::create_directories(Path("taken.zms"));
  // A failure to write exits with 2, unlike the 1 used for mistakes in the arguments.
  EXPECT_EQ(Tool("template 0 '" + Path("taken.zms") + "'"), 2);
  EXPECT_EQ(errors_.rfind("zorv-music: cannot write " + Path("taken.zms") + ": ", 0), 0u) << errors_;
  // The message must be longer than the bare prefix plus a newline, so some reason follows the
  // colon.
  EXPECT_GT(errors_.size(), ("zorv-music: cannot write " + Path("taken.zms") + ": \n").size());
  // The directory that blocked the write is left in place.
  EXPECT_TRUE(std::filesystem::is_directory(Path("taken.zms")));
}

TEST_F(ToolUsage, RefusedInputsSayWhyAndNothingElse) {
  Write("broken.zms", R"({"version":1,"rows":[)");
  Write("list.zms", "[1,2]");
  Write("song.json", R"({"version":1})");
  EXPECT_EQ(Tool("roundtrip '" + Path("broken.zms") + "'"), 2);
  EXPECT_EQ(out_, "");
  // The parser's own error text follows the file's path.
  EXPECT_EQ(errors_.rfind("zorv-music: " + Path("broken.zms") + ": [json.exception.parse_error.101] ", 0), 0u)
      << errors_;
  EXPECT_EQ(Tool("roundtrip '" + Path("list.zms") + "'"), 2);
  EXPECT_EQ(errors_, "zorv-music: " + Path("list.zms") + ": music file root must be a JSON object\n");
  // A JSON file is no music resource: its refusal, without a header made up from its bytes.
  EXPECT_EQ(Tool("decode '" + Path("song.json") + "'"), 2);
  EXPECT_EQ(out_, "");
  EXPECT_EQ(errors_.rfind("zorv-music: " + Path("song.json") + ": ", 0), 0u) << errors_;
}

}  // namespace
