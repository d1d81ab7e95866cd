// The block as another process sees it: this test is the simulator panel, and
// a child process (this same test program, run as a VM stand-in) is the VM.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include "tests/unit/board/board_fixture.h"
#include "tests/unit/board/child_process.h"

namespace {

// ---- The child: registers the modules, drives the board, reports edges ----

TEST(BoardChild, ActAsVm) {
  // The test runs only in a child process started with this variable set. It builds a known board
  // state, prints "ready", and then reports the first three GPIO interrupt events.
  if (std::getenv("ZORV_BOARD_CHILD") == nullptr) GTEST_SKIP() << "run by SecondProcess tests only";
  InitVM();
  vm.gcEnabled = 1;
  ObjModule* gpio = OpenGpioModule();
  ObjModule* led = OpenLedModule();
  // Puts the receiver at the front; the count passed excludes it.
  auto call = [](Value native, Value receiver, std::vector<Value> args) {
    args.insert(args.begin(), receiver);
    return AsNative(native)->function((int)args.size() - 1, args.data());
  };
  // Returns nil when the name is not in the table.
  auto member = [](Table* table, const char* name) {
    Value value = NIL_VAL;
    TableGet(table, ObjValue(CopyCString(name)), &value);
    return value;
  };
  auto gpioCall = [&](const char* name, std::vector<Value> args) {
    return call(member(&gpio->members, name), ObjValue(gpio), args);
  };
  // Pin 4 gets mode 5, which the parent reads back with level 1. Pin 2 gets mode 3 and is written
  // high, and awrite attaches pin 3 to channel 0.
  gpioCall("pinmode", {IntValue(4), IntValue(5)});
  gpioCall("pinmode", {IntValue(2), IntValue(3)});
  gpioCall("write", {IntValue(2), TRUE_VAL});
  gpioCall("awrite", {IntValue(3), IntValue(300)});
  gpioCall("pinmode", {IntValue(6), IntValue(5)});  // high, so that it can fall
  gpioCall("pinmode", {IntValue(7), IntValue(5)});
  // The callback string stays on the stack while the three registrations take it through Peek.
  Push(ObjValue(CopyCString("onEdge")));
  // Modes 1, 2 and 4 on pins 5, 6 and 7 are the RISING, FALLING and ONLOW edges the parent
  // provokes.
  gpioCall("onInterrupt", {IntValue(5), IntValue(1), Peek(0)});
  gpioCall("onInterrupt", {IntValue(6), IntValue(2), Peek(0)});
  gpioCall("onInterrupt", {IntValue(7), IntValue(4), Peek(0)});
  Value strip = call(member(&led->members, "new"), ObjValue(led), {IntValue(9), IntValue(4)});
  // Pushing the strip keeps it reachable, since gcEnabled is set.
  Push(strip);
  call(member(&vm.LedStripMethods, "setPixel"), strip, {IntValue(1), IntValue(10), IntValue(20), IntValue(30)});
  call(member(&vm.LedStripMethods, "show"), strip, {});
  // The flush makes "ready" visible to the parent at once; the parent opens the block only after
  // reading it.
  std::printf("ready\n");
  std::fflush(stdout);

  PendingEvent event;
  // Polls the event queue every millisecond. Each event prints as "edge <pin> <level>" and is
  // flushed, so the parent can read it line by line.
  for (int edges = 0; edges < 3;) {
    if (!TakePendingEvent(EVENT_GPIO_INTERRUPT, &event)) {
      usleep(1000);
      continue;
    }
    std::printf("edge %u %u\n", event.a, (unsigned)event.b);
    std::fflush(stdout);
    edges++;
  }
  // The child never ends on its own, so the parent's tests can check how it exits on each signal.
  for (;;) pause();  // until the panel's test sends a signal
}

// A block that cannot be created (the name is not a valid object name): the
// modules act as if no board were present.
TEST(BoardChild, WithoutBlock) {
  if (std::getenv("ZORV_BOARD_CHILD") == nullptr) GTEST_SKIP() << "run by SecondProcess tests only";
  InitVM();
  vm.gcEnabled = 1;
  ObjModule* gpio = OpenGpioModule();
  ObjModule* led = OpenLedModule();
  // With no block, each native falls back to a fixed result: reads give 0, pinmode and detach
  // return TRUE, and anything needing a channel or strip fails.
  EXPECT_EQ(SimBridgeView(), nullptr);
  auto call = [](ObjModule* module, const char* name, std::vector<Value> args) {
    Value native = NIL_VAL;
    TableGet(&module->members, ObjValue(CopyCString(name)), &native);
    args.insert(args.begin(), ObjValue(module));
    return AsNative(native)->function((int)args.size() - 1, args.data());
  };
  auto message = [](Value exception) {
    return std::string(IsObjKind(OBJ_EXCEPTION, exception) ? AsException(exception)->message->chars : "");
  };
  EXPECT_EQ(call(gpio, "pinmode", {IntValue(4), IntValue(5)}), TRUE_VAL);
  EXPECT_EQ(call(gpio, "read", {IntValue(4)}), IntValue(0));
  EXPECT_EQ(call(gpio, "aread", {IntValue(4)}), IntValue(0));
  EXPECT_EQ(call(gpio, "getduty", {IntValue(4)}), IntValue(0));
  EXPECT_EQ(call(gpio, "detach", {IntValue(4)}), TRUE_VAL);
  EXPECT_EQ(message(call(gpio, "awrite", {IntValue(4), IntValue(1)})), "No free LEDC channels.");
  EXPECT_EQ(message(call(gpio, "frequency", {IntValue(4), IntValue(1)})), "No free LEDC channels.");
  EXPECT_EQ(message(call(led, "new", {IntValue(4), IntValue(1)})),
            "Could not allocate LED strip (pin:4, count:1). No free slots or pixel pool full.");
  // This child exits normally, so its VM is released here.
  FreeVM();
}

// ---- The parent: the panel ----

class SecondProcessTest : public ::testing::Test {
 protected:
  // The block name includes the parent's pid so that separate runs do not share a block. The child
  // is this same program, filtered to ActAsVm, with the name passed through the environment.
  void SetUp() override {
    name = "/zorv-board-child-" + std::to_string(getpid());
    ASSERT_TRUE(child.Start({"/proc/self/exe", "--gtest_filter=BoardChild.ActAsVm"},
                            {{"ZORV_BOARD_CHILD", "1"}, {"ZORV_SIM_MEM_NAME", name}}));
  }
  void TearDown() override {
    // Unlinking the name also covers a child that never removed it.
    SharedMemoryClose(&panel);
    SharedMemoryUnlink(name.c_str());
  }
  uint8_t Byte(size_t offset) { return LoadU8(panel.base, offset); }

