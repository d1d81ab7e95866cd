// The main window's project commands offscreen, with stand-ins for the code
// editor, the simulator and the wizard: opening, closing, reloading changed
// files, showing where the debugger stopped, and a real project compiled and
// run from the ribbon.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QDockWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <functional>
#include <memory>

#include "ide/shell/core/debug/debug_manager.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/process_group.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/views/form_registry.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/output_window.h"
#include "ide/support/fake_tools.h"
#include "ide/support/fifo_watchdog.h"
#include "ide/support/qt_text.h"
#include "ide/support/sample_project.h"
#include "support/hostile_files.h"

namespace {

// Because window is declared last, it is destroyed first, while the FormRegistry, the temporary
// folder and the installed ScriptedPrompter it may still use are alive; members declared after it
// would be gone before its destructor runs.
class ProjectCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp registers every factory before building TMainIDEForm, since the window is constructed
    // with this registry and creates its forms from it.
    forms.registerForm(QLatin1String(FormNames::OutputWin), [](QWidget* parent) { return new TOutputWin(parent); });
    forms.registerForm(QLatin1String(FormNames::FormSourceCode), [](QWidget* parent) { return new FakeCodeEditor(parent); });
    forms.registerForm(QLatin1String(FormNames::frmZorvSim), [](QWidget* parent) { return new FakeSimulator(parent); });
    // The wizard factory keeps the pointer it creates in wizard, so a test can script results and
    // read what was shown; wizard stays null until the window first asks for this form.
    forms.registerForm(QLatin1String(FormNames::FormProjectWizard),
                       [this](QWidget* parent) {
                         wizard = new FakeWizard(parent);
                         return wizard;
                       },
                       FormPlacement::Window);
    // CopySampleProject copies the sample into the temporary folder and returns the path of its
    // project file, so tests may rewrite or delete files of this copy.
    projectFile = CopySampleProject(folder.path());
    MainWindowOptions options;
    // Settings go to a config folder inside the temporary folder, kept apart from the copied
    // project.
    options.configFolder = folder.filePath(QStringLiteral("config"));
    window = std::make_unique<TMainIDEForm>(forms, options);
  }

  // The editor is looked up anew on each call because the window creates it only when needed;
  // before that the lookup finds nothing, which is why the first test asserts it is non-null after
  // opening.
  FakeCodeEditor* editor() { return forms.findAs<FakeCodeEditor>(QLatin1String(FormNames::FormSourceCode)); }
  QString console() { return window->outputWindow()->console()->toPlainText(); }

  QTemporaryDir folder;
  QString projectFile;
  FormRegistry forms;
  // installed puts this ScriptedPrompter in place for the fixture's lifetime; answers queued with
  // answerText, answerYes or answerNo are taken in order by the window's questions, and prompts()
  // records each question asked.
  ScriptedPrompter prompter;
  ScopedPrompter installed{&prompter};
  FakeWizard* wizard = nullptr;
  std::unique_ptr<TMainIDEForm> window;
};

TEST_F(ProjectCommandsTest, OpenShowsTheMainFileAndCloseEmptiesEverything) {
  // The simulator is shown before opening so that the FakeSimulator already exists and its calls
  // record the whole open and close sequence.
  window->ShowToolWindow(QLatin1String(FormNames::frmZorvSim));
  auto* simulator = forms.findAs<FakeSimulator>(QLatin1String(FormNames::frmZorvSim));
  ASSERT_TRUE(window->OpenProject(projectFile));
  EXPECT_TRUE(window->IsProjectLoaded());
  EXPECT_EQ(window->projectManager().ProjectName, QStringLiteral("Demo"));
  ASSERT_NE(editor(), nullptr);
  // Node 5 is the main file Demo.zrv, as the stop-location test maps Code/Demo.zrv to 5, so
  // opening puts it in the editor.
  EXPECT_TRUE(editor()->calls.contains(QStringLiteral("open 5")));
  EXPECT_TRUE(simulator->calls.contains(QStringLiteral("load")));
  // The sample project has no Config/windows.cfg, so opening logs that defaults are used.
  EXPECT_TRUE(console().contains(QStringLiteral("Info: \"Config/windows.cfg\" file not found. Using default values.")));
  EXPECT_TRUE(window->commandButton(QStringLiteral("Compile"))->isEnabled());

  // Only the editor's calls are cleared; the simulator keeps its list so the check after closing
  // sees the calls of both the open and the close.
  editor()->calls.clear();
  window->CloseProject();
  EXPECT_FALSE(window->IsProjectLoaded());
  EXPECT_EQ(editor()->calls, QStringList{QStringLiteral("close all")});
  // Opening closed the (empty) current project first.
  EXPECT_EQ(simulator->calls, (QStringList{QStringLiteral("save"), QStringLiteral("clear"), QStringLiteral("load"),
                                           QStringLiteral("save"), QStringLiteral("clear")}));
  // With no project loaded the Compile button is disabled again.
  EXPECT_FALSE(window->commandButton(QStringLiteral("Compile"))->isEnabled());
}

