// zorv-lang's usage: --help first prints it all, --help or -h after a command
// that command's lines of it; a wrong option or command is still named.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/usage_lines.h"
#include "temp_folder.h"

namespace {

// The constructor writes Demo/Code/main.zrv so the file and project arguments of the cases exist.
class LangToolUsage : public ::testing::Test {
 protected:
  LangToolUsage() {
    std::filesystem::create_directories(folder_.path() / "Demo/Code");
    std::ofstream(Path("Demo/Code/main.zrv")) << "var a = 1\n";
  }

  std::string Path(const std::string& name) const { return (folder_.path() / name).string(); }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs zorv-lang with the arguments (a shell line); its exit code.
  int Tool(const std::string& arguments) {
    const std::string tool = std::string(ZORV_TEST_BIN_DIR) + "/zorv-lang";
    // Output goes to two files in the temp folder, each quoted for the shell; both are read back
    // after every run, so out_ and errors_ always belong to the last call.
    const int status = std::system(
        (tool + " " + arguments + " >'" + Path("stdout.txt") + "' 2>'" + Path("stderr.txt") + "'").c_str());
    out_ = Read("stdout.txt");
    errors_ = Read("stderr.txt");
    // A tool ended by a signal gives -1, which no expectation here accepts.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  TestTempFolder folder_{"lang-tool-usage"};
  std::string out_;
  std::string errors_;
};

TEST_F(LangToolUsage, HelpAfterACommandIsThatCommandsUsage) {
  EXPECT_EQ(Tool("--help"), 0) << errors_;
  const std::string full = out_;
  // rfind at position 0 can only match at the start, so this checks that the output begins with
  // the usage line.
  EXPECT_EQ(full.rfind("usage: zorv-lang COMMAND [OPTIONS] PATH\n", 0), 0u) << full;
  EXPECT_EQ(errors_, "");
  EXPECT_EQ(Tool("-h"), 0);
  EXPECT_EQ(out_, full);

  const std::string file = "'" + Path("Demo/Code/main.zrv") + "'";
  const std::string project = "'" + Path("Demo") + "'";
  struct Case {
    std::string command;
    std::string arguments;  // what the command reads, which the help leaves alone
  } cases[] = {
      {"lex", "--comments " + file},
      {"tree", file},
      {"analyze", project},
      {"check", project + " Code/main.zrv"},
      {"query", project + " 'hover Code/main.zrv 1 5'"},
      {"time", project},
      {"format", file},
      {"highlight", file},
  };
  std::set<std::string> commands;
  for (const Case& c : cases) commands.insert(c.command);
  // Comparing the two sets fails both when the usage names a command with no case here and when a
  // case names one the usage lacks.
  const std::vector<std::string> described = UsageLineCommands(full);
  EXPECT_EQ(std::set<std::string>(described.begin(), described.end()), commands) << "a command without a case";

  for (const Case& c : cases) {
    // Help is asked for right after the command, and again after the command's real arguments,
    // where -h must still win over reading them.
    for (const std::string& line : {c.command + " --help", c.command + " " + c.arguments + " -h"}) {
      EXPECT_EQ(Tool(line), 0) << line << "\n" << errors_;
      EXPECT_EQ(out_.rfind("usage: zorv-lang COMMAND [OPTIONS] PATH\n", 0), 0u) << line << "\n" << out_;
      EXPECT_TRUE(DescribesOnly(out_, full, c.command)) << line << "\n" << out_;
      EXPECT_EQ(errors_, "") << line;
    }
    // The same arguments with an unknown option must give exit code 1, the option named on stderr,
    // and nothing on stdout.
    const std::string wrong = c.command + " --bogus " + c.arguments;
    EXPECT_EQ(Tool(wrong), 1) << wrong;
    EXPECT_EQ(errors_.rfind("zorv-lang: unknown option --bogus\n", 0), 0u) << wrong << "\n" << errors_;
    EXPECT_EQ(out_, "") << wrong;
  }

  // An unknown command is reported even when --help follows it.
  EXPECT_EQ(Tool("bogus --help"), 1);
  EXPECT_EQ(out_, "");
  EXPECT_EQ(errors_.rfind("zorv-lang: unknown command bogus\n", 0), 0u) << errors_;
}

}  // namespace
