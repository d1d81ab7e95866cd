// Programs run by ZorvVM while this test plays the simulator panel: it reads
// and writes the block by offsets from its own process.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "tests/unit/board/board_fixture.h"
#include "tests/unit/board/child_process.h"

namespace {

// Each test runs the built ZorvCompiler and ZorvVM binaries as child processes. It uses its own
// temporary folder and a shared-memory name, which reaches the VM through ZORV_SIM_MEM_NAME. The
// test maps that same block as panel and reads or writes it at the kSim offsets.
class VmBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("ZORV_BIN_DIR");
    const char* source = std::getenv("ZORV_SOURCE_DIR");
    // Without the ctest variables, or when the binaries are not executable, the test is skipped
    // rather than failed.
    if (!bin || !source) GTEST_SKIP() << "ZORV_BIN_DIR and ZORV_SOURCE_DIR are set by ctest";
    compiler = std::string(bin) + "/ZorvCompiler";
    vmProgram = std::string(bin) + "/ZorvVM";
    if (access(compiler.c_str(), X_OK) != 0 || access(vmProgram.c_str(), X_OK) != 0) {
      GTEST_SKIP() << "ZorvCompiler and ZorvVM are not built";
    }
    programs = std::string(source) + "/tests/unit/board/programs/";
    // mkdtemp rewrites the XXXXXX in place, so folderTemplate then holds the path of the folder it
    // created.
    char folderTemplate[] = "/tmp/zorv-board-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    folder = folderTemplate;
    static int runs = 0;
    // The process id and a per-process counter make each test's block name distinct, even when
    // several test processes run at once. The name starts with a slash, as POSIX shared-memory
    // names do.
    name = "/zorv-board-vm-" + std::to_string(getpid()) + "-" + std::to_string(runs++);
  }
  void TearDown() override {
    // The mapping is closed and the name unlinked whether or not the VM removed it. The folder is
    // removed by a child rm -rf.
    SharedMemoryClose(&panel);
    SharedMemoryUnlink(name.c_str());
    if (!folder.empty()) {
      ChildProcess remove;
      if (remove.Start({"/bin/rm", "-rf", folder}, {})) remove.Wait();
    }
  }

  // Compiles programs/<file> and starts the VM on it.
  void Run(const char* file) {
    std::string program = folder + "/program.zxr";
    ChildProcess compile;
    ASSERT_TRUE(compile.Start({compiler, "-i", programs + file, "-o", program}, {}));
    int status = compile.Wait();
    // A compile that fails or writes no output file stops the test and prints the compiler's
    // output.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << compile.AllOutput();
    ASSERT_EQ(access(program.c_str(), R_OK), 0) << compile.AllOutput();
    ASSERT_TRUE(vmRun.Start({vmProgram, program}, {{"ZORV_SIM_MEM_NAME", name}}, folder));
  }

  // Waits (bounded) until the VM's block exists and the condition holds.
  template <typename Condition>
  bool WaitForBlock(Condition condition) {
    return WaitUntil([&] {
      // Each poll tries to open the block until the VM has created it. The magic check keeps the
      // condition from reading a block whose header is not yet written.
      if (panel.base == nullptr) SharedMemoryOpenExisting(name.c_str(), kSimBridgeSize, &panel);
      return panel.base != nullptr && LoadU32LE(panel.base, kSimMagicOffset) == kSimBridgeMagic && condition();
    });
  }

  uint8_t Byte(size_t offset) { return LoadU8(panel.base, offset); }
  void SetLevel(int pin, uint8_t level) { StoreU8(panel.base, SimPinOffset(pin) + kSimPinLevel, level); }
  // The text must be followed by a newline, so "edges 3" cannot match the start of a longer line.
  bool Printed(const std::string& line) { return vmRun.AllOutput().find(line + "\n") != std::string::npos; }
  bool BlockNameExists() {
    SharedMemory probe;
    bool exists = SharedMemoryOpenExisting(name.c_str(), kSimBridgeSize, &probe);
    SharedMemoryClose(&probe);
    return exists;
  }

  std::string compiler, vmProgram, programs, folder, name;
  ChildProcess vmRun;
  SharedMemory panel;
};

