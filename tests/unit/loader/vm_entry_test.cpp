// ZorvVM as a process: arguments, startup errors, exit codes, and hand-assembled
// programs written by the ProgramWriter and run by the VM.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#include "compiler/program_writer.h"
#include "loader_fixture.h"
#include "vm/opcodes.h"

extern char** environ;

namespace {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string VMPath() {
  const char* bin = std::getenv("ZORV_BIN_DIR");
  return std::string(bin ? bin : ".") + "/ZorvVM";
}

// Runs ZorvVM with the arguments (no shell), in the given working folder.
RunResult RunVM(const std::vector<std::string>& arguments, const std::string& workingFolder = "") {
  int outPipe[2], errPipe[2];
  RunResult result;
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  const std::string program = VMPath();
  std::vector<char*> argv = {(char*)program.c_str()};
  for (const std::string& argument : arguments) argv.push_back((char*)argument.c_str());
  argv.push_back(nullptr);
  pid_t child;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  for (int open = 2; open > 0;) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; i++) {
      if (fds[i].fd < 0 || !fds[i].revents) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, n);
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        open--;
      }
    }
  }
  if (spawned != 0) return result;
  int status = 0;
  waitpid(child, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

ObjFunction* Assemble(const char* name, std::initializer_list<int> code) {
  ObjFunction* function = NewFunction();
  if (name) function->name = CopyCString(name);
  for (int byte : code) WriteChunk(&function->chunk, (uint8_t)byte, 1);
  return function;
}

const char kUsage[] = "Use: ZorvVM [--debug][--debug-pipe=PIPE_NAME] <program_name>\n";
const char kEnded[] = "\n|    ZORV VM execution ended.    |\n";

}  // namespace

class VMEntryTest : public ProgramFileTest {
 protected:
  // main: print(add()) where add returns 7 + 35.
  std::string WriteAdditionProgram(const std::string& name) {
    ObjFunction* add = Assemble("add", {OP_CONSTANT8, 0, OP_CONSTANT8, 1, OP_ADD, OP_RETURN, OP_HALT});
    AddConstant(&add->chunk, IntValue(7));
    AddConstant(&add->chunk, IntValue(35));
    ObjFunction* main = Assemble(nullptr, {OP_CLOSURE, 0, 0, OP_CALL, 0, OP_PRINT, OP_PRINTLN, OP_NIL, OP_RETURN, OP_HALT});
    AddConstant(&main->chunk, ObjValue(add));
    const std::string path = PathOf(name);
    ProgramWriter writer(path);
    writer.writeFunction(add, RecordTag::Function, "<main>");
    writer.writeFunction(main, RecordTag::Main, "<NULL>");
    EXPECT_TRUE(writer.close());
    return path;
  }
};

TEST_F(VMEntryTest, WithoutAProgramPathTheUsageGoesToStandardError) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"--debug"}, {"--debug-pipe=/tmp/x.sock"}, {"--debug", "--debug-pipe=name"}}) {
    const RunResult run = RunVM(arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, kUsage);
    EXPECT_EQ(run.out, "VM: Processing parameters\n");
  }
}

TEST_F(VMEntryTest, AHandAssembledProgramRunsAndPrintsItsResult) {
  const std::string path = WriteAdditionProgram("add.zxr");
  const RunResult run = RunVM({path});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\n42\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.rfind(kEnded), run.out.size() - std::strlen(kEnded));
  // The entry's lines, in order; the banner before them; no title escape on a pipe.
  size_t at = 0;
  for (const std::string& line : std::vector<std::string>{"VM: Processing parameters\n", "___\n", " Version 0.9.6.20260808 01", "VM: Init OK\n",
        "VM: Launching VM with program " + path + "\n", "VM: Starting LaunchVM with program: " + path + "\n",
        "VM: Loading program...\n", "Loading program: " + path + "\n", "Checksum verified successfully\n"}) {
    at = run.out.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << run.out;
  }
  EXPECT_EQ(run.out.find("\033]"), std::string::npos);
  EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST_F(VMEntryTest, TheLastProgramPathWinsAndTheDebugPipeIsAnOption) {
  const std::string path = WriteAdditionProgram("add.zxr");
  RunResult run = RunVM({PathOf("other.zxr"), path, "--debug-pipe=" + PathOf("ide.sock")});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Launching VM with program " + path + "\n"), std::string::npos);
  EXPECT_NE(run.out.find("\n42\n"), std::string::npos);

  // No debugger to connect to: the program runs undebugged after the error line.
  run = RunVM({"--debug", "--debug-pipe=" + PathOf("ide.sock"), path});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("VM: Starting ZORV VM in debug mode...\n"
                         "VM: Error initializing debugger. Continuing without debugging.\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\n42\n"), std::string::npos);
}

TEST_F(VMEntryTest, AProgramThatCannotStartEndsWithExitCodeTwo) {
  RunResult run = RunVM({PathOf("absent.zxr")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "[VM Startup Error] Error loading file '" + PathOf("absent.zxr") + "'.\n");
  EXPECT_NE(run.out.find("Error: File " + PathOf("absent.zxr") + " could not be opened.\n"), std::string::npos);
  EXPECT_EQ(run.out.rfind(kEnded), run.out.size() - std::strlen(kEnded));

  WriteBytes(PathOf("corrupt.zxr"), MakeProgram("MN <main> 0 1 <NULL> 0 0 2\n\x5f\x06\nCN 0\nLN 0\n\n", 1));
  run = RunVM({PathOf("corrupt.zxr")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.out.find("Error: Invalid bytecode in ZXR function <main> at offset 0: unknown opcode 95.\n"),
            std::string::npos)
      << run.out;

  // A last function that is not "<main>".
  {
    ProgramWriter writer(PathOf("nomain.zxr"));
    writer.writeFunction(Assemble("helper", {OP_NIL, OP_RETURN, OP_HALT}), RecordTag::Function, "<main>");
    ASSERT_TRUE(writer.close());
  }
  run = RunVM({PathOf("nomain.zxr")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "[VM Startup Error] Function 'main' not found in program '" + PathOf("nomain.zxr") + "'.\n");
}

TEST_F(VMEntryTest, AnUncaughtErrorEndsWithExitCodeTwo) {
  ObjFunction* main = Assemble(nullptr, {OP_CONSTANT8, 0, OP_CALL, 0, OP_POP, OP_NIL, OP_RETURN, OP_HALT});
  AddConstant(&main->chunk, IntValue(5));  // calling an integer
  {
    ProgramWriter writer(PathOf("raise.zxr"));
    writer.writeFunction(main, RecordTag::Main, "<NULL>");
    ASSERT_TRUE(writer.close());
  }
  const RunResult run = RunVM({PathOf("raise.zxr")});
  EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
  EXPECT_EQ(run.out.rfind(kEnded), run.out.size() - std::strlen(kEnded));
}

TEST_F(VMEntryTest, ABareProgramNameUsesTheCurrentFolder) {
  WriteAdditionProgram("bare.zxr");
  const RunResult run = RunVM({"bare.zxr"}, folder_.string());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\n42\n"), std::string::npos);
  // The board configuration is looked up, and its defaults written, beside the program.
  EXPECT_TRUE(std::filesystem::exists(folder_ / "boot.cfg"));
}
