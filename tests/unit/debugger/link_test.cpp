// The command ring, event frames and the breakpoint table, without a VM run.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>

#include "vm/debugger/client.h"

namespace {

// State reached through Client() and vm lasts from one test to the next, so SetUp clears the
// breakpoints and debug info, drains the command ring, and leaves the debugger enabled and paused.
class DebuggerLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DebuggerClient& client = Client();
    client.breakpoints.clear();
    client.info.Clear();
    QueuedCommand drained;
    // Take commands until none is left, so a ring filled by an earlier test starts empty.
    while (DebuggerTakeCommand(&drained)) {
    }
    // DebuggerSendEvent sends nothing while debugMode is false, as the last check of
    // FramesOverTheLimitAreNotSent confirms.
    vm.debugger.debugMode = true;
    vm.debugger.runMode = DEBUG_PAUSED;
  }
  void TearDown() override {
    // Closes the VM end of any pair and turns debug mode off again for tests that do not use this
    // fixture.
    Client().link.close();
    vm.debugger.debugMode = false;
    vm.debugger.breakpointCount = 0;
  }

  // The VM's end of a connected pair; the test reads from the other end.
  zorv::LocalSocket ConnectPair() {
    int fds[2];
    // SOCK_SEQPACKET keeps message boundaries, so each receive returns exactly one frame.
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
    Client().link = zorv::LocalSocket(fds[0]);
    return zorv::LocalSocket(fds[1]);
  }
};

}  // namespace

TEST_F(DebuggerLinkTest, RingHoldsThirtyTwoCommandsInOrderAndDropsTheNext) {
  // Fills the ring to kCommandRingSize, with each command carrying its own index as text.
  for (int i = 0; i < kCommandRingSize; i++) {
    const std::string text = std::to_string(i);
    ASSERT_TRUE(DebuggerEnqueueCommand(CMD_GET_VARIABLE, text.data(), text.size())) << i;
  }
  // The next command is refused. commandsWaiting reads 1 while commands are queued and 0 once the
  // last one is taken.
  EXPECT_FALSE(DebuggerEnqueueCommand(CMD_CONTINUE, nullptr, 0));
  EXPECT_EQ(vm.debugger.commandsWaiting, 1);
  QueuedCommand command;
  // Commands come out in the order they went in, with their text intact.
  for (int i = 0; i < kCommandRingSize; i++) {
    ASSERT_TRUE(DebuggerTakeCommand(&command));
    EXPECT_EQ(command.code, CMD_GET_VARIABLE);
    EXPECT_EQ(command.text, std::to_string(i));
  }
  EXPECT_FALSE(DebuggerTakeCommand(&command));
  EXPECT_EQ(vm.debugger.commandsWaiting, 0);
}