// The test waits until strip 0 reports an update. It then checks the pin modes and levels, PWM
// channel 0 (duty 300, 5000 Hz, pin 3), the strip pin and two pixel bytes the script wrote.
// Changing the input levels on pins 5 to 8 should run three callbacks, and then the script ends
// with status 0.
TEST_F(VmBoardTest, ScriptStateReachesThePanelAndLevelsFireCallbacks) {
  Run("gpio_interrupts.zrv");
  ASSERT_TRUE(WaitForBlock([&] { return Byte(SimStripOffset(0) + kSimStripUpdated) == 1; })) << vmRun.AllOutput();
  EXPECT_EQ(Byte(kSimAliveOffset), 1);
  EXPECT_EQ(Byte(SimPinOffset(4) + kSimPinMode), 5);
  EXPECT_EQ(Byte(SimPinOffset(4) + kSimPinLevel), 1);
  EXPECT_EQ(Byte(SimPinOffset(2) + kSimPinMode), 3);
  EXPECT_EQ(Byte(SimPinOffset(2) + kSimPinLevel), 1);
  EXPECT_EQ(Byte(SimPinOffset(3) + kSimPinChannel), 0);
  EXPECT_EQ(LoadU16LE(panel.base, SimChannelOffset(0) + kSimChannelDuty), 300);
  EXPECT_EQ(LoadU32LE(panel.base, SimChannelOffset(0) + kSimChannelFrequency), 5000u);
  EXPECT_EQ(Byte(SimChannelOffset(0) + kSimChannelPin), 3);
  EXPECT_EQ(Byte(SimStripOffset(0) + kSimStripPin), 9);
  EXPECT_EQ(Byte(kSimPixelsOffset + 3), 10);
  EXPECT_EQ(Byte(kSimPixelsOffset + 5), 30);

  SetLevel(8, 1);  // CHANGE, but the callback takes one parameter: never runs
  SetLevel(5, 1);  // RISING
  SetLevel(6, 0);  // FALLING
  SetLevel(7, 0);  // ONLOW
  int status = vmRun.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << vmRun.AllOutput();
  for (const char* line : {"edge 5 1", "edge 6 0", "edge 7 0", "edges 3"}) {
    EXPECT_TRUE(Printed(line)) << line << "\n" << vmRun.AllOutput();
  }
  EXPECT_FALSE(Printed("never"));
  // A normal end clears alive and removes the name.
  EXPECT_EQ(Byte(kSimAliveOffset), 0);
  EXPECT_FALSE(BlockNameExists());
}

// SIGINT must end the VM by that signal. Alive is cleared first and the shutdown message is
// printed.
TEST_F(VmBoardTest, InterruptClearsAliveAndEndsTheRun) {
  Run("run_until_signal.zrv");
  ASSERT_TRUE(WaitForBlock([&] { return Byte(SimPinOffset(4) + kSimPinLevel) == 1; })) << vmRun.AllOutput();
  EXPECT_EQ(Byte(kSimAliveOffset), 1);
  ASSERT_TRUE(vmRun.Signal(SIGINT));
  int status = vmRun.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status << vmRun.AllOutput();
  EXPECT_EQ(Byte(kSimAliveOffset), 0);
  EXPECT_TRUE(Printed("[SimBridge] Cerrando limpiamente...")) << vmRun.AllOutput();
}

// Both strip records get offset and count fields of 0xFFFF while the script waits on pin 1. After
// the show, the pixel bytes at 3071, 3072 and 6143 must hold the values the test expects.
TEST_F(VmBoardTest, CorruptedStripRecordsCannotMoveTheCopy) {
  Run("led_corrupted_block.zrv");
  ASSERT_TRUE(WaitForBlock([&] { return Byte(SimPinOffset(0) + kSimPinLevel) == 1; })) << vmRun.AllOutput();
  for (int slot : {0, 1}) {
    StoreU16LE(panel.base, SimStripOffset(slot) + kSimStripPixelOffset, 0xFFFF);
    StoreU16LE(panel.base, SimStripOffset(slot) + kSimStripCountField, 0xFFFF);
  }
  SetLevel(1, 1);
  int status = vmRun.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << vmRun.AllOutput();
  EXPECT_TRUE(Printed("shown")) << vmRun.AllOutput();
  EXPECT_EQ(Byte(kSimPixelsOffset + 3071), 0);
  EXPECT_EQ(Byte(kSimPixelsOffset + 3072), 1);
  EXPECT_EQ(Byte(kSimPixelsOffset + 6143), 3);
}

}  // namespace