TEST_F(ProjectCommandsTest, CancellingTheEditorsQuestionKeepsTheProjectOpen) {
  ASSERT_TRUE(window->OpenProject(projectFile));
  // With allowClose false the editor refuses its close question, so Close, New and Open each stop
  // there: three "query close" entries and the project stays loaded.
  editor()->allowClose = false;
  editor()->calls.clear();
  window->runCommand(QStringLiteral("Close"));
  window->runCommand(QStringLiteral("New"));
  prompter.answerText(projectFile);
  window->runCommand(QStringLiteral("Open"));
  EXPECT_TRUE(window->IsProjectLoaded());
  EXPECT_EQ(editor()->calls, (QStringList{QStringLiteral("query close"), QStringLiteral("query close"),
                                          QStringLiteral("query close")}));
  // close() returns false because the editor still refuses, so the main window stays open as well.
  EXPECT_FALSE(window->close()) << "the IDE stays open too";

  // Once the editor allows closing, Close goes through and "close all" reaches it.
  editor()->allowClose = true;
  window->runCommand(QStringLiteral("Close"));
  EXPECT_FALSE(window->IsProjectLoaded());
  EXPECT_TRUE(editor()->calls.contains(QStringLiteral("close all")));
}

TEST_F(ProjectCommandsTest, ABrokenProjectFileOpensNothing) {
  QString broken = folder.filePath(QStringLiteral("Broken/Broken.zpr"));
  QDir().mkpath(QFileInfo(broken).absolutePath());
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // An unterminated JSON array, so reading the project fails.
  file.write("{ \"nodes\" : [ ");
  file.close();
  // A good project is opened first; after the failed open nothing is loaded, so the old project is
  // closed even though the new one cannot be read.
  ASSERT_TRUE(window->OpenProject(projectFile));
  EXPECT_FALSE(window->OpenProject(broken));
  EXPECT_FALSE(window->IsProjectLoaded());
  ASSERT_FALSE(prompter.prompts().empty());
  // The last prompt is an error box rather than a question.
  EXPECT_EQ(prompter.prompts().back().messageKind, MessageKind::Error);
  // The file is left as it was.
  QFile reread(broken);
  ASSERT_TRUE(reread.open(QIODevice::ReadOnly));
  EXPECT_EQ(reread.readAll(), QByteArray("{ \"nodes\" : [ "));
}

