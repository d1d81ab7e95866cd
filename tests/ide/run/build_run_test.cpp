// Compile, Run and Stop with scripted stand-ins for the compiler and the VM:
// the console lines, their colours and the sequence of command states.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "ide/shell/core/debug/debug_manager.h"
#include "ide/shell/core/process_group.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/build/windows_vm_config.h"
#include "run_support.h"

namespace {

// Adds two helpers that write the step lists read by the scripted compiler and the scripted
// program. compilerScript writes into the main file because that file is the compiler's input.
// programScript writes into Build/Flash/main.zxr because that file is what the VM is given. The
// controller, host, console, prompter, debugger and project used below come from BuildRunFixture.
class BuildRunTest : public BuildRunFixture<> {
 protected:
  // The fake compiler reads its script from the input file (the main file).
  void compilerScript(const char* steps) { WriteTextFile(host.mainFile, steps); }
  // The fake VM reads its script from the program file.
  void programScript(const char* steps) { WriteTextFile(project.filePath(QStringLiteral("Build/Flash/main.zxr")), steps); }

  // Builds one completion event as JSON text. durationMs is always 7 and warningCount always 0, so
  // completion(false, 1) ends up in the console as "[Compilation failed with 1 errors. Time: 7
  // ms]".
  static QByteArray completion(bool success, int errors = 0, const QString& outputFile = QStringLiteral("out.zxr")) {
    return QByteArray(R"({"event": {"event": "EVENT_COMPILE_COMPLETE", "status": ")") + (success ? "success" : "failure") +
           R"(", "errorCount": )" + QByteArray::number(errors) +
           R"(, "warningCount": 0, "durationMs": 7, "outputFile": ")" + outputFile.toUtf8() +
           R"(", "debugFile": "out.zxd"}})";
  }
};

// The error-kind message is checked in 0xFF0000 and the lowercase note kind in 0xFFFF00. The start
// banner and the progress line are checked in 0xFFFFFF.
TEST_F(BuildRunTest, CompileLogsEventsInTheirColoursAndReturnsToIdle) {
  compilerScript("[" R"({"event": {"event": "EVENT_COMPILE_PROGRESS", "progress": 50, "statusMessage": "Parsing"}},)"
                 R"({"event": {"event": "EVENT_COMPILE_MESSAGE", "type": "Error", "file": "Parser", "line": 2, "column": 5, "message": "bad token"}},)"
                 R"({"event": {"event": "EVENT_COMPILE_MESSAGE", "type": "note", "file": "Parser", "line": 3, "column": 1, "message": "see here"}},)" +
                 completion(false, 1) + "]");
  // The compiling state 2 is already recorded when Compile returns, before any event has been
  // read.
  controller.Compile();
  EXPECT_EQ(host.lastState(), 2);
  waitForIdleAfter(1);
  EXPECT_EQ(host.states, (std::vector<int>{2, 0}));
  // The output name comes from the project's Build/Flash/main.zxr, not from the "out.zxr" that the
  // completion event reports.
  EXPECT_EQ(host.outputName, QStringLiteral("main.zxr"));
  EXPECT_EQ(console.colourOf(QStringLiteral("[COMPILE] === STARTING COMPILATION ===")), 0xFFFFFFu);
  EXPECT_TRUE(console.contains(QStringLiteral("<banner>")));
  EXPECT_TRUE(console.contains(QStringLiteral("[COMPILE] Input: ") + host.mainFile));
  EXPECT_TRUE(console.contains(QStringLiteral("[COMPILE] Output: ") + project.filePath(QStringLiteral("Build/Flash/main.zxr"))));
  EXPECT_EQ(console.colourOf(QStringLiteral("[PROGRESS] 50% - Parsing")), 0xFFFFFFu);
  EXPECT_EQ(console.colourOf(QStringLiteral("[Error] Parser (2:5): bad token")), 0xFF0000u);
  EXPECT_EQ(console.colourOf(QStringLiteral("[note] Parser (3:1): see here")), 0xFFFF00u);
  EXPECT_EQ(console.colourOf(QStringLiteral("[Compilation failed with 1 errors. Time: 7 ms]")), 0xFF0000u);
}

