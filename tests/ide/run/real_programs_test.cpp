// A real project compiled by ZorvCompiler and run by ZorvVM through the
// IDE's commands: its output reaches the console, Stop ends it.
#include <gtest/gtest.h>

#include <QTest>

#include "ide/shell/core/debug/debug_manager.h"
#include "ide/shell/core/process_group.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/build/windows_vm_config.h"
#include "run_support.h"

namespace {

// The real ZorvCompiler and ZorvVM replace the scripted ones for every test here.
class RealProgramsTest : public BuildRunFixture<> {
 protected:
  void SetUp() override { useRealTools(); }
};

TEST_F(RealProgramsTest, CompiledAndRunWithItsOutputInTheConsole) {
  // The main file imports Code/Helper.zrv, so the program only prints "The answer is 42" if
  // twice(21) was compiled in from the helper.
  WriteTextFile(host.mainFile, "import \"Helper.zrv\"\nprintln(\"Hello from Zorv\")\nprintln(\"The answer is \", twice(21))\n");
  WriteTextFile(project.filePath(QStringLiteral("Code/Helper.zrv")), "func twice(n)\n  return n * 2\nend\n");
  controller.Run();  // no output name yet: compiles first
  waitForIdleAfter(3);
  EXPECT_EQ(host.states, (std::vector<int>{2, 0, 1, 0})) << console.all().toStdString();
  // The success message is accepted either as a console line or anywhere in the joined console
  // text.
  EXPECT_TRUE(console.contains(QStringLiteral("[Build completed successfully in ")) ||
              console.all().contains(QStringLiteral("[Build completed successfully in ")));
  EXPECT_TRUE(console.contains(QStringLiteral("Hello from Zorv"))) << console.all().toStdString();
  EXPECT_TRUE(console.contains(QStringLiteral("The answer is 42")));
  EXPECT_TRUE(console.contains(QStringLiteral("[ZORV program finished with exit code 0]")));
  EXPECT_TRUE(QFileInfo::exists(project.filePath(QStringLiteral("Build/Flash/main.zxr"))));
  EXPECT_TRUE(QFileInfo::exists(project.filePath(QStringLiteral("Build/Flash/main.zxd"))));
}

TEST_F(RealProgramsTest, StopEndsALongRunningProgram) {
  // The loop never ends by itself, so only Stop can end the program.
  WriteTextFile(host.mainFile,
                "use Power\nvar n = 0\nwhile (true)\n  n = n + 1\n  println(\"tick \", n)\n  Power.sleep()\nend\n");
  // Compiling first sets the output name, so the following Run goes straight to the running state
  // 1.
  controller.Compile();
  waitForIdleAfter(1);
  ASSERT_EQ(host.outputName, QStringLiteral("main.zxr"));
  controller.Run();
  EXPECT_EQ(host.lastState(), 1);
  QTRY_VERIFY_WITH_TIMEOUT(console.contains(QStringLiteral("tick 3")), 30000);
  // The group id is taken before Stop so that its surviving members can be polled afterwards.
  qint64 group = controller.RunProcessId();
  controller.Stop();
  EXPECT_EQ(host.lastState(), 0);
  EXPECT_FALSE(controller.IsRunning());
  EXPECT_TRUE(console.contains(QStringLiteral("[ZORV program stopped]")));
  QTRY_COMPARE_WITH_TIMEOUT(LiveProcessGroupMembers(group), 0, 30000);
}

TEST_F(RealProgramsTest, CompileErrorsAreListedInRed) {
  // "var = 3" has no variable name, so the compiler must report an error.
  WriteTextFile(host.mainFile, "println(\"ok\")\nvar = 3\n");
  controller.Compile();
  waitForIdleAfter(1);
  bool sawRedError = false;
  for (const auto& line : console.lines) {
    // The real compiler's messages use the lowercase "error" kind, which must still be shown in
    // 0xFF0000.
    if (line.text.startsWith(QStringLiteral("[error] ")) && line.colour == 0xFF0000u) sawRedError = true;
  }
  EXPECT_TRUE(sawRedError) << console.all().toStdString();
  EXPECT_TRUE(console.all().contains(QStringLiteral("[Compilation failed with ")));
}

}  // namespace