// A hostile project file (nested far deeper than any stack allows, a FIFO, a
// link to /dev/zero) is refused with an error box; the IDE stays up and
// opens the next project.
TEST_F(ProjectCommandsTest, AHostileProjectFileShowsAnErrorAndTheIdeStaysUp) {
  const QString folderOfHostile = folder.filePath(QStringLiteral("Hostile"));
  QDir().mkpath(folderOfHostile);
  // make creates the hostile file at the given path, reason is text the error message must
  // contain, and fifo marks the case that needs a watchdog.
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;
    bool fifo;
  };
  const Case cases[] = {
      {"Deep.zpr", [](const std::string& path) { WriteDeeplyNestedJson(path); }, "JSON nested deeper than", false},
      {"Pipe.zpr", MakeFifo, "not a regular file", true},
      {"Zero.zpr", MakeLinkToDevZero, "not a regular file", false},
  };
  for (const Case& c : cases) {
    const QString hostile = folderOfHostile + QLatin1Char('/') + QLatin1String(c.name);
    c.make(hostile.toStdString());
    // Each round reopens the sample first, so a refused file must also leave no project loaded,
    // and prompter.clear() drops earlier prompts so exactly one error is counted.
    ASSERT_TRUE(window->OpenProject(projectFile));
    prompter.clear();
    {
      // A reader blocked on the FIFO is let go, so the test fails instead of hanging.
      std::unique_ptr<FifoWatchdog> watchdog;
      // Only the FIFO case gets a watchdog; for the others it stays null, which the check below
      // allows.
      if (c.fifo) watchdog = std::make_unique<FifoWatchdog>(hostile.toStdString());
      EXPECT_FALSE(window->OpenProject(hostile)) << c.name;
      // fired() being true means the watchdog had to release a reader blocked on the FIFO.
      EXPECT_FALSE(watchdog != nullptr && watchdog->fired()) << c.name << " blocked on the FIFO";
    }
    EXPECT_FALSE(window->IsProjectLoaded()) << c.name;
    ASSERT_EQ(prompter.prompts().size(), 1u) << c.name;
    EXPECT_EQ(prompter.prompts()[0].messageKind, MessageKind::Error) << c.name;
    // The error names the refused file's full path and, on the next line, the reason for refusing
    // it.
    EXPECT_TRUE(prompter.prompts()[0].text.contains(hostile)) << Text(prompter.prompts()[0].text);
    EXPECT_TRUE(prompter.prompts()[0].text.contains(QLatin1String(c.reason))) << Text(prompter.prompts()[0].text);
  }
  // After all three refusals the sample still opens, showing the window kept working.
  EXPECT_TRUE(window->OpenProject(projectFile));
  EXPECT_TRUE(window->IsProjectLoaded());
}

TEST_F(ProjectCommandsTest, OpenNewAndCloseCommands) {
  // This answer goes to Open's file question, whose caption is checked below.
  prompter.answerText(projectFile);
  window->runCommand(QStringLiteral("Open"));
  EXPECT_TRUE(window->IsProjectLoaded());
  ASSERT_EQ(prompter.prompts().size(), 1u);
  EXPECT_EQ(prompter.prompts()[0].caption, QStringLiteral("Open ZORV Project"));

  // Close: the project goes and the wizard comes; cancelled, the IDE stays
  // without a project.
  window->runCommand(QStringLiteral("Close"));
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(wizard->shown, QStringList{QStringLiteral("start")});
  EXPECT_FALSE(window->IsProjectLoaded());

  // New: the wizard on its new-project page; result 1 opens what it made.
  wizard->results = {1};
  wizard->actions = {[this] {
    window->projectManager().ProjectDir = QFileInfo(projectFile).absolutePath();
    window->projectManager().ProjectName = QStringLiteral("Demo");
  }};
  window->runCommand(QStringLiteral("New"));
  EXPECT_EQ(wizard->shown.last(), QStringLiteral("new"));
  EXPECT_TRUE(window->IsProjectLoaded());

  // Result 6 runs Open.
  wizard->results = {6};
  // Close shows the wizard again; its result 6 runs Open, which takes this queued path, so a
  // project is loaded once more.
  prompter.answerText(projectFile);
  window->runCommand(QStringLiteral("Close"));
  EXPECT_TRUE(window->IsProjectLoaded());
}

