// The Debug, Continue, Step and Stop commands against scripted stand-ins for
// the compiler and the VM: console lines and command states.
#include <gtest/gtest.h>

#include <QTest>

#include "ide/run/run_support.h"
#include "ide/shell/core/debug/debug_manager.h"
#include "ide/shell/core/process_group.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/build/windows_vm_config.h"

namespace {

// Drives the build-and-debug controller through Debug, StepOver, StepInto, Continue and Stop
// against a scripted compiler and VM. It checks the console lines, their colours and the sequence
// of states the host records. SetUp shortens the debugger's end pause and lets it try many times
// to connect. It also writes the compiler script into the main file, so that the compile-complete
// event names Build/Flash/main.zxr as the output. Each test then writes that program file as the
// VM's script: a list of steps such as connect, send a code with data, expect a command, sleep,
// hang or exit.
class DebugCommandsTest : public BuildRunFixture<> {
 protected:
  void SetUp() override {
    // Shortens the pause the debugger takes once a session ends, so each test finishes sooner.
    debugger.setEndedPauseMs(50);
    debugger.Comm.setConnectAttempts(kPatientConnectAttempts);
    // This is the program path that the compiler's completion event reports. The tests script the
    // VM by writing to this file.
    program = project.filePath(QStringLiteral("Build/Flash/main.zxr"));
    // The fake compiler "writes" the program: its completion names it.
    WriteTextFile(host.mainFile, "[" R"({"event": {"event": "EVENT_COMPILE_COMPLETE", "status": "success", "errorCount": 0,)"
                                 R"( "warningCount": 0, "durationMs": 3, "outputFile": ")" +
                                     program.toUtf8() + R"(", "debugFile": "main.zxd"}}])");
  }

  QString program;
};

TEST_F(DebugCommandsTest, BreakpointContinueStepAndEnd) {
  debugger.AddBreakpoint(QStringLiteral("Code/main.zrv"), 2);
  // Each expect step holds the script until the IDE sends that command, so each stop arrives only
  // after the matching controller call. The two sends after the last stop answer with codes 7 and
  // 8, and the host records them as replies.
  WriteTextFile(program, R"([{"connect": true}, {"send": [5, {"status": "ready"}]}, {"expect": 3},
    {"send": [1, {"file": "main.zrv", "line": 2}]}, {"expect": 4},
    {"send": [2, {"file": "main.zrv", "line": 3}]}, {"expect": 5},
    {"send": [2, {"file": "lib/util.zrv", "line": 8}]}, {"expect_count": [3, 2]},
    {"send": [7, {"request_id": 4, "x": {"value": "1"}}]},
    {"send": [8, {"error": {"value": "not_a_collection_at_path", "type": "integer", "scope": "unknown"}}]},
    {"send": [4, {"reason": "normal"}]}, {"sleep_ms": 100}, {"exit": 0}])");
  controller.Debug();
  // The build notice is printed before the debugger starts, so its colour can be checked at once.
  EXPECT_EQ(console.colourOf(QStringLiteral("[Building before debug...]")), 0x4B91D7u);
  // Waits up to 20 s for the last state to become 3; the states seen so far must be exactly 2,
  // then 3.
  QTRY_COMPARE_WITH_TIMEOUT(host.lastState(), 3, 20000);
  EXPECT_EQ(host.states, (std::vector<int>{2, 3}));
  EXPECT_EQ(console.colourOf(QStringLiteral("[Debugger started]")), 0x4B91D7u);
  QTRY_VERIFY_WITH_TIMEOUT(host.stops.size() == 1, 10000);
  EXPECT_EQ(host.stops[0], QStringLiteral("main.zrv:2"));
  EXPECT_TRUE(console.contains(QStringLiteral("[Debugger ready. Sending continue command...]")));

  controller.StepOver();
  EXPECT_EQ(console.colourOf(QStringLiteral("[Step Over ejecutado]")), 0x00D200u);
  QTRY_VERIFY_WITH_TIMEOUT(host.stops.size() == 2, 10000);
  controller.StepInto();
  EXPECT_TRUE(console.contains(QStringLiteral("[Step Into complete]")));
  QTRY_VERIFY_WITH_TIMEOUT(host.stops.size() == 3, 10000);
  EXPECT_EQ(host.stops, (QStringList{QStringLiteral("main.zrv:2"), QStringLiteral("main.zrv:3"),
                                     QStringLiteral("lib/util.zrv:8")}));
  // Each of the three stops caused one refresh of the watches.
  EXPECT_EQ(host.watchRefreshes, 3);
  controller.Continue();
  EXPECT_TRUE(console.contains(QStringLiteral("[Resuming execution...]")));
  QTRY_COMPARE_WITH_TIMEOUT(host.lastState(), 0, 10000);
  EXPECT_TRUE(console.contains(QStringLiteral("[Debug session ended]")));
  EXPECT_EQ(host.replies, (QStringList{
                              QStringLiteral("variable {\"request_id\":4,\"x\":{\"value\":\"1\"}}"),
                              QStringLiteral("error {\"error\":{\"value\":\"not_a_collection_at_path\",\"type\":\"integer\",\"scope\":\"unknown\"}}"),
                          }));
  // Active becomes false only once the session end has been handled; after that, Stop finds
  // nothing to end.
  QTRY_VERIFY_WITH_TIMEOUT(!debugger.Active, 5000);
  // Nothing was running any more.
  console.lines.clear();
  // The console was cleared just before, so the check below sees only the message from Stop.
  controller.Stop();
  EXPECT_TRUE(console.contains(QStringLiteral("The program is already stopped.")));
}