  std::string name;
  ChildProcess child;
  SharedMemory panel;
};

TEST_F(SecondProcessTest, PanelSeesTheBoardAndDrivesInterrupts) {
  // Waiting for "ready" means the block exists and the child has finished writing the state
  // checked below.
  ASSERT_TRUE(child.ReadUntil("ready"));
  ASSERT_TRUE(SharedMemoryOpenExisting(name.c_str(), kSimBridgeSize, &panel));
  SharedMemory wrongSize;
  // Opening with a size other than the block's fails, so the size must match exactly.
  EXPECT_FALSE(SharedMemoryOpenExisting(name.c_str(), kSimBridgeSize + 1, &wrongSize));

  EXPECT_EQ(LoadU32LE(panel.base, kSimMagicOffset), 0x5A4F5256u);
  EXPECT_EQ(Byte(0), 0x56);
  // The alive byte is 1 while the VM runs.
  EXPECT_EQ(Byte(kSimAliveOffset), 1);
  EXPECT_EQ(Byte(SimPinOffset(4) + kSimPinMode), 5);
  EXPECT_EQ(Byte(SimPinOffset(4) + kSimPinLevel), 1);
  EXPECT_EQ(Byte(SimPinOffset(2) + kSimPinMode), 3);
  EXPECT_EQ(Byte(SimPinOffset(2) + kSimPinLevel), 1);
  EXPECT_EQ(Byte(SimPinOffset(3) + kSimPinChannel), 0);
  EXPECT_EQ(LoadU16LE(panel.base, SimPinOffset(3) + kSimPinAnalog), 300);
  EXPECT_EQ(LoadU32LE(panel.base, SimChannelOffset(0) + kSimChannelFrequency), 5000u);
  EXPECT_EQ(Byte(SimChannelOffset(0) + kSimChannelResolution), 8);
  EXPECT_EQ(LoadU16LE(panel.base, SimChannelOffset(0) + kSimChannelDuty), 300);
  EXPECT_EQ(Byte(SimChannelOffset(0) + kSimChannelPin), 3);
  EXPECT_EQ(Byte(SimStripOffset(0) + kSimStripInUse), 1);
  EXPECT_EQ(Byte(SimStripOffset(0) + kSimStripPin), 9);
  EXPECT_EQ(LoadU16LE(panel.base, SimStripOffset(0) + kSimStripCountField), 4);
  EXPECT_EQ(Byte(SimStripOffset(0) + kSimStripUpdated), 1);
  // Pixel 1's bytes start at offset 3, so the child's setPixel(1, 10, 20, 30) appears after the
  // first show.
  EXPECT_EQ(Byte(kSimPixelsOffset + 3), 10);
  EXPECT_EQ(Byte(kSimPixelsOffset + 4), 20);
  EXPECT_EQ(Byte(kSimPixelsOffset + 5), 30);

  // The panel's level bytes become RISING, FALLING and ONLOW edges in the VM.
  StoreU8(panel.base, SimPinOffset(5) + kSimPinLevel, 1);
  StoreU8(panel.base, SimPinOffset(6) + kSimPinLevel, 0);
  StoreU8(panel.base, SimPinOffset(7) + kSimPinLevel, 0);
  // A set is used because the order in which the child reports the three edges is not fixed.
  std::set<std::string> edges;
  for (int i = 0; i < 3; i++) {
    ASSERT_TRUE(child.ReadUntil("edge"));
    edges.insert(child.LastLine());
  }
  EXPECT_EQ(edges, (std::set<std::string>{"edge 5 1", "edge 6 0", "edge 7 0"}));

  // Ctrl+C: the VM says so, marks the block dead and ends by the signal.
  ASSERT_TRUE(child.Signal(SIGINT));
  // Wait returns the raw status, which is decoded with the wait macros.
  int status = child.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(Byte(kSimAliveOffset), 0);
  // The magic stays in place after exit, so the panel can still recognize the block and read the
  // cleared alive byte.
  EXPECT_EQ(LoadU32LE(panel.base, kSimMagicOffset), 0x5A4F5256u);
  EXPECT_NE(child.AllOutput().find("[SimBridge] Cerrando limpiamente...\n"), std::string::npos);
}

// An invalid shared-memory name makes block creation fail. The child's own test then checks the
// no-board behavior, and a zero exit with one passed test confirms it.
TEST(SecondProcess, BoardAbsentWhenTheBlockCannotBeCreated) {
  ChildProcess child;
  ASSERT_TRUE(child.Start({"/proc/self/exe", "--gtest_filter=BoardChild.WithoutBlock"},
                          {{"ZORV_BOARD_CHILD", "1"}, {"ZORV_SIM_MEM_NAME", "/not/a/valid/name"}}));
  int status = child.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << child.AllOutput();
  EXPECT_NE(child.AllOutput().find("[  PASSED  ] 1 test"), std::string::npos) << child.AllOutput();
}

// SIGTERM must clear the alive byte and remove the block's name, just as SIGINT does.
TEST_F(SecondProcessTest, TerminationAlsoClearsAlive) {
  ASSERT_TRUE(child.ReadUntil("ready"));
  ASSERT_TRUE(SharedMemoryOpenExisting(name.c_str(), kSimBridgeSize, &panel));
  ASSERT_EQ(Byte(kSimAliveOffset), 1);
  ASSERT_TRUE(child.Signal(SIGTERM));
  int status = child.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(Byte(kSimAliveOffset), 0);
  // The name goes with the process, as on every other exit path.
  SharedMemory again;
  // The panel's mapping still shows the alive byte, but the name itself is gone, so opening it
  // again fails.
  EXPECT_FALSE(SharedMemoryOpenExisting(name.c_str(), kSimBridgeSize, &again));
}

// Another process shrinks the block to nothing while the VM's pin poller reads
// it: the VM says so and goes on without the panel instead of dying of SIGBUS.
TEST_F(SecondProcessTest, ATruncatedBlockDetachesTheBoardWithoutACrash) {
  // The block is shrunk to 0 bytes through its name while the child is running. The child must
  // report the truncation and keep running until SIGHUP ends it.
  ASSERT_TRUE(child.ReadUntil("ready"));
  int fd = shm_open(name.c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 0), 0);
  close(fd);
  // Reading this line shows the child noticed the truncation and is still running.
  ASSERT_TRUE(child.ReadUntil("[SimBridge] The shared block was truncated")) << child.AllOutput();
  ASSERT_TRUE(child.Signal(SIGHUP));
  int status = child.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status << child.AllOutput();
  SharedMemory again;
  // Size 0 is passed so that the failure comes from the name being gone, not from a size mismatch
  // with the truncated block.
  EXPECT_FALSE(SharedMemoryOpenExisting(name.c_str(), 0, &again));
}

}  // namespace
