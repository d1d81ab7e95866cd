// The console's line breaks: a message the IDE adds is a line of its own,
// the pieces that continue a line (git's text, the steps of Initialize
// Repository) still do, and no empty line appears that nobody logged.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>

#include <functional>
#include <string>

#include "ide/shell/core/log_output.h"
#include "ide/shell/views/output_window.h"
#include "ide/shell/views/source_control_form.h"
#include "ide/support/temp_project.h"
#include "ide/git/git_support.h"

namespace console_lines_test {

// The console's whole text as plain text, so each case compares the exact line breaks, a trailing
// one included.
QString Console(const TOutputWin& output) { return output.console()->toPlainText(); }

// The text in column 1 of each top-level row of the message list, top to bottom; column 0 is not
// read.
QStringList Rows(const TOutputWin& output) {
  QStringList rows;
  for (int i = 0; i < output.messageList()->topLevelItemCount(); ++i) rows << output.messageList()->topLevelItem(i)->text(1);
  return rows;
}

// Each case logs through the global LogOutput and LogLine into a freshly cleared window. Going by
// the expected texts, a true third argument breaks the line only when the console does not already
// end at one, and LogLine puts a break before its text when the line is open and one after it.
TEST(ConsoleLines, PiecesLinesAndLineBreaks) {
  struct Case {
    const char* what;
    std::function<void()> log;
    const char* console;
  };
  const Case cases[] = {
      {"pieces of one line", [] {
         LogOutput("[Error] ", LogColors::Red, true);
         LogOutput("file not found", LogColors::Yellow, false);
       }, "[Error] file not found"},
      {"a line of its own, then a piece that continues the line",
       [] {
         LogOutput("Initializing...", LogColors::Yellow, false);
         LogLine("Created .gitignore.", LogColors::Yellow);
         LogOutput("Initialized.", LogColors::Yellow, false);
       },
       "Initializing...\nCreated .gitignore.\nInitialized."},
      {"a line of its own, then a new line",
       [] {
         LogLine("Left out of Stage All (they hold passwords): Config/windows.cfg", LogColors::Yellow);
         LogOutput("Running \"git pull\" ...", LogColors::Cyan, true);
       },
       "Left out of Stage All (they hold passwords): Config/windows.cfg\nRunning \"git pull\" ..."},
      {"git's text with its line breaks, then the end of the command and a new line",
       [] {
         // Git's text already ends in a break, so the piece that continues the line (false) starts
         // on the next line with no empty line between.
         LogOutput("From ../remote\n * [new branch] topic\n", LogColors::White, false);
         LogOutput("Operación \"fetch\" completada con éxito.", LogColors::Green, false);
         LogOutput("Running \"git push\" ...", LogColors::Cyan, true);
       },
       "From ../remote\n * [new branch] topic\nOperación \"fetch\" completada con éxito.\nRunning \"git push\" ..."},
      {"git's text, then a new line", [] {
         LogOutput("Already up to date.\n", LogColors::White, false);
         LogOutput("Running \"git push\" ...", LogColors::Cyan, true);
       }, "Already up to date.\nRunning \"git push\" ..."},
      {"an empty line asked for after a line of its own",
       [] {
         LogLine("one", LogColors::White);
         // An empty piece asked to start a line right after LogLine still adds a break, so the
         // expected text holds an empty line between one and two.
         LogOutput(QString(), LogColors::White, true);
         LogOutput("two", LogColors::White, true);
       },
       "one\n\ntwo"},
      {"two lines of their own", [] {
         LogLine("one", LogColors::White);
         // LogLine's own trailing break stays at the end: the expected text ends in a newline.
         LogLine("two", LogColors::White);
       }, "one\ntwo\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TOutputWin output;
    // Cleared before logging, so the expected text holds only what this case logs.
    output.ClearConsole();
    c.log();
    EXPECT_EQ(Text(Console(output)), c.console);
  }
}

// LogLine's break shows in the console but not in the message list: the last row holds the text as
// logged.
TEST(ConsoleLines, TheMessageListShowsALineWithoutItsBreak) {
  TOutputWin output;
  LogLine("Created .gitignore.", LogColors::Yellow);
  // Checked first so that last() is never called on an empty list.
  ASSERT_FALSE(Rows(output).isEmpty());
  EXPECT_EQ(Text(Rows(output).last()), "Created .gitignore.");
}

// Text typed into the console after a line that ended: the next piece starts
// below it rather than run on from it.
TEST(ConsoleLines, TypedTextIsNotRunOnto) {
  TOutputWin output;
  output.ClearConsole();
  LogLine("Waiting for input", LogColors::White);
  // Typed at the end, so the console ends with text that no log call wrote.
  output.console()->moveCursor(QTextCursor::End);
  output.console()->insertPlainText("typed");
  // A piece that would continue the line (false) after the typed text: the expected text shows a
  // break put in before it.
  LogOutput("Done.", LogColors::White, false);
  EXPECT_EQ(Text(Console(output)), "Waiting for input\ntyped\nDone.");
}

// A project with one code file in the model and an output window cleared before the test's
// commands; the members are built in order, the project before the window.
struct ConsoleProject {
  TempProject project;
  TOutputWin output;
  ConsoleProject() {
    project.write("Code/main.zrv", "one\n");
    // Folder id 0 is passed directly rather than looked up through project.folder.
    project.model->AddCodeNode(project.path("Code/main.zrv"), 0);
    output.ClearConsole();
  }
};

// Initialize Repository: its three steps continue one line; the .gitignore it
// writes and the owner-only files it leaves out are lines of their own, and
// the step after each starts below it.
TEST(ConsoleLines, InitializeRepository) {
  {
    SCOPED_TRACE("with a .gitignore and no owner-only file");
    ConsoleProject scene;
    scene.project.write(".gitignore", "Build/\n");
    TSourceControlForm form(*scene.project.model);
    // With a .gitignore already there and no file to leave out, the three steps land on one line
    // with no break at all.
    form.InitializeRepository();
    EXPECT_EQ(Text(Console(scene.output)),
              "Initializing local repository...Repository initialized. Creating first commit...First commit created "
              "successfully.");
  }
  {
    SCOPED_TRACE("without a .gitignore, with an owner-only file");
    ConsoleProject scene;
    // A file holding a password key, which the expected text shows left out of the first commit.
    scene.project.write("Config/windows.cfg", "mqtt_password=secret\n");
    TSourceControlForm form(*scene.project.model);
    form.InitializeRepository();
    // Each line of its own breaks before and after, so the next step starts below it; the last
    // step ends with no break.
    EXPECT_EQ(Text(Console(scene.output)),
              "Initializing local repository...\n"
              "Created .gitignore.\n"
              "Repository initialized. Creating first commit...\n"
              "Left out of the commit (they hold passwords): Config/windows.cfg\n"
              "First commit created successfully.");
  }
}

TEST(ConsoleLines, StageAllThenASwitchOfBranch) {
  ConsoleProject scene;
  const QString main = InitWithFirstCommit(scene.project.dir());
  Git(scene.project.dir(), {"branch", "topic"});
  scene.project.write("Config/windows.cfg", "mqtt_password=secret\n");
  TSourceControlForm form(*scene.project.model);
  // Cleared after the first commit and the form's construction, so only Stage All and the switch
  // are compared.
  scene.output.ClearConsole();
  form.StageAll();
  // The branch is picked by its row in the combo, as a choice from the list arrives; git's own
  // 'Switched to branch' text ends in the break that puts the completion line below it.
  form.BranchChosen(form.branchCombo()->findText("topic"));
  EXPECT_EQ(Text(Console(scene.output)),
            "Left out of Stage All (they hold passwords): Config/windows.cfg\n"
            "Switching to branch \"topic\"...Switched to branch 'topic'\n"
            "Branch switch completed.");
}

}  // namespace console_lines_test