TEST_F(ProjectCommandsTest, ReloadChangedFilesAsksPerOpenFileAndStopsAtAProjectReload) {
  ASSERT_TRUE(window->OpenProject(projectFile));
  // Node 7 is util.zrv, opened so there is an open source file to ask about.
  editor()->OpenNodeById(7);
  editor()->calls.clear();
  prompter.answerYes();  // reload util.zrv
  prompter.answerNo();   // keep the project as it is
  // Paths are relative to the project folder; only the open source file and the project file raise
  // questions, and unknown.bmp raises none.
  window->ReloadChangedFiles({QStringLiteral("Code/lib/util.zrv"), QStringLiteral("Demo.zpr"),
                              QStringLiteral("Images/unknown.bmp")});
  ASSERT_EQ(prompter.prompts().size(), 2u);
  EXPECT_EQ(prompter.prompts()[0].caption, QStringLiteral("Reload Source File"));
  EXPECT_EQ(prompter.prompts()[0].text, QStringLiteral("File \"util.zrv\" has changed on disk. Do you want to reload it?"));
  EXPECT_EQ(prompter.prompts()[1].caption, QStringLiteral("The project file has been modified"));
  // Only the reload the user accepted reaches the editor; answering No to the project question
  // keeps the project as it was.
  EXPECT_EQ(editor()->calls, QStringList{QStringLiteral("reload 7")});

  // Accepting the project reload ends the pass: later entries are not asked.
  prompter.clear();
  editor()->OpenNodeById(7);
  prompter.answerYes();
  // The project file is first here; Yes to it ends the pass, so the backslash path to util.zrv is
  // never asked about.
  window->ReloadChangedFiles({QStringLiteral("Demo.zpr"), QStringLiteral("Code\\lib\\util.zrv")});
  EXPECT_EQ(prompter.prompts().size(), 1u);
  // After the project reload a project is still loaded.
  EXPECT_TRUE(window->IsProjectLoaded());
}

TEST_F(ProjectCommandsTest, AFileGoneInTheNewBranchClosesUnlessItHasUnsavedWork) {
  ASSERT_TRUE(window->OpenProject(projectFile));
  editor()->OpenNodeById(7);
  // The open file is deleted on disk, as when a branch switch removes it.
  ASSERT_TRUE(QFile::remove(QFileInfo(projectFile).absolutePath() + QStringLiteral("/Code/lib/util.zrv")));
  // The unsaved round runs first, so util.zrv is still open for the saved round to close.
  for (bool unsaved : {true, false}) {
    SCOPED_TRACE(unsaved);
    editor()->calls.clear();
    editor()->unsaved = unsaved;
    window->ReloadChangedFiles({QStringLiteral("Code/lib/util.zrv")});
    // A vanished file raises no question in either round.
    EXPECT_TRUE(prompter.prompts().empty());
    // With unsaved work the editor is left alone; otherwise node 7 is closed.
    EXPECT_EQ(editor()->calls, unsaved ? QStringList() : QStringList{QStringLiteral("close 7")});
    EXPECT_EQ(editor()->IsDocumentOpen(7), unsaved);
  }
}

TEST_F(ProjectCommandsTest, StopsAreShownInTheirProjectFile) {
  ASSERT_TRUE(window->OpenProject(projectFile));
  struct Case {
    const char* vmFile;
    int node;
  };
  // The debug file may name the main file by its name alone.
  for (Case c : {Case{"Code/Demo.zrv", 5}, Case{"Demo.zrv", 5}, Case{"lib/util.zrv", 7}, Case{"Code\\lib\\util.zrv", 7}}) {
    editor()->calls.clear();
    window->ShowStopLocation(QLatin1String(c.vmFile), 4);
    // For a project file the editor gets the execution marker on the node, a jump to the line and
    // a marks refresh.
    EXPECT_TRUE(editor()->calls.contains(QStringLiteral("execution %1:4").arg(c.node))) << c.vmFile;
    EXPECT_TRUE(editor()->calls.contains(QStringLiteral("goto 4"))) << c.vmFile;
    EXPECT_TRUE(editor()->calls.contains(QStringLiteral("marks"))) << c.vmFile;
  }
  editor()->calls.clear();
  // A file outside the project leaves the editor untouched; the stop is written to the console
  // instead.
  window->ShowStopLocation(QStringLiteral("elsewhere.zrv"), 9);
  EXPECT_TRUE(editor()->calls.isEmpty());
  EXPECT_TRUE(console().contains(QStringLiteral("[Stopped at elsewhere.zrv:9]")));
}

