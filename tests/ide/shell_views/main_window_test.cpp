// The main window offscreen: the ribbon follows the enabling table, the dock
// layout survives a round trip (unknown names skipped), the console builds
// lines of several colours.
#include <gtest/gtest.h>

#include <QAction>
#include <QDirIterator>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <stdexcept>

#include "ide/shell/core/form_names.h"
#include "ide/shell/core/guarded_call.h"
#include "ide/shell/core/settings/layout_file.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/views/form_registry.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/output_window.h"
#include "ide/support/sample_project.h"

namespace {

// The fixture only registers factories. Each test builds its window through makeWindow, so a test
// can control when windows exist, including building two in turn.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    forms.registerForm(QLatin1String(FormNames::OutputWin), [](QWidget* parent) { return new TOutputWin(parent); });
    // Stand-ins for windows other libraries provide.
    for (const char* name : {FormNames::FormExplorer, FormNames::FormWatch, FormNames::FormErrorWindow}) {
      forms.registerForm(QLatin1String(name), [name](QWidget* parent) {
        auto* form = new QLabel(QLatin1String(name), parent);
        form->setWindowTitle(QLatin1String(name));
        return form;
      });
    }
  }

  std::unique_ptr<TMainIDEForm> makeWindow() {
    MainWindowOptions options;
    // Configuration goes inside the temporary folder, so layouts and settings never touch the
    // user's own.
    options.configFolder = config.filePath(QStringLiteral("config"));
    // Points at a folder that is never created.
    options.executableFolder = config.filePath(QStringLiteral("no-exe"));
    return std::make_unique<TMainIDEForm>(forms, options);
  }

  QTemporaryDir config;
  FormRegistry forms;
  ScriptedPrompter prompter;
  // Declared after the prompter, so the prompter is built before it is installed and destroyed
  // only after it is uninstalled.
  ScopedPrompter installed{&prompter};
};

TEST_F(MainWindowTest, RibbonFollowsTheEnablingTable) {
  auto window = makeWindow();
  struct Expectation {
    CommandState state;
    // Compile, Run, Stop, Debug, StepOver, StepInto, Continue, Watch
    bool enabled[8];
    // pressed look of Compile, Run, Debug after the state
    bool pressed[3];
  };
  // Run through the states in this order, so that "left as it was" shows:
  // Compile keeps its pressed look from compiling into running.
  auto steps = [](bool project) -> std::vector<Expectation> {
    // With a project, Idle enables Compile, Run and Debug; without one, only Watch remains
    // enabled. Compiling disables everything and presses Compile. The Running that follows keeps
    // Compile pressed, presses Run and enables Stop and Watch. Debugging releases Compile and Run
    // and enables the three stepping commands. The later Running keeps Compile released, and Idle
    // clears every pressed look.
    return {
        {CommandState::Idle, {project, project, false, project, false, false, false, true}, {false, false, false}},
        {CommandState::Compiling, {false, false, false, false, false, false, false, false}, {true, false, false}},
        {CommandState::Running, {false, false, true, false, false, false, false, true}, {true, true, false}},
        {CommandState::Debugging, {false, false, true, false, true, true, true, true}, {false, false, true}},
        {CommandState::Running, {false, false, true, false, false, false, false, true}, {false, true, false}},
        {CommandState::Idle, {project, project, false, project, false, false, false, true}, {false, false, false}},
    };
  };
  const char* commands[] = {"Compile", "Run", "Stop", "Debug", "StepOver", "StepInto", "Continue", "Watch"};
  // The sample is copied into the Demo folder under the temporary folder; its later removal
  // depends on that name.
  QString projectFile = CopySampleProject(config.path());
  // The window is made before the project opens, so the first pass checks the table with no
  // project at all.
  for (bool project : {false, true}) {
    if (project) {
      ASSERT_TRUE(window->OpenProject(projectFile));
    }
    EXPECT_EQ(window->IsProjectLoaded(), project);
    for (const Expectation& step : steps(project)) {
      window->UpdateCommandStates(step.state);
      for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(window->commandButton(QLatin1String(commands[i]))->isEnabled(), step.enabled[i])
            << commands[i] << " in state " << static_cast<int>(step.state) << " project " << project;
      }
      EXPECT_EQ(window->commandButton(QStringLiteral("Compile"))->isChecked(), step.pressed[0]);
      EXPECT_EQ(window->commandButton(QStringLiteral("Run"))->isChecked(), step.pressed[1]);
      EXPECT_EQ(window->commandButton(QStringLiteral("Debug"))->isChecked(), step.pressed[2]);
    }
  }
  // A project whose folder went away counts as not loaded.
  QDir(config.filePath(QStringLiteral("Demo"))).removeRecursively();
  // The state is set again so the buttons are re-evaluated after the folder is deleted.
  window->UpdateCommandStates(CommandState::Idle);
  EXPECT_FALSE(window->IsProjectLoaded());
  EXPECT_FALSE(window->commandButton(QStringLiteral("Compile"))->isEnabled());
}