TEST_F(DebuggerLinkTest, FramesOverTheLimitAreNotSent) {
  zorv::LocalSocket ide = ConnectPair();
  // A payload of exactly kDebugPayloadMax bytes makes a frame of kDebugFrameMax bytes. The receive
  // buffer is one byte larger, so a frame that was too long would show in the count.
  std::string largest(kDebugPayloadMax, 'x');
  EXPECT_TRUE(DebuggerSendEvent(EVT_VARIABLE_VALUE, largest.c_str()));
  std::string frame(kDebugFrameMax + 1, '\0');
  EXPECT_EQ(ide.receive(frame.data(), frame.size(), 1000), (long)kDebugFrameMax);
  // The header is compared byte for byte with a fixed expected header.
  EXPECT_EQ(std::string(frame.data(), 5), std::string("\x07\xFB\x3F\x00\x00", 5));

  testing::internal::CaptureStdout();
  // One byte more is refused with a message on stdout, and nothing is sent. The next receive gets
  // the 5-byte terminated frame, so no partial frame went out before it.
  EXPECT_FALSE(DebuggerSendEvent(EVT_VARIABLE_VALUE, (largest + "x").c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "VM: Error: data too large for the buffer\n");
  EXPECT_TRUE(DebuggerSendEvent(EVT_TERMINATED, nullptr));
  // A null payload gives a frame of the header alone.
  EXPECT_EQ(ide.receive(frame.data(), frame.size(), 1000), 5);

  vm.debugger.debugMode = false;
  EXPECT_FALSE(DebuggerSendEvent(EVT_TERMINATED, nullptr));
}

TEST(DebuggerFrames, ParseChecksTheLengthField) {
  DebugFrame frame;
  // Four bytes are too few for the five-byte header, so the frame is refused.
  EXPECT_FALSE(ParseDebugFrame((const uint8_t*)"\x03\x00\x00\x00", 4, &frame));
  const std::string short_payload = std::string("\x01\x64\x00\x00\x00", 5) + std::string(50, 'x');
  // The length field claims more bytes than the 50 that follow, so the frame is refused.
  EXPECT_FALSE(ParseDebugFrame((const uint8_t*)short_payload.data(), short_payload.size(), &frame));
  const std::string trailing = std::string("\x03\x02\x00\x00\x00{}tail", 11);
  // Bytes past the declared length are ignored; the payload is exactly the declared part.
  ASSERT_TRUE(ParseDebugFrame((const uint8_t*)trailing.data(), trailing.size(), &frame));
  EXPECT_EQ(frame.code, 3);
  EXPECT_EQ(std::string(frame.payload, frame.length), "{}");
}

TEST_F(DebuggerLinkTest, BreakpointsAreKeptOncePerFileAndLine) {
  Client().info.sources = {"main.zrv", "lib/main.zrv"};
  Client().info.loaded = true;
  struct Case {
    const char* payload;
    size_t expectedCount;
  };
  const Case cases[] = {
      {R"({"file":"Code\\main.zrv","line":4})", 1},
      {R"({"file":"Code/main.zrv","line":4})", 1},  // the same file written with '/'
      {R"({"file":"main.zrv","line":0})", 1},
      {R"({"file":"main.zrv","line":-3})", 1},
      {R"({"file":"","line":3})", 1},
      {R"({"file":"main.zrv"})", 1},
      {R"({"line":3})", 1},
      {R"(not json)", 1},
      {R"({"file":"lib/main.zrv","line":4})", 2},
  };
  for (const Case& c : cases) {
    DebuggerAddBreakpoint(c.payload);
    EXPECT_EQ(Client().breakpoints.size(), c.expectedCount) << c.payload;
  }
  // breakpointCount follows the size of the table.
  EXPECT_EQ(vm.debugger.breakpointCount, 2);
  EXPECT_EQ(Client().breakpoints[0].sourceIndex, 0);
  EXPECT_EQ(Client().breakpoints[1].sourceIndex, 1);
  // A different folder spelling removes nothing; the spelling used when adding removes the first
  // entry.
  DebuggerRemoveBreakpoint(R"({"file":"Other\\main.zrv","line":4})");
  EXPECT_EQ(Client().breakpoints.size(), 2u);
  DebuggerRemoveBreakpoint(R"({"file":"Code\\main.zrv","line":4})");
  ASSERT_EQ(Client().breakpoints.size(), 1u);
  EXPECT_EQ(Client().breakpoints[0].file, "lib/main.zrv");
  EXPECT_EQ(vm.debugger.breakpointCount, 1);
}

TEST(DebuggerSources, BreakpointFilesMatchWholeRelativePaths) {
  DebugInfo info;
  info.sources = {"main.zrv", "lib/main.zrv", "lib\\util.zrv", "game/main.zrv"};
  // Whole components are matched from the end. A leading folder such as Code/ may be extra, but a
  // name must start at a separator, and a stored backslash matches '/'.
  const std::pair<const char*, int32_t> cases[] = {
      {"main.zrv", 0},
      {"Code/main.zrv", 0},
      {"lib/main.zrv", 1},
      {"Code/lib/main.zrv", 1},
      {"lib/util.zrv", 2},
      {"game/main.zrv", 3},
      {"xlib/main.zrv", 0},  // "lib/main.zrv" must start at a separator
      {"util.zrv", -1},      // a base name alone does not reach lib/util.zrv
      {"other.zrv", -1},
  };
  for (const auto& [file, expected] : cases) {
    EXPECT_EQ(ResolveBreakpointSource(info, NormalizeSourcePath(file)), expected) << file;
  }
  // Normalizing turns backslashes into '/' and drops a leading "./" or "/".
  EXPECT_EQ(NormalizeSourcePath(".\\Code\\main.zrv"), "Code/main.zrv");
  EXPECT_EQ(NormalizeSourcePath("/abs/x.zrv"), "abs/x.zrv");
}
