// Closing the project, quitting the IDE and reloading the project after a
// branch switch ask every document editor and every tool window with unsaved
// state in turn, stop at the first Cancel or failed save, and then close
// without asking again.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDockWidget>
#include <QTemporaryDir>

#include "ide/shell/core/form_names.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/views/form_registry.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/output_window.h"
#include "ide/support/fake_tools.h"
#include "ide/support/sample_project.h"

namespace {

// The windows in the order the close flow asks them.
const char* const kAsked[] = {FormNames::FormSourceCode,    FormNames::FormImageEditorFinal,
                              FormNames::FormSpriteEditor,  FormNames::FormTilemapEditor,
                              FormNames::FormMusicEditor,   FormNames::FormESP32,
                              FormNames::frmZorvSim};

enum class Trigger { CloseProject, QuitIde, BranchSwitchReload };

class CloseFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    forms.registerForm(QLatin1String(FormNames::OutputWin), [](QWidget* parent) { return new TOutputWin(parent); });
    forms.registerForm(QLatin1String(FormNames::FormSourceCode), [](QWidget* parent) { return new FakeCodeEditor(parent); });
    for (const char* name : {FormNames::FormImageEditorFinal, FormNames::FormSpriteEditor,
                             FormNames::FormTilemapEditor, FormNames::FormMusicEditor}) {
      forms.registerForm(QLatin1String(name),
                         [name](QWidget* parent) { return new FakeDocumentEditor(QLatin1String(name), parent); });
    }
    forms.registerForm(QLatin1String(FormNames::FormESP32),
                       [](QWidget* parent) { return new FakeToolWindow(QStringLiteral("ESP32"), parent); });
    forms.registerForm(QLatin1String(FormNames::frmZorvSim), [](QWidget* parent) { return new FakeSimulator(parent); });
    projectFile = CopySampleProject(folder.path());
    MainWindowOptions options;
    options.configFolder = folder.filePath(QStringLiteral("config"));
    window = std::make_unique<TMainIDEForm>(forms, options);
    ASSERT_TRUE(window->OpenProject(projectFile));
    for (const char* name : kAsked) window->ShowToolWindow(QLatin1String(name));
    clearCalls();
  }

  FakeDocumentEditor* editor(const char* name) { return forms.findAs<FakeDocumentEditor>(QLatin1String(name)); }
  FakeCodeEditor* code() { return forms.findAs<FakeCodeEditor>(QLatin1String(FormNames::FormSourceCode)); }
  FakeUnsavedState* tool(const char* name) { return dynamic_cast<FakeUnsavedState*>(forms.find(QLatin1String(name))); }

  // The calls of the window of that form name, its port's and its state's.
  QStringList callsOf(const char* name) {
    if (QString(QLatin1String(name)) == QLatin1String(FormNames::FormSourceCode)) return code()->calls;
    if (FakeDocumentEditor* fake = editor(name)) return fake->calls;
    return tool(name)->stateCalls;
  }
  void clearCalls() {
    code()->calls.clear();
    for (const char* name : kAsked) {
      if (FakeDocumentEditor* fake = editor(name)) fake->calls.clear();
      if (FakeUnsavedState* fake = tool(name)) fake->stateCalls.clear();
    }
  }
  // Sets what the window of that form name answers when asked.
  void setAnswer(const char* name, CloseAnswer answer) {
    if (QString(QLatin1String(name)) == QLatin1String(FormNames::FormSourceCode)) {
      code()->unsaved = true;
      code()->answer = answer;
    } else if (FakeDocumentEditor* fake = editor(name)) {
      fake->unsaved = true;
      fake->answer = answer;
    } else {
      tool(name)->closeAnswer = answer == CloseAnswer::Yes || answer == CloseAnswer::No;
    }
  }
  // Runs the trigger; true when it went through (closed, quit or reloaded).
  bool run(Trigger trigger) {
    switch (trigger) {
      case Trigger::CloseProject:
        window->runCommand(QStringLiteral("Close"));  // the wizard that follows is not registered
        return !window->projectManager().HasProject();
      case Trigger::QuitIde:
        return window->close();
      case Trigger::BranchSwitchReload:
        prompter.answerYes();  // reload the entire project
        window->ReloadChangedFiles({QStringLiteral("Demo.zpr")});
        return callsOf(FormNames::FormMusicEditor).contains(QStringLiteral("close all"));
    }
    return false;
  }

  QTemporaryDir folder;
  QString projectFile;
  FormRegistry forms;
  ScriptedPrompter prompter;
  ScopedPrompter installed{&prompter};
  std::unique_ptr<TMainIDEForm> window;
};