TEST_F(MainWindowTest, ACommandThatThrowsEndsInAnErrorBoxAndTheWindowGoesOn) {
  auto window = makeWindow();
  int runs = 0;
  // The first click throws a std::exception and the second throws an int, so both kinds of failure
  // are covered.
  window->setCommandHandler(QStringLiteral("About"), [&runs] {
    if (++runs == 1) throw std::runtime_error("the about box failed");
    throw 42;  // not a std::exception
  });
  QToolButton* button = window->commandButton(QStringLiteral("About"));
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isEnabled());
  button->click();
  // The second click shows the handler is still dispatched after the first one threw.
  button->click();
  EXPECT_EQ(runs, 2);
  ASSERT_EQ(prompter.prompts().size(), 2u);
  for (const auto& prompt : prompter.prompts()) {
    EXPECT_EQ(prompt.messageKind, MessageKind::Error);
    EXPECT_EQ(prompt.caption, QStringLiteral("ZORV IDE"));
  }
  EXPECT_EQ(prompter.prompts()[0].text, QStringLiteral("the about box failed"));
  // A standard exception shows its what() text; anything else shows the fixed unknown-error text.
  EXPECT_EQ(prompter.prompts()[1].text, QLatin1String(kUnknownErrorText));
}

TEST_F(MainWindowTest, LayoutRoundTripSkipsUnknownDocks) {
  QString path = config.filePath(QStringLiteral("saved-layout.xml"));
  {
    auto window = makeWindow();
    window->ShowToolWindow(QLatin1String(FormNames::FormWatch));
    ASSERT_NE(window->dockOf(QLatin1String(FormNames::FormWatch)), nullptr);
    ASSERT_TRUE(window->SaveLayout(path));
  }
  // Name a window nobody registered, as a layout from another build might.
  LayoutFile layout;
  ASSERT_TRUE(ReadLayoutFile(path, &layout, nullptr));
  EXPECT_TRUE(layout.docks.contains(QStringLiteral("FormWatch")));
  // The unknown name is put first, so loading must carry on past it to reach the watch dock.
  layout.docks.insert(0, QStringLiteral("FormFromTheFuture"));
  ASSERT_TRUE(WriteLayoutFile(path, layout, nullptr));

  // Lets the second window start without the forms the first one made, which the next check
  // depends on.
  forms.forgetWindows();
  auto window = makeWindow();
  EXPECT_EQ(window->dockOf(QLatin1String(FormNames::FormWatch)), nullptr);
  // Loading still reports success even though the file names a dock that cannot be built.
  EXPECT_TRUE(window->LoadLayout(path));
  QDockWidget* watch = window->dockOf(QLatin1String(FormNames::FormWatch));
  ASSERT_NE(watch, nullptr);
  // The rebuilt dock takes the form name as its object name.
  EXPECT_EQ(watch->objectName(), QStringLiteral("FormWatch"));
  EXPECT_EQ(window->dockOf(QStringLiteral("FormFromTheFuture")), nullptr);
  // An unregistered name gives no form.
  EXPECT_EQ(window->CreateDockableForm(QStringLiteral("FormFromTheFuture")), nullptr);
  // A known form name that nobody registered is skipped too.
  EXPECT_EQ(window->CreateDockableForm(QLatin1String(FormNames::FormMusicEditor)), nullptr);
  EXPECT_NE(window->dockOf(QLatin1String(FormNames::OutputWin)), nullptr);
}

