// ZorvVM as a process: arguments, startup errors, exit codes, and hand-assembled
// programs written by the ProgramWriter and run by the VM.
#include <cstdlib>

#include "compiler/program_writer.h"
#include "loader_fixture.h"
#include "vm/opcodes.h"

namespace {

// ZORV_BIN_DIR names the folder holding the built ZorvVM. Without it, the binary is looked for
// relative to the current folder.
std::string VMPath() {
  const char* bin = std::getenv("ZORV_BIN_DIR");
  return std::string(bin ? bin : ".") + "/ZorvVM";
}

// Runs ZorvVM as a child process, in workingFolder when one is given, and returns its exit code
// and captured output streams.
ProcessResult RunVM(const std::vector<std::string>& arguments, const std::string& workingFolder = "") {
  std::vector<std::string> argv = {VMPath()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProcess(argv, workingFolder);
}

ObjFunction* Assemble(const char* name, std::initializer_list<int> code) {
  ObjFunction* function = NewFunction();
  if (name) function->name = CopyCString(name);
  for (int byte : code) WriteChunk(&function->chunk, (uint8_t)byte, 1);
  return function;
}

// Exact standard error text when no program path is given.
const char kUsage[] = "Use: ZorvVM [--debug][--debug-pipe=PIPE_NAME] <program_name>\n";
// Expected as the very last output both after a normal run and after startup or runtime failures.
const char kEnded[] = "\n|    ZORV VM execution ended.    |\n";

}  // namespace

class VMEntryTest : public ProgramFileTest {
 protected:
  // main: print(add()) where add returns 7 + 35.
  std::string WriteAdditionProgram(const std::string& name) {
    // The operand bytes after OP_CONSTANT8 index the constant table filled just below, so the
    // constants must be added in this order.
    ObjFunction* add = Assemble("add", {OP_CONSTANT8, 0, OP_CONSTANT8, 1, OP_ADD, OP_RETURN, OP_HALT});
    AddConstant(&add->chunk, IntValue(7));
    AddConstant(&add->chunk, IntValue(35));
    ObjFunction* main = Assemble(nullptr, {OP_CLOSURE, 0, 0, OP_CALL, 0, OP_PRINT, OP_PRINTLN, OP_NIL, OP_RETURN, OP_HALT});
    AddConstant(&main->chunk, ObjValue(add));
    const std::string path = PathOf(name);
    ProgramWriter writer(path);
    // add is written before main. A program whose last function is not main fails to start, as the
    // nomain case below checks.
    writer.writeFunction(add, RecordTag::Function, "<main>");
    writer.writeFunction(main, RecordTag::Main, "<NULL>");
    // close finishes the file and returns whether every write succeeded.
    EXPECT_TRUE(writer.close());
    return path;
  }
};

TEST_F(VMEntryTest, WithoutAProgramPathTheUsageGoesToStandardError) {
  // Each argument list carries options but no program path.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"--debug"}, {"--debug-pipe=/tmp/x.sock"}, {"--debug", "--debug-pipe=name"}}) {
    const ProcessResult run = RunVM(arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, kUsage);
    // Only the parameter-processing line reaches standard output before the usage error.
    EXPECT_EQ(run.out, "VM: Processing parameters\n");
  }
}

