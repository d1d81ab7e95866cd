// Reading source files for the language services and zorv-lang: only regular
// files within the size limit, refused with the reason, never waited on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ide/language/core/analysis/memory_project.h"
#include "ide/support/fifo_watchdog.h"
#include "support/hostile_files.h"
#include "temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A source file past the limit (sparse: nothing is written to the disk) is
// left out and named; the other files are read.
TEST(SourceFiles, AFileThatCannotBeReadIsNamedAndTheOthersAreRead) {
  TestTempFolder folder("source-files");
  WriteText(folder.path() / "Code/main.zrv", "var a = 1\n");
  const fs::path huge = folder.path() / "Code/huge.zrv";
  WriteText(huge, "");
  fs::resize_file(huge, TMemoryProject::kMaxSourceBytes + 1);
  TMemoryProject project(folder.str());
  EXPECT_FALSE(project.LoadFolder());
  EXPECT_EQ(project.Problems(), "Source file is too large: " + huge.string() + " (" +
                                    std::to_string(TMemoryProject::kMaxSourceBytes + 1) + " bytes; at most " +
                                    std::to_string(TMemoryProject::kMaxSourceBytes) + ")\n");
  ASSERT_EQ(project.CodeFiles().size(), 1u);
  EXPECT_NE(project.File("Code/main.zrv"), nullptr);
}

// zorv-lang handed a FIFO or a link to /dev/zero says why it cannot read it
// and ends, instead of waiting for a writer or reading without end.
TEST(SourceFiles, ZorvLangRefusesWhatIsNotARegularFile) {
  TestTempFolder folder("source-files");
  const std::string fifo = (folder.path() / "pipe.zrv").string();
  const std::string zero = (folder.path() / "zero.zrv").string();
  const std::string errors = (folder.path() / "errors.txt").string();
  MakeFifo(fifo);
  MakeLinkToDevZero(zero);
  const std::string tool = std::string(ZORV_TEST_BIN_DIR) + "/zorv-lang";
  for (const char* command : {"lex", "tree", "format", "highlight"}) {
    for (const std::string& path : {fifo, zero}) {
      FifoWatchdog watchdog(fifo);  // a zorv-lang blocked on the FIFO is let go: the test fails, not hangs
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      std::vector<std::string> arguments = {tool, command, path};
      std::vector<char*> argv;
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      pid_t pid = 0;
      ASSERT_EQ(posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ), 0) << tool;
      posix_spawn_file_actions_destroy(&actions);
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_FALSE(watchdog.fired()) << command << " " << path << " waited on the FIFO";
      ASSERT_TRUE(WIFEXITED(status)) << command << " " << path;
      EXPECT_EQ(WEXITSTATUS(status), 2) << command << " " << path;
      std::ifstream in(errors);
      const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::string expected = "zorv-lang: Source file is not a regular file: " + path + "\n";
      EXPECT_EQ(said.substr(0, expected.size()), expected) << command;
    }
  }
}

}  // namespace