// Three ways a compiler can fail to report an end: a crash, a clean exit with no completion, and
// never connecting while sleeping 10 s. Each must still return the state to 0 and print a failure
// line.
TEST_F(BuildRunTest, ACompilerCrashOrSilenceStillEndsTheBuild) {
  // Short enough for the silent compiler; the others end before it.
  controller.setCompilerConnectTimeoutMs(3000);
  // The fixture keeps states and console lines across compiles, so both are cleared for each case.
  for (const char* steps : {R"([{"crash": true}])", R"([{"exit": 0}])", R"([{"connect": false}, {"sleep_ms": 10000}])"}) {
    host.states.clear();
    console.lines.clear();
    compilerScript(steps);
    controller.Compile();
    waitForIdleAfter(1);
    EXPECT_EQ(host.states, (std::vector<int>{2, 0})) << steps;
    // No completion event arrived, so the failure line is the controller's own: 1 error and 0 ms.
    EXPECT_TRUE(console.contains(QStringLiteral("[Compilation failed with 1 errors. Time: 0 ms]"))) << steps;
    EXPECT_FALSE(controller.IsBuilding());
  }
}

// Each early end is checked in turn, and each case reuses the flags that the previous case left
// set.
TEST_F(BuildRunTest, EarlyEndsOfCompile) {
  host.projectLoaded = false;
  controller.Compile();
  ASSERT_EQ(prompter.prompts().size(), 1u);
  EXPECT_EQ(prompter.prompts()[0].caption, QStringLiteral("No project loaded"));
  EXPECT_EQ(prompter.prompts()[0].text,
            QStringLiteral("There is no project loaded. Open or create a project before compiling."));
  // A missing project ends before any state change, so the second Compile's {2, 0} needs no
  // clearing first.
  EXPECT_TRUE(host.states.empty());

  host.projectLoaded = true;
  host.resourcesSucceed = false;
  controller.Compile();
  EXPECT_EQ(host.states, (std::vector<int>{2, 0}));
  EXPECT_EQ(console.colourOf(QStringLiteral("[BUILD ABORTED] Resource building failed.")), 0xFF0000u);

  host.resourcesSucceed = true;
  host.mainFileId = -1;
  // Cleared because the aborted resource build already recorded {2, 0}.
  host.states.clear();
  controller.Compile();
  EXPECT_EQ(host.states, (std::vector<int>{2, 0}));
  EXPECT_TRUE(console.contains(QStringLiteral("[Error: There is no source file selected to compile]")));

  // Debug refuses before building when nothing is chosen.
  console.lines.clear();
  // mainFileId is still -1 here, and Debug writes exactly this one line.
  controller.Debug();
  EXPECT_EQ(console.texts(), QStringList{QStringLiteral("[Error: No source file selected]")});
}

// With no output name, Run compiles first, so the states trace compile (2), idle (0), run (1) and
// idle (0).
TEST_F(BuildRunTest, RunWithoutOutputNameCompilesFirstThenRunsUntilTheProgramEnds) {
  compilerScript("[" + completion(true) + "]");
  programScript(R"([{"print": "Hello from the VM"}, {"print": "second line"}, {"exit": 3}])");
  controller.Run();
  EXPECT_TRUE(console.contains(QStringLiteral("No output file specified. Compiling main project first...")));
  waitForIdleAfter(3);
  EXPECT_EQ(host.states, (std::vector<int>{2, 0, 1, 0}));
  EXPECT_TRUE(console.contains(QStringLiteral("Hello from the VM"))) << console.all().toStdString();
  EXPECT_TRUE(console.contains(QStringLiteral("second line")));
  EXPECT_TRUE(console.contains(QStringLiteral("[ZORV program finished with exit code 3]")));
  // windows.cfg saved and copied byte for byte, for the user only.
  QByteArray config = ReadTextFile(project.filePath(QStringLiteral("Config/windows.cfg")));
  EXPECT_FALSE(config.isEmpty());
  EXPECT_EQ(ReadTextFile(project.filePath(QStringLiteral("Build/Flash/boot.cfg"))), config);
  // The copied boot.cfg must carry no read permission for group or others; the masked bits must
  // equal 0.
  EXPECT_EQ(QFileInfo(project.filePath(QStringLiteral("Build/Flash/boot.cfg"))).permissions() &
                (QFile::ReadOther | QFile::ReadGroup),
            0);
}

// The failed completion stops Run after the compile, so state 1 never appears. The refusal is
// printed in 0xFF3030, not the 0xFF0000 of the failure line.
TEST_F(BuildRunTest, AFailedBuildDoesNotRun) {
  compilerScript("[" + completion(false, 2) + "]");
  controller.Run();
  waitForIdleAfter(1);
  EXPECT_EQ(host.states, (std::vector<int>{2, 0}));
  EXPECT_EQ(console.colourOf(QStringLiteral("[Cannot run the program: build failed]")), 0xFF3030u);
}