TEST_F(ProjectCommandsTest, ARealProjectCompiledAndRunFromTheRibbon) {
  ASSERT_TRUE(window->OpenProject(projectFile));
  // The build's settle delay is cut to 10 ms.
  window->buildCommands().setSettleDelayMs(10);
  // Run on a project not yet compiled builds first, so the console shows both the build message
  // and the program's exit.
  window->runCommand(QStringLiteral("Run"));
  // QTRY_VERIFY_WITH_TIMEOUT keeps the event loop running while it polls, up to 60 seconds.
  QTRY_VERIFY_WITH_TIMEOUT(console().contains(QStringLiteral("[ZORV program finished with exit code 0]")), 60000);
  EXPECT_TRUE(console().contains(QStringLiteral("[Build completed successfully in "))) << console().toStdString();
  EXPECT_TRUE(console().contains(QStringLiteral("Hello from the sample project")));
  EXPECT_TRUE(console().contains(QStringLiteral("The sum is 10")));
  EXPECT_EQ(window->commandState(), CommandState::Idle);

  // A program that runs until stopped.
  QFile main(window->projectManager().FindNodeById(5)->FullPath);
  ASSERT_TRUE(main.open(QIODevice::WriteOnly | QIODevice::Truncate));
  main.write("use Power\nvar n = 0\nwhile (true)\n  n = n + 1\n  println(\"tick \", n)\n  Power.sleep()\nend\n");
  main.close();
  // Compile is waited on until Idle so the following Run starts the program straight away.
  window->runCommand(QStringLiteral("Compile"));
  QTRY_COMPARE_WITH_TIMEOUT(window->commandState(), CommandState::Idle, 60000);
  window->runCommand(QStringLiteral("Run"));
  // Run returns with the state already Running, before the program has printed anything.
  EXPECT_EQ(window->commandState(), CommandState::Running);
  EXPECT_TRUE(window->commandButton(QStringLiteral("Stop"))->isEnabled());
  // "tick 2" shows the loop has gone round at least twice.
  QTRY_VERIFY_WITH_TIMEOUT(console().contains(QStringLiteral("tick 2")), 30000);
  // The run's process group is kept before stopping, so the end of every member can be checked
  // afterwards.
  qint64 group = window->buildCommands().RunProcessId();
  // Closing while it runs asks first; No keeps everything.
  prompter.answerNo();
  EXPECT_FALSE(window->close());
  EXPECT_EQ(prompter.prompts().back().caption, QStringLiteral("Program running"));
  // Stopping is seen at once: the state is Idle and the stop message is logged right after the
  // click.
  window->commandButton(QStringLiteral("Stop"))->click();
  EXPECT_EQ(window->commandState(), CommandState::Idle);
  EXPECT_TRUE(console().contains(QStringLiteral("[ZORV program stopped]")));
  // Members of the process group may take a moment to exit, so the count is polled until it
  // reaches 0.
  QTRY_COMPARE_WITH_TIMEOUT(LiveProcessGroupMembers(group), 0, 30000);
}

TEST_F(ProjectCommandsTest, BreakpointsGoToTheVmAsProjectPaths) {
  ASSERT_TRUE(window->OpenProject(projectFile));
  TDebugManager& debugger = window->debugManager();
  // BreakpointPath is a callable the window sets on the debugger; it is asserted set before it is
  // called.
  ASSERT_TRUE(debugger.BreakpointPath);
  QString full = window->projectManager().FindNodeById(7)->FullPath;
  // A full path inside the project becomes project-relative with forward slashes, a backslash path
  // is only converted to forward slashes, and a path outside the project passes through unchanged.
  EXPECT_EQ(debugger.BreakpointPath(full), QStringLiteral("Code/lib/util.zrv"));
  EXPECT_EQ(debugger.BreakpointPath(QStringLiteral("Code\\Demo.zrv")), QStringLiteral("Code/Demo.zrv"));
  EXPECT_EQ(debugger.BreakpointPath(QStringLiteral("/elsewhere/x.zrv")), QStringLiteral("/elsewhere/x.zrv"));
}

}  // namespace
