// A debugging run of a real program in ZorvVM: a breakpoint stops it at its
// line, stepping advances, continue runs it to the end and the IDE is idle.
#include <gtest/gtest.h>

#include <QTest>

#include "ide/run/run_support.h"
#include "ide/shell/core/debug/debug_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/build/windows_vm_config.h"

namespace {

TEST(RealVmDebugging, BreakpointStepContinueAndEnd) {
  QTemporaryDir project;
  ConsoleRecorder console;
  FakeBuildHost host{console};
  host.projectFolder = project.path();
  host.mainFile = project.filePath(QStringLiteral("Code/main.zrv"));
  host.compilerPath = kRealCompiler;
  host.vmPath = kRealVM;
  TDebugManager debugger;
  TWindowsVMConfigManager windowsConfig{project.filePath(QStringLiteral("ide-config"))};
  BuildRunController controller{host, debugger, windowsConfig};
  controller.setSettleDelayMs(10);
  ScriptedPrompter prompter;
  ScopedPrompter installed{&prompter};

  WriteTextFile(host.mainFile,
                "var a = 1\n"
                "var b = 2\n"
                "var c = a + b\n"
                "println(\"c is \", c)\n"
                "println(\"done\")\n");
  debugger.AddBreakpoint(QStringLiteral("Code/main.zrv"), 3);
  controller.Debug();
  QTRY_VERIFY_WITH_TIMEOUT(host.stops.size() == 1, 60000);
  EXPECT_EQ(host.lastState(), 3);
  // The stop names the path under the project, Code/main.zrv, whereas the scripted VM sends bare
  // file names.
  EXPECT_EQ(host.stops[0], QStringLiteral("Code/main.zrv:3")) << console.all().toStdString();
  EXPECT_FALSE(console.contains(QStringLiteral("c is 3")));

  controller.StepOver();
  QTRY_VERIFY_WITH_TIMEOUT(host.stops.size() == 2, 30000);
  EXPECT_EQ(host.stops[1], QStringLiteral("Code/main.zrv:4"));
  controller.Continue();
  QTRY_COMPARE_WITH_TIMEOUT(host.lastState(), 0, 30000);
  EXPECT_TRUE(console.contains(QStringLiteral("[Debug session ended]")));
  // Program output can reach the console after the session ends, so the test waits for it
  // separately.
  QTRY_VERIFY_WITH_TIMEOUT(console.all().contains(QStringLiteral("done")), 10000);
  EXPECT_TRUE(console.all().contains(QStringLiteral("c is 3")));
}

}  // namespace
