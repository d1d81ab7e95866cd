// The Version Control window in the IDE as ZorvIDE lays it out by default
// (docked beside the Explorer, sharing its tab group) on the screen of
// screen_fit_screen.h: every command button of each of its views, the Remote
// Config view included, is shown whole within the screen, both status lists
// show their Status column, and the Remote Config prompt shows whole.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "ide/shell/core/form_names.h"
#include "ide/shell/core/git/git_manager.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/tool_ports.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/source_control_form.h"
#include "ide/shell/views/widget_utils.h"
#include "ide/support/file_bytes.h"
#include "ide/support/git_identity.h"
#include "ide/support/ide_main_window.h"
#include "screen_fit_checks.h"
#include "screen_fit_screen.h"

namespace source_control_fit_test {

void RunGit(const QString& folder, const QStringList& arguments) {
  QStringList output, errors;
  ASSERT_EQ(RunProcessCapture(QStringLiteral("git"), arguments, folder, output, errors), 0)
      << arguments.join(' ').toStdString() << ": " << errors.join('\n').toStdString();
}

// The IDE as ZorvIDE makes it, in its default layout, over a project under
// git with files staged, changed and new.
class GitWindowIde : public IdeMainWindow {
 public:
  GitWindowIde() {
    UseTestGitIdentity();
    showWindow();
    TProjectManager& project = newProject(QStringLiteral("Platformer"));
    const QString folder = projectFolder();
    const int32_t code = project.FindFolderByName(QStringLiteral("Code"))->Id;
    for (const char* name : {"Main.zrv", "Player.zrv", "Enemies.zrv", "Level.zrv"}) {
      const QString path = folder + QStringLiteral("/Code/") + QLatin1String(name);
      WriteFileMakingFolders(path, "var score = 0\n");
      const int32_t id = project.AddCodeNode(path, code)->Id;
      if (mainId_ < 0) mainId_ = id;
    }
    WriteFileMakingFolders(folder + QStringLiteral("/Code/Main.zrv"),
                           "// The game's main loop.\n"
                           "import Display\n\n"
                           "var score = 0\n"
                           "Display.open(320, 240)\n"
                           "while Display.update() {\n"
                           "  score = score + 1\n"
                           "}\n");
    project.SaveProject();
    TGitManager git(folder);
    EXPECT_TRUE(git.InitRepository());
    EXPECT_TRUE(git.CreateInitialCommit(QStringLiteral("First commit")));
    WriteFileMakingFolders(folder + QStringLiteral("/Code/Player.zrv"), "var lives = 3\n");
    WriteFileMakingFolders(folder + QStringLiteral("/Code/Collectables.zrv"), "var coins = 0\n");
    RunGit(folder, {QStringLiteral("add"), QStringLiteral("Code/Collectables.zrv")});
    WriteFileMakingFolders(folder + QStringLiteral("/Code/Enemies.zrv"), "var speed = 2\n");
    WriteFileMakingFolders(folder + QStringLiteral("/Code/Boss.zrv"), "var health = 100\n");
    openProject();
  }

  // The window as the ribbon's Git command shows it.
  TSourceControlForm* showGit() {
    auto* git = dynamic_cast<TSourceControlForm*>(window->ShowToolWindow(QLatin1String(FormNames::SourceControlForm)));
    settle();
    return git;
  }
  QString projectFolder() const { return root() + QStringLiteral("/Platformer"); }
  // Main.zrv in the code editor.
  void openMainFile() {
    auto* editor = context().show<DocumentEditorPort>(QLatin1String(FormNames::FormSourceCode));
    ASSERT_NE(editor, nullptr);
    editor->OpenDocument(mainId_);
    settle();
  }

