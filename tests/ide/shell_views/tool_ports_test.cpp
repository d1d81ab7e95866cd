// The main window and the windows other parts provide, through their ports:
// what opening, saving and closing a project tell each of them, start-up
// with the wizard, and the ribbon commands that reach them.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>

#include "ide/shell/core/debug/debug_manager.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/views/form_registry.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/output_window.h"
#include "ide/shell/views/watch_window.h"
#include "ide/support/fake_tools.h"
#include "ide/support/sample_project.h"

namespace {

// The fixture registers four document editors and five tool windows by name, each factory
// capturing its name so one fake class serves all; the watch window is the real TFormWatch.
class ToolPortsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    projectFile = CopySampleProject(folder.path());
    forms.registerForm(QLatin1String(FormNames::OutputWin), [](QWidget* parent) { return new TOutputWin(parent); });
    for (const char* name : {FormNames::FormImageEditorFinal, FormNames::FormSpriteEditor,
                             FormNames::FormTilemapEditor, FormNames::FormMusicEditor}) {
      forms.registerForm(QLatin1String(name),
                         [name](QWidget* parent) { return new FakeDocumentEditor(QLatin1String(name), parent); });
    }
    for (const char* name : {FormNames::FormExplorer, FormNames::FormESP32, FormNames::FormErrorWindow,
                             FormNames::SourceControlForm, FormNames::FormTodoWindow}) {
      forms.registerForm(QLatin1String(name), [name](QWidget* parent) { return new FakeToolWindow(QLatin1String(name), parent); });
    }
    forms.registerForm(QLatin1String(FormNames::FormWatch), [](QWidget* parent) { return new TFormWatch(parent); });
    forms.registerForm(QLatin1String(FormNames::FormProjectWizard),
                       [this](QWidget* parent) {
                         wizard = new FakeWizard(parent);
                         return wizard;
                       },
                       FormPlacement::Window);
    MainWindowOptions options;
    options.configFolder = folder.filePath(QStringLiteral("config"));
    window = std::make_unique<TMainIDEForm>(forms, options);
    // QuitApplication is replaced by a counter, so tests see quit requests without ending the
    // process.
    window->QuitApplication = [this] { ++quits; };
  }

  // tool() shows the window first, because the registry finds only forms the window has already
  // created.
  FakeToolWindow* tool(const char* name) {
    window->ShowToolWindow(QLatin1String(name));
    return forms.findAs<FakeToolWindow>(QLatin1String(name));
  }
  FakeDocumentEditor* editor(const char* name) {
    window->ShowToolWindow(QLatin1String(name));
    return forms.findAs<FakeDocumentEditor>(QLatin1String(name));
  }
  QString console() { return window->outputWindow()->console()->toPlainText(); }

  QTemporaryDir folder;
  QString projectFile;
  FormRegistry forms;
  ScriptedPrompter prompter;
  ScopedPrompter installed{&prompter};
  FakeWizard* wizard = nullptr;
  int quits = 0;
  std::unique_ptr<TMainIDEForm> window;
};

TEST_F(ToolPortsTest, TheExplorerIsSetUpAtStartAndFollowsTheProject) {
  // The explorer exists right after construction without being shown, and its first call is the
  // tree setup.
  FakeToolWindow* explorer = forms.findAs<FakeToolWindow>(QLatin1String(FormNames::FormExplorer));
  ASSERT_NE(explorer, nullptr);
  EXPECT_EQ(explorer->calls.first(), QStringLiteral("setup tree"));
  FakeToolWindow* esp32 = tool(FormNames::FormESP32);
  FakeToolWindow* git = tool(FormNames::SourceControlForm);
  explorer->calls.clear();
  ASSERT_TRUE(window->OpenProject(projectFile));
  // Opening refreshes the explorer's tree twice.
  EXPECT_EQ(explorer->calls, (QStringList{QStringLiteral("refresh tree"), QStringLiteral("refresh tree")}));
  EXPECT_TRUE(esp32->calls.contains(QStringLiteral("load devices")));
  EXPECT_TRUE(git->calls.contains(QStringLiteral("project changed")));
  EXPECT_TRUE(console().contains(QStringLiteral("[Source Control] Project context updated.")));
  // The explorer's main-file choice and output name are what the build uses.
  explorer->mainFileId = 7;
  EXPECT_EQ(window->MainFileId(), 7);
  EXPECT_EQ(window->NodeFullPath(7), window->projectManager().FindNodeById(7)->FullPath);
  // SetOutputName is stored in the explorer, and OutputName reads it back from there.
  window->SetOutputName(QStringLiteral("util.zxr"));
  EXPECT_EQ(explorer->outputName, QStringLiteral("util.zxr"));
  EXPECT_EQ(window->OutputName(), QStringLiteral("util.zxr"));
}