TEST_F(DebugCommandsTest, AVmThatNeverConnectsLeavesTheIdeIdle) {
  // With only five attempts, the failed connection is reported sooner.
  debugger.Comm.setConnectAttempts(5);
  WriteTextFile(program, R"([{"hang": true}])");
  controller.Debug();
  QTRY_VERIFY_WITH_TIMEOUT(console.contains(QStringLiteral("[Error starting the debugger]")), 20000);
  // The state never reaches 3: it goes from 2 straight back to 0.
  EXPECT_EQ(host.states, (std::vector<int>{2, 0}));
  EXPECT_FALSE(debugger.Active);
}

TEST_F(DebugCommandsTest, AFailedBuildStartsNoDebugger) {
  // The compiler script exits with code 1, which counts as a failed build, so no VM script is
  // needed.
  WriteTextFile(host.mainFile, R"([{"exit": 1}])");
  controller.Debug();
  QTRY_VERIFY_WITH_TIMEOUT(console.contains(QStringLiteral("[Cannot start the debugger: build failed]")), 20000);
  EXPECT_EQ(console.colourOf(QStringLiteral("[Cannot start the debugger: build failed]")), 0xFF3030u);
  EXPECT_EQ(host.states, (std::vector<int>{2, 0}));
}

TEST_F(DebugCommandsTest, StopEndsADebuggingRun) {
  WriteTextFile(program, R"([{"connect": true}, {"send": [5, {"status": "ready"}]}, {"hang": true}])");
  controller.Debug();
  QTRY_COMPARE_WITH_TIMEOUT(host.lastState(), 3, 20000);
  // Takes the VM's process group before Stop, so its members can still be counted after the
  // session ends.
  qint64 group = debugger.Comm.processId();
  controller.Stop();
  // Stop sets the state to 0 at once, without waiting for the VM.
  EXPECT_EQ(host.lastState(), 0);
  EXPECT_EQ(console.colourOf(QStringLiteral("[ZORV debug session stopped]")), 0xFF0000u);
  EXPECT_FALSE(console.contains(QStringLiteral("The program is already stopped.")));
  // Waits up to 30 s for every process in the group to be gone.
  QTRY_COMPARE_WITH_TIMEOUT(LiveProcessGroupMembers(group), 0, 30000);
  EXPECT_FALSE(debugger.Active);
}

}  // namespace