TEST_F(MainWindowTest, StartsWithTheConsoleHeaderAndTheDefaultDocks) {
  auto window = makeWindow();
  TOutputWin* output = window->outputWindow();
  ASSERT_NE(output, nullptr);
  QString text = output->console()->toPlainText();
  // The header starts with a rule of 69 dashes, followed by the title indented by 24 spaces.
  EXPECT_TRUE(text.startsWith(QString(69, QLatin1Char('-')) + QLatin1Char('\n') +
                              QStringLiteral("                        Output Console")));
  EXPECT_TRUE(text.contains(QStringLiteral("Available COM Ports:")));
  EXPECT_NE(window->dockOf(QLatin1String(FormNames::FormExplorer)), nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("ZORV IDE"));
}

TEST_F(MainWindowTest, TheExplorersDockCannotBeClosed) {
  auto window = makeWindow();
  QDockWidget* explorer = window->dockOf(QLatin1String(FormNames::FormExplorer));
  ASSERT_NE(explorer, nullptr);
  // The explorer dock loses its close button but stays movable. The output dock keeps its close
  // button as the contrast case.
  EXPECT_FALSE(explorer->features() & QDockWidget::DockWidgetClosable);
  EXPECT_FALSE(explorer->toggleViewAction()->isEnabled());  // nor hidden through the docks' menu
  EXPECT_TRUE(explorer->features() & QDockWidget::DockWidgetMovable);
  QDockWidget* output = window->dockOf(QLatin1String(FormNames::OutputWin));
  ASSERT_NE(output, nullptr);
  EXPECT_TRUE(output->features() & QDockWidget::DockWidgetClosable);
}

// After ClearConsole, a piece with the flag set and a following piece without it end up in the
// same block. Each piece keeps its own colour, read as 0xRRGGBB.
TEST_F(MainWindowTest, ConsoleLineInTwoColours) {
  auto window = makeWindow();
  TOutputWin* output = window->outputWindow();
  output->ClearConsole();
  int rows = output->messageList()->topLevelItemCount();
  LogOutput(QStringLiteral("[Error] "), 0xFF0000, true);
  LogOutput(QStringLiteral("file not found"), 0xFFFF00, false);
  QTextDocument* document = output->console()->document();
  QTextBlock line = document->lastBlock();
  EXPECT_EQ(line.text(), QStringLiteral("[Error] file not found"));
  std::vector<std::pair<QString, QColor>> runs;
  for (auto fragment = line.begin(); !fragment.atEnd(); ++fragment) {
    runs.emplace_back(fragment.fragment().text(), fragment.fragment().charFormat().foreground().color());
  }
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].first, QStringLiteral("[Error] "));
  EXPECT_EQ(runs[0].second, QColor(0xFF, 0x00, 0x00));
  EXPECT_EQ(runs[1].second, QColor(0xFF, 0xFF, 0x00));
  // The message list gains one row for each of the two calls.
  EXPECT_EQ(output->messageList()->topLevelItemCount(), rows + 2);
  // An empty piece with the flag adds an empty line.
  LogOutput(QString(), 0xFFFFFF, true);
  EXPECT_EQ(document->lastBlock().text(), QString());
  EXPECT_EQ(document->blockCount(), 2);
}

TEST_F(MainWindowTest, MessageListIconsByColour) {
  struct Case {
    LogColor colour;
    int icon;
  };
  // Only exact colours get an icon: yellow 1, red 2, white 3, blue 4 and 0xFFA500 5. Values one
  // step away, and black, fall back to 0.
  const Case cases[] = {{0xFFFF00, 1}, {0xFF0000, 2}, {0xFFFFFF, 3}, {0x0000FF, 4},
                        {0xFFA500, 5}, {0xFFA501, 0}, {0xFFA400, 0}, {0x000000, 0}};
  for (const Case& c : cases) EXPECT_EQ(TOutputWin::ColorToImageIndex(c.colour), c.icon) << std::hex << c.colour;
}

TEST_F(MainWindowTest, BannerSpellsTheNameInFiveLines) {
  auto window = makeWindow();
  TOutputWin* output = window->outputWindow();
  output->ClearConsole();
  int rows = output->messageList()->topLevelItemCount();
  output->PrintBanner();
  QStringList lines = output->console()->toPlainText().split(QLatin1Char('\n'));
  // After clearing, the console splits into seven pieces: a rule of 69 underscores, five lines
  // spelling the name, and a closing rule.
  ASSERT_EQ(lines.size(), 7);
  EXPECT_EQ(lines.first(), QString(69, QLatin1Char('_')));
  EXPECT_EQ(lines.last(), QString(69, QLatin1Char('_')));
  EXPECT_EQ(output->messageList()->topLevelItemCount(), rows);  // console only
}

}  // namespace