TEST_F(VMEntryTest, AHandAssembledProgramRunsAndPrintsItsResult) {
  const std::string path = WriteAdditionProgram("add.zxr");
  const ProcessResult run = RunVM({path});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  // 42 on its own line is the sum that main prints.
  EXPECT_NE(run.out.find("\n42\n"), std::string::npos) << run.out;
  // rfind landing at size minus the banner length means the end banner is the final text.
  EXPECT_EQ(run.out.rfind(kEnded), run.out.size() - std::strlen(kEnded));
  // The entry's lines, in order; the banner before them; no title escape on a pipe.
  size_t at = 0;
  for (const std::string& line : std::vector<std::string>{"VM: Processing parameters\n", "___\n", " Version 0.9.6.20260808 01", "VM: Init OK\n",
        "VM: Launching VM with program " + path + "\n", "VM: Starting LaunchVM with program: " + path + "\n",
        "VM: Loading program...\n", "Loading program: " + path + "\n", "Checksum verified successfully\n"}) {
    // Each search starts at the previous match, so the lines must appear in this order.
    at = run.out.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << run.out;
  }
  EXPECT_EQ(run.out.find("\033]"), std::string::npos);
  EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST_F(VMEntryTest, TheLastProgramPathWinsAndTheDebugPipeIsAnOption) {
  const std::string path = WriteAdditionProgram("add.zxr");
  // other.zxr does not exist; the run succeeds only because the later path replaces it.
  ProcessResult run = RunVM({PathOf("other.zxr"), path, "--debug-pipe=" + PathOf("ide.sock")});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Launching VM with program " + path + "\n"), std::string::npos);
  EXPECT_NE(run.out.find("\n42\n"), std::string::npos);

  // No debugger to connect to: the program runs undebugged after the error line.
  run = RunVM({"--debug", "--debug-pipe=" + PathOf("ide.sock"), path});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  // The four lines must appear back to back, in this order.
  EXPECT_NE(run.out.find("VM: Starting ZORV VM in debug mode...\n"
                         "VM: Connecting as CLIENT to pipe: " + PathOf("ide.sock") + "\n"
                         "VM: Error connecting to pipe as client (2)\n"
                         "VM: Error initializing debugger. Continuing without debugging.\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\n42\n"), std::string::npos);
}

TEST_F(VMEntryTest, AProgramThatCannotStartEndsWithExitCodeTwo) {
  ProcessResult run = RunVM({PathOf("absent.zxr")});
  EXPECT_EQ(run.exitCode, 2);
  // Startup failures write one line to standard error and exit with 2. The loader's detailed
  // message goes to standard output.
  EXPECT_EQ(run.err, "[VM Startup Error] Error loading file '" + PathOf("absent.zxr") + "'.\n");
  EXPECT_NE(run.out.find("Error: File " + PathOf("absent.zxr") + " could not be opened.\n"), std::string::npos);
  EXPECT_EQ(run.out.rfind(kEnded), run.out.size() - std::strlen(kEnded));

  // The main function's code here is not a valid instruction, so the loader must reject it at
  // offset 0 before anything runs.
  WriteBytes(PathOf("corrupt.zxr"), MakeProgram("MN <main> 0 1 <NULL> 0 0 2\n\x5f\x06\nCN 0\nLN 0\n\n", 1));
  run = RunVM({PathOf("corrupt.zxr")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.out.find("Error: Invalid bytecode in ZXR function <main> at offset 0: unknown opcode 95.\n"),
            std::string::npos)
      << run.out;

  // A last function that is not "<main>".
  {
    ProgramWriter writer(PathOf("nomain.zxr"));
    // The only record is a helper tagged as a plain function, so no main record exists.
    writer.writeFunction(Assemble("helper", {OP_NIL, OP_RETURN, OP_HALT}), RecordTag::Function, "<main>");
    ASSERT_TRUE(writer.close());
  }
  run = RunVM({PathOf("nomain.zxr")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "[VM Startup Error] Function 'main' not found in program '" + PathOf("nomain.zxr") + "'.\n");
}

TEST_F(VMEntryTest, AnUncaughtErrorEndsWithExitCodeTwo) {
  // Calls the integer constant, a runtime error that nothing catches.
  ObjFunction* main = Assemble(nullptr, {OP_CONSTANT8, 0, OP_CALL, 0, OP_POP, OP_NIL, OP_RETURN, OP_HALT});
  AddConstant(&main->chunk, IntValue(5));  // calling an integer
  {
    ProgramWriter writer(PathOf("raise.zxr"));
    writer.writeFunction(main, RecordTag::Main, "<NULL>");
    ASSERT_TRUE(writer.close());
  }
  const ProcessResult run = RunVM({PathOf("raise.zxr")});
  EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
  // Even after an uncaught error, the end banner is the last output.
  EXPECT_EQ(run.out.rfind(kEnded), run.out.size() - std::strlen(kEnded));
}

TEST_F(VMEntryTest, ABareProgramNameUsesTheCurrentFolder) {
  WriteAdditionProgram("bare.zxr");
  // The VM gets only the file name and runs inside the test folder, so the program is found
  // relative to the current folder.
  const ProcessResult run = RunVM({"bare.zxr"}, folder_.string());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\n42\n"), std::string::npos);
  // The board configuration is looked up, and its defaults written, beside the program.
  EXPECT_TRUE(std::filesystem::exists(folder_ / "boot.cfg"));
}

TEST_F(VMEntryTest, MqttStartsWhenTheBoardConfigurationEnablesItAndStopsBeforeTheEnd) {
  // With mqtt enabled in boot.cfg, the run must still exit 0 and print the program's result.
  const std::string path = WriteAdditionProgram("mqtt.zxr");
  // A loopback port where nothing listens: the start gives up after its bounded attempts.
  WriteBytes(PathOf("boot.cfg"),
             "{\r\n  \"dev_id\": \"T\",\r\n  \"mqtt\": {\r\n    \"enable\": true,\r\n    \"server\": \"127.0.0.1\",\r\n"
             "    \"port\": 9\r\n  }\r\n}\r\n");
  const ProcessResult run = RunVM({path});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\n42\n"), std::string::npos) << run.out;
  // The first MQTT text must come before "VM: Init OK", which places the MQTT start within
  // initialization.
  EXPECT_LT(run.out.find("MQTT"), run.out.find("VM: Init OK")) << run.out;
}