TEST_F(BuildRunTest, StopEndsTheRunningProgramAndItsChildren) {
  // Setting an output name beforehand makes Run start the program straight away, with no compile.
  host.outputName = QStringLiteral("main.zxr");
  programScript(R"([{"print": "waiting for input"}, {"echo_lines": 1}, {"hang": true}])");
  controller.Run();
  EXPECT_EQ(host.lastState(), 1);
  QTRY_VERIFY_WITH_TIMEOUT(console.contains(QStringLiteral("waiting for input")), 10000);
  // Typed keys reach the program.
  EXPECT_TRUE(controller.ForwardInput("abc\n"));
  // The program echoes the line it read back, prefixed with "got: ", so this proves ForwardInput
  // reached its standard input.
  QTRY_VERIFY_WITH_TIMEOUT(console.contains(QStringLiteral("got: abc")), 10000);

  // A second Run while one is live only warns and starts nothing.
  controller.Run();
  EXPECT_EQ(console.colourOf(QStringLiteral("There is already a program running.")), 0xFFFF00u);
  // The group id is read before Stop so that its members can be counted after the stop.
  qint64 group = controller.RunProcessId();
  controller.Stop();
  EXPECT_FALSE(controller.IsRunning());
  EXPECT_EQ(host.lastState(), 0);
  EXPECT_EQ(console.colourOf(QStringLiteral("[ZORV program stopped]")), 0xFF0000u);
  EXPECT_EQ(host.executionLinesCleared, 1);
  // Polls for up to 30 s until no process of the group is alive, so children of the program must
  // end too.
  QTRY_COMPARE_WITH_TIMEOUT(LiveProcessGroupMembers(group), 0, 30000);
  // The first Stop really stopped the program, so it must not print the "already stopped" notice.
  // Input sent after the stop must be refused.
  EXPECT_FALSE(console.contains(QStringLiteral("The program is already stopped.")));
  EXPECT_FALSE(controller.ForwardInput("late\n"));

  // Only a second Stop, with nothing running, reports that the program is already stopped.
  controller.Stop();
  EXPECT_TRUE(console.contains(QStringLiteral("The program is already stopped.")));
}

TEST_F(BuildRunTest, TheDebuggerLinksOwnLinesReachTheConsole) {
  const QString program = project.filePath(QStringLiteral("Build/Flash/main.zxr"));
  compilerScript("[" + completion(true, 0, program) + "]");
  // Silent: a line the program printed could continue the link's waiting line on a busy machine.
  programScript(R"([{"hang": true}])");
  // With only five connect attempts, the debugger gives up soon on a program that never connects.
  debugger.Comm.setConnectAttempts(5);
  controller.Debug();
  waitForIdleAfter(1);
  // The compile succeeded, but the failed debugger link leaves no run state 1 behind.
  EXPECT_EQ(host.states, (std::vector<int>{2, 0}));
  EXPECT_EQ(console.colourOf(QStringLiteral("IDE: Esperando conexión de VM integrada...")), 0x00FF00u)
      << console.all().toStdString();
  EXPECT_EQ(console.colourOf(QStringLiteral("IDE: La VM no se conectó al depurador")), 0xFF3030u);
  EXPECT_EQ(console.colourOf(QStringLiteral("[Error starting the debugger]")), 0xFF3030u);
  // A command with no run behind it.
  debugger.Comm.SendCommand(3);
  EXPECT_EQ(console.colourOf(QStringLiteral("IDE: No se puede enviar comando, depurador no conectado")), 0xFF3030u);
}

TEST_F(BuildRunTest, TheEsp32TargetDeploysWithoutChangingTheState) {
  // Platform 1 makes Run deploy through the host: it counts one deployment and changes no state.
  controller.TargetPlatform = 1;
  controller.Run();
  EXPECT_EQ(host.esp32Deployments, 1);
  EXPECT_TRUE(host.states.empty());
  EXPECT_EQ(console.colourOf(QStringLiteral("[ESP32] Starting deployment to ESP32...")), 0x00FFFFu);
}

// StepOver and StepInto print nothing without a debugging run, while Continue warns that there is
// no session.
TEST_F(BuildRunTest, SteppingWithoutADebuggingRun) {
  controller.StepOver();
  controller.StepInto();
  EXPECT_TRUE(console.lines.empty());
  controller.Continue();
  EXPECT_EQ(console.colourOf(QStringLiteral("[No active debug session]")), 0xFFFF00u);
}

}  // namespace