TEST_F(ToolPortsTest, SaveAndCloseReachEveryEditor) {
  ASSERT_TRUE(window->OpenProject(projectFile));
  FakeDocumentEditor* images = editor(FormNames::FormImageEditorFinal);
  FakeDocumentEditor* sprites = editor(FormNames::FormSpriteEditor);
  FakeDocumentEditor* maps = editor(FormNames::FormTilemapEditor);
  FakeDocumentEditor* music = editor(FormNames::FormMusicEditor);
  FakeToolWindow* errors = tool(FormNames::FormErrorWindow);
  // The description is changed so the saved file shows that Save wrote the project.
  window->projectManager().Description = QStringLiteral("saved by the test");
  window->runCommand(QStringLiteral("Save"));
  EXPECT_EQ(images->calls, QStringList{QStringLiteral("save all")});
  EXPECT_EQ(sprites->calls, QStringList{QStringLiteral("save all")});
  EXPECT_EQ(maps->calls, QStringList{QStringLiteral("save all")});
  QFile saved(projectFile);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.readAll().contains("saved by the test"));

  // Calls are cleared so the Close checks see only what Close does.
  for (FakeDocumentEditor* fake : {images, sprites, maps, music}) fake->calls.clear();
  errors->calls.clear();
  // The Close command asks every editor first, then closes without asking again.
  window->runCommand(QStringLiteral("Close"));
  for (FakeDocumentEditor* fake : {images, sprites, maps, music}) {
    EXPECT_EQ(fake->calls, (QStringList{QStringLiteral("query close"), QStringLiteral("close all")}));
  }
  // Closing also refreshes the error window.
  EXPECT_EQ(errors->calls, QStringList{QStringLiteral("refresh errors")});
}

TEST_F(ToolPortsTest, RibbonCommandsReachTheirWindows) {
  // TaskList refreshes the task window's entries.
  window->runCommand(QStringLiteral("TaskList"));
  EXPECT_TRUE(forms.findAs<FakeToolWindow>(QLatin1String(FormNames::FormTodoWindow))->calls.contains(QStringLiteral("refresh todos")));
  window->runCommand(QStringLiteral("Watch"));
  auto* watch = forms.findAs<TFormWatch>(QLatin1String(FormNames::FormWatch));
  ASSERT_NE(watch, nullptr);
  // The watch window's tree manager is bound to the window's own debug manager.
  EXPECT_EQ(watch->treeManager().debugManager(), &window->debugManager());
  // The ESP32 target deploys through the ESP32 tools.
  ASSERT_TRUE(window->OpenProject(projectFile));
  // Target 1 is the ESP32 target, per the comment above.
  window->setTargetPlatform(1);
  window->runCommand(QStringLiteral("Run"));
  EXPECT_TRUE(forms.findAs<FakeToolWindow>(QLatin1String(FormNames::FormESP32))->calls.contains(QStringLiteral("deploy")));
  // After the deploy no command is left running, so the state is Idle.
  EXPECT_EQ(window->commandState(), CommandState::Idle);
}

TEST_F(ToolPortsTest, StartUpAsksTheWizardAndQuitsWhenItIsCancelled) {
  int updateChecks = 0;
  // The start-up update check is replaced by a counter.
  window->setCommandHandler(QStringLiteral("UpdatesOnStart"), [&updateChecks] { ++updateChecks; });
  // With no project and nothing scripted for the wizard, FormShow takes the wizard as cancelled
  // and asks to quit once.
  window->FormShow();
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(updateChecks, 1);  // the check runs even when the application ends

  // Load Project (6) with a file chosen opens it; the IDE goes on.
  wizard->results = {6};
  prompter.answerText(projectFile);
  // Now the wizard returns 6 and Open takes the queued path, so a project loads and no further
  // quit is asked.
  window->FormShow();
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(window->IsProjectLoaded());

  // With a project open the wizard is not shown; with the switch off no check runs.
  window->projectManager().CheckForUpdates = false;
  int shown = wizard->shown.size();
  window->FormShow();
  EXPECT_EQ(wizard->shown.size(), shown);
  EXPECT_EQ(updateChecks, 2);
}

TEST_F(ToolPortsTest, ButtonsOfWindowsNotInThisBuildAreDisabledAndSaySo) {
  // command names the ribbon button, available is its expected enabled state, and tooltip is the
  // text expected, empty for available windows.
  struct Expectation {
    const char* command;
    bool available;
    const char* tooltip;
  };
  // Registered here: the editors, the explorer, ESP32, errors, git, tasks;
  // not: the code editor, the I2C driver library, the simulator, Windows settings.
  const Expectation expectations[] = {
      {"Images", true, ""},
      {"Music", true, ""},
      {"ESP32Cfg", true, ""},
      {"TaskList", true, ""},
      {"Code", false, "The Code window is not in this build."},
      {"I2C", false, "The I2C Controller window is not in this build."},
      {"GPIOSim", false, "The GPIO Sim window is not in this build."},
      {"WindowsCfg", false, "The Windows window is not in this build."},
  };
  // Every listed command has a button, whether its window is registered or not.
  for (const Expectation& e : expectations) {
    QToolButton* button = window->commandButton(QLatin1String(e.command));
    ASSERT_NE(button, nullptr) << e.command;
    EXPECT_EQ(button->isEnabled(), e.available) << e.command;
    EXPECT_EQ(button->toolTip(), QLatin1String(e.tooltip)) << e.command;
  }
  // The command states leave them as they are.
  window->UpdateCommandStates(CommandState::Idle);
  EXPECT_FALSE(window->commandButton(QStringLiteral("GPIOSim"))->isEnabled());
}

}  // namespace