 private:
  int32_t mainId_ = -1;
};

// The command buttons of each view, by the names the window gives them.
struct ViewButtons {
  const char* view;
  QStringList buttons;
};

// Every button of the view in front is shown whole; the view's own buttons
// are among them.
void ExpectButtonsWhole(const TSourceControlForm& git, const TMainIDEForm& window, const ViewButtons& view) {
  const QString when = QLatin1String(view.view) + QStringLiteral(" view on ") + ScreenText();
  auto* stack = git.findChild<QStackedWidget*>();
  ASSERT_NE(stack, nullptr);
  QStringList found;
  int whole = 0;
  for (QAbstractButton* button : stack->currentWidget()->findChildren<QAbstractButton*>()) {
    if (button->isHidden() || !button->isVisibleTo(stack->currentWidget())) continue;
    found << button->objectName();
    const QString why = NotWhole(*button, window);
    EXPECT_TRUE(why.isEmpty()) << when.toStdString() << ": \"" << button->objectName().toStdString() << "\" "
                               << why.toStdString();
    if (why.isEmpty()) whole++;
  }
  for (const QString& name : view.buttons) EXPECT_TRUE(found.contains(name)) << when.toStdString() << ": " << name.toStdString();
  EXPECT_EQ(whole, found.size()) << when.toStdString() << ": " << whole << " of " << found.size() << " buttons whole";
}

// The list's Status column lies within what the list shows, wide enough for
// its heading and its texts.
void ExpectStatusColumnShown(const QTreeWidget* list, const QString& name) {
  const QString when = name + QStringLiteral(" on ") + ScreenText();
  const QHeaderView* header = list->header();
  const QWidget* shown = header->viewport();
  const QRect section(header->sectionViewportPosition(1), 0, header->sectionSize(1), shown->height());
  EXPECT_TRUE(shown->rect().contains(section) && shown->visibleRegion().intersected(section) == QRegion(section))
      << when.toStdString() << ": the Status column at " << RectText(section).toStdString() << ", the header shows "
      << RegionText(shown->visibleRegion()).toStdString();
  EXPECT_GE(header->sectionSize(1), header->sectionSizeHint(1)) << when.toStdString();
  for (int row = 0; row < list->topLevelItemCount(); ++row) {
    const QString text = list->topLevelItem(row)->text(1);
    const QRect cell = list->visualRect(list->model()->index(row, 1));
    EXPECT_LT(list->fontMetrics().horizontalAdvance(text), cell.width())
        << when.toStdString() << ": \"" << text.toStdString() << "\" in " << RectText(cell).toStdString();
  }
}

TEST(SourceControlFit, EveryButtonOfEachViewShowsWhole) {
  GitWindowIde ide;
  TSourceControlForm* git = ide.showGit();
  ASSERT_NE(git, nullptr);
  // Docked beside the Explorer, in its tab group, and in front.
  QDockWidget* dock = ide.window->dockOf(QLatin1String(FormNames::SourceControlForm));
  QDockWidget* explorer = ide.window->dockOf(QLatin1String(FormNames::FormExplorer));
  ASSERT_TRUE(dock != nullptr && explorer != nullptr);
  EXPECT_EQ(ide.window->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
  EXPECT_TRUE(ide.window->tabifiedDockWidgets(dock).contains(explorer));
  ASSERT_EQ(git->currentView(), TSourceControlForm::View::Main);
  EXPECT_EQ(git->stagedList()->topLevelItemCount(), 1);
  EXPECT_GE(git->unstagedList()->topLevelItemCount(), 5);

  ExpectButtonsWhole(*git, *ide.window,
                     {"main", {"New Branch", "Fetch", "Pull", "Push", "History", "Refresh", "Remote Config", "Unstage",
                               "Stage", "Stage All", "Commit"}});
  ExpectStatusColumnShown(git->stagedList(), QStringLiteral("Staged"));
  ExpectStatusColumnShown(git->unstagedList(), QStringLiteral("Unstaged"));

  git->ShowRemoteConfig();
  ide.settle();
  ExpectButtonsWhole(*git, *ide.window, {"Remote Config", {"Connect and Push", "Cancel"}});
  auto* prompt = git->findChild<QLabel*>(QStringLiteral("RemotePrompt"));
  ASSERT_NE(prompt, nullptr);
  const QString why = NotWhole(*prompt, *ide.window);
  EXPECT_TRUE(why.isEmpty()) << "the Remote Config prompt on " << ScreenText().toStdString() << ": " << why.toStdString();
  EXPECT_GE(prompt->height(), prompt->heightForWidth(prompt->width())) << ScreenText().toStdString();
  const QString urlWhy = NotWhole(*git->remoteUrl(), *ide.window);
  EXPECT_TRUE(urlWhy.isEmpty()) << "the address box on " << ScreenText().toStdString() << ": " << urlWhy.toStdString();
  git->button(QStringLiteral("Cancel"))->click();
  ide.settle();
  EXPECT_EQ(git->currentView(), TSourceControlForm::View::Main);

  git->ShowHistoryView();
  ide.settle();
  ExpectButtonsWhole(*git, *ide.window, {"history", {"Back"}});
  git->ShowMainView();

  // A project without a repository: the init view.
  ASSERT_TRUE(QDir(ide.projectFolder() + QStringLiteral("/.git")).removeRecursively());
  git->CheckRepository();
  ide.settle();
  ASSERT_EQ(git->currentView(), TSourceControlForm::View::Init);
  ExpectButtonsWhole(*git, *ide.window, {"init", {"Initialize Repository"}});
}

// The main window with the Version Control window in front beside the
// Explorer (saved only when ZORV_SCREENSHOT_DIR is set, as
// source_control_WIDTHxHEIGHT.png).
TEST(SourceControlFit, Screenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  ApplyDarkTheme(*qApp);  // as ZorvIDE starts
  GitWindowIde ide;
  FillTheScreen(*ide.window);
  ide.openMainFile();
  TSourceControlForm* git = ide.showGit();
  ASSERT_NE(git, nullptr);
  git->commitMessage()->setPlainText(QStringLiteral("Collectables and lives"));
  ide.settle();
  ExpectButtonsWhole(*git, *ide.window,
                     {"main", {"New Branch", "Fetch", "Pull", "Push", "History", "Refresh", "Remote Config", "Unstage",
                               "Stage", "Stage All", "Commit"}});
  const QRect available = ide.window->screen()->availableGeometry();
  const QString name = QStringLiteral("source_control_%1x%2.png").arg(available.width()).arg(available.height());
  ASSERT_TRUE(SaveWidgetPicture(ide.window.get(), QDir(folder).filePath(name)));
}

}  // namespace source_control_fit_test