struct Case {
  CloseAnswer answer;
  bool goesOn;   // the close goes through
  bool saves;    // the window was told to save
};

const Case kCases[] = {
    {CloseAnswer::Yes, true, true},
    {CloseAnswer::No, true, false},
    {CloseAnswer::Cancel, false, false},
    {CloseAnswer::SaveFails, false, true},
};

TEST_F(CloseFlowTest, EveryWindowIsAskedAndTheFirstRefusalStopsTheClose) {
  for (Trigger trigger : {Trigger::CloseProject, Trigger::QuitIde, Trigger::BranchSwitchReload}) {
    for (size_t refusing = 0; refusing < std::size(kAsked); ++refusing) {
      for (const Case& c : kCases) {
        const bool isTool = refusing >= 5;
        if (isTool && c.answer == CloseAnswer::SaveFails) continue;  // a tool answers go on or stop
        SetUp();
        const char* name = kAsked[refusing];
        setAnswer(name, c.answer);
        const std::string what = std::string(name) + " answers " + std::to_string(static_cast<int>(c.answer)) +
                                 " on trigger " + std::to_string(static_cast<int>(trigger));
        EXPECT_EQ(run(trigger), c.goesOn) << what;
        // Every window before it was asked; none after it when it refused.
        for (size_t i = 0; i < std::size(kAsked); ++i) {
          const bool asked = callsOf(kAsked[i]).contains(QStringLiteral("query close"));
          EXPECT_EQ(asked, i <= refusing || c.goesOn) << what << ": " << kAsked[i];
        }
        if (!isTool) {
          EXPECT_EQ(callsOf(name).contains(QStringLiteral("save all")), c.saves) << what;
          // Closing asks once: a document is closed only after every window agreed.
          EXPECT_EQ(callsOf(name).count(QStringLiteral("query close")), 1) << what;
          EXPECT_EQ(callsOf(name).contains(QStringLiteral("close all")), c.goesOn) << what;
        }
        if (trigger == Trigger::CloseProject || trigger == Trigger::BranchSwitchReload) {
          EXPECT_EQ(window->projectManager().HasProject(), !c.goesOn || trigger == Trigger::BranchSwitchReload) << what;
        }
        window.reset();
      }
    }
  }
}

TEST_F(CloseFlowTest, NothingUnsavedClosesWithoutAQuestion) {
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(prompter.prompts().empty());
  for (const char* name : kAsked) EXPECT_TRUE(callsOf(name).contains(QStringLiteral("query close"))) << name;
}

TEST_F(CloseFlowTest, ADocksCloseButtonClosesItsFormAndARefusalKeepsTheDock) {
  QDockWidget* dock = window->dockOf(QLatin1String(FormNames::FormSourceCode));
  ASSERT_NE(dock, nullptr);
  // A form that refuses its close keeps its dock open.
  struct Refusing : public QWidget {
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
  };
  auto* refusing = new Refusing;
  refusing->setObjectName(QStringLiteral("Refusing"));
  QWidget* before = dock->widget();
  dock->setWidget(refusing);
  EXPECT_FALSE(dock->close());
  EXPECT_FALSE(dock->isHidden());
  // A form that accepts goes, and its dock with it.
  dock->setWidget(before);
  EXPECT_TRUE(dock->close());
  EXPECT_TRUE(dock->isHidden());
  EXPECT_TRUE(before->isHidden());
  // Showing the window again shows the form too.
  window->ShowToolWindow(QLatin1String(FormNames::FormSourceCode));
  EXPECT_FALSE(dock->isHidden());
  EXPECT_FALSE(before->isHidden());
  delete refusing;
}

}  // namespace
