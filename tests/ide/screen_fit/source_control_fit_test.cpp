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
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "ide/app/forms.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/git/git_manager.h"
#include "ide/shell/core/ide_context.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/tool_ports.h"
#include "ide/shell/views/form_registry.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/source_control_form.h"
#include "ide/shell/views/widget_utils.h"
#include "ide/support/git_identity.h"
#include "screen_fit_screen.h"

namespace source_control_fit_test {

QString Rect(const QRect& rect) {
  return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QString Region(const QRegion& region) {
  QStringList parts;
  for (const QRect& rect : region) parts << Rect(rect);
  return parts.isEmpty() ? QStringLiteral("nothing") : parts.join(QStringLiteral(" + "));
}

QString Screen() {
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  return QStringLiteral("%1x%2").arg(available.width()).arg(available.height());
}

void Settle() {
  for (int round = 0; round < 10; ++round) {
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
  }
}

void Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes);
}

void RunGit(const QString& folder, const QStringList& arguments) {
  QStringList output, errors;
  ASSERT_EQ(RunProcessCapture(QStringLiteral("git"), arguments, folder, output, errors), 0)
      << arguments.join(' ').toStdString() << ": " << errors.join('\n').toStdString();
}

// The IDE as ZorvIDE makes it, in its default layout, over a project under
// git with files staged, changed and new.
class GitWindowIde {
 public:
  GitWindowIde() {
    UseTestGitIdentity();
    QDir(dir_.path()).mkpath(QStringLiteral("config"));
    QDir(dir_.path()).mkpath(QStringLiteral("exe"));
    context_ = std::make_unique<IdeContext>(dir_.filePath(QStringLiteral("config")), dir_.filePath(QStringLiteral("exe")));
    RegisterIdeForms(forms_);
    window = std::make_unique<TMainIDEForm>(*context_, forms_);
    window->show();
    Settle();
    TProjectManager& project = context_->projectManager();
    const QString folder = dir_.filePath(QStringLiteral("Platformer"));
    QDir().mkpath(folder);
    project.ClearProject();
    project.ProjectDir = folder;
    project.ProjectName = QStringLiteral("Platformer");
    project.EnsureBaseFolders();
    const int32_t code = project.FindFolderByName(QStringLiteral("Code"))->Id;
    for (const char* name : {"Main.zrv", "Player.zrv", "Enemies.zrv", "Level.zrv"}) {
      const QString path = folder + QStringLiteral("/Code/") + QLatin1String(name);
      Write(path, "var score = 0\n");
      const int32_t id = project.AddCodeNode(path, code)->Id;
      if (mainId_ < 0) mainId_ = id;
    }
    Write(folder + QStringLiteral("/Code/Main.zrv"),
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
    Write(folder + QStringLiteral("/Code/Player.zrv"), "var lives = 3\n");
    Write(folder + QStringLiteral("/Code/Collectables.zrv"), "var coins = 0\n");
    RunGit(folder, {QStringLiteral("add"), QStringLiteral("Code/Collectables.zrv")});
    Write(folder + QStringLiteral("/Code/Enemies.zrv"), "var speed = 2\n");
    Write(folder + QStringLiteral("/Code/Boss.zrv"), "var health = 100\n");
    const QString file = project.ProjectFilePath();  // opening clears the model's own
    EXPECT_TRUE(window->OpenProject(file));
    Settle();
  }
  ~GitWindowIde() {
    window.reset();
    forms_.forgetWindows();
  }

  // The window as the ribbon's Git command shows it.
  TSourceControlForm* showGit() {
    auto* git = dynamic_cast<TSourceControlForm*>(window->ShowToolWindow(QLatin1String(FormNames::SourceControlForm)));
    Settle();
    return git;
  }
  QString projectFolder() const { return dir_.filePath(QStringLiteral("Platformer")); }
  // Main.zrv in the code editor.
  void openMainFile() {
    auto* editor = context_->show<DocumentEditorPort>(QLatin1String(FormNames::FormSourceCode));
    ASSERT_NE(editor, nullptr);
    editor->OpenDocument(mainId_);
    Settle();
  }

  std::unique_ptr<TMainIDEForm> window;

 private:
  QTemporaryDir dir_;
  ScriptedPrompter prompter_;
  ScopedPrompter installed_{&prompter_};
  std::unique_ptr<IdeContext> context_;
  FormRegistry forms_;
  int32_t mainId_ = -1;
};

// Why the widget is not shown whole (empty when it is): hidden, outside the
// window or the screen's available area, or cut by a scroll area, its dock,
// the window or a neighbour.
QString NotWhole(const QWidget* widget, const TMainIDEForm& window) {
  if (!widget->isVisible()) return QStringLiteral("hidden");
  const QRect inWindow(widget->mapTo(&window, QPoint(0, 0)), widget->size());
  if (!window.rect().contains(inWindow)) return QStringLiteral("at %1 in the window's %2").arg(Rect(inWindow), Rect(window.rect()));
  const QRect onScreen(widget->mapToGlobal(QPoint(0, 0)), widget->size());
  const QRect available = window.screen()->availableGeometry();
  if (!available.contains(onScreen)) return QStringLiteral("at %1 on the screen's %2").arg(Rect(onScreen), Rect(available));
  if (widget->visibleRegion() != QRegion(widget->rect())) {
    return QStringLiteral("shows %1 of %2").arg(Region(widget->visibleRegion()), Rect(widget->rect()));
  }
  return QString();
}

// The command buttons of each view, by the names the window gives them.
struct ViewButtons {
  const char* view;
  QStringList buttons;
};

// Every button of the view in front is shown whole; the view's own buttons
// are among them.
void ExpectButtonsWhole(const TSourceControlForm& git, const TMainIDEForm& window, const ViewButtons& view) {
  const QString when = QLatin1String(view.view) + QStringLiteral(" view on ") + Screen();
  auto* stack = git.findChild<QStackedWidget*>();
  ASSERT_NE(stack, nullptr);
  QStringList found;
  int whole = 0;
  for (QAbstractButton* button : stack->currentWidget()->findChildren<QAbstractButton*>()) {
    if (button->isHidden() || !button->isVisibleTo(stack->currentWidget())) continue;
    found << button->objectName();
    const QString why = NotWhole(button, window);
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
  const QString when = name + QStringLiteral(" on ") + Screen();
  const QHeaderView* header = list->header();
  const QWidget* shown = header->viewport();
  const QRect section(header->sectionViewportPosition(1), 0, header->sectionSize(1), shown->height());
  EXPECT_TRUE(shown->rect().contains(section) && shown->visibleRegion().intersected(section) == QRegion(section))
      << when.toStdString() << ": the Status column at " << Rect(section).toStdString() << ", the header shows "
      << Region(shown->visibleRegion()).toStdString();
  EXPECT_GE(header->sectionSize(1), header->sectionSizeHint(1)) << when.toStdString();
  for (int row = 0; row < list->topLevelItemCount(); ++row) {
    const QString text = list->topLevelItem(row)->text(1);
    const QRect cell = list->visualRect(list->model()->index(row, 1));
    EXPECT_LT(list->fontMetrics().horizontalAdvance(text), cell.width())
        << when.toStdString() << ": \"" << text.toStdString() << "\" in " << Rect(cell).toStdString();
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
  Settle();
  ExpectButtonsWhole(*git, *ide.window, {"Remote Config", {"Connect and Push", "Cancel"}});
  auto* prompt = git->findChild<QLabel*>(QStringLiteral("RemotePrompt"));
  ASSERT_NE(prompt, nullptr);
  const QString why = NotWhole(prompt, *ide.window);
  EXPECT_TRUE(why.isEmpty()) << "the Remote Config prompt on " << Screen().toStdString() << ": " << why.toStdString();
  EXPECT_GE(prompt->height(), prompt->heightForWidth(prompt->width())) << Screen().toStdString();
  const QString urlWhy = NotWhole(git->remoteUrl(), *ide.window);
  EXPECT_TRUE(urlWhy.isEmpty()) << "the address box on " << Screen().toStdString() << ": " << urlWhy.toStdString();
  git->button(QStringLiteral("Cancel"))->click();
  Settle();
  EXPECT_EQ(git->currentView(), TSourceControlForm::View::Main);

  git->ShowHistoryView();
  Settle();
  ExpectButtonsWhole(*git, *ide.window, {"history", {"Back"}});
  git->ShowMainView();

  // A project without a repository: the init view.
  ASSERT_TRUE(QDir(ide.projectFolder() + QStringLiteral("/.git")).removeRecursively());
  git->CheckRepository();
  Settle();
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
  const QRect available = ide.window->screen()->availableGeometry();
  const QRect frame = ide.window->frameGeometry();
  const QRect inner = ide.window->geometry();
  ide.window->setGeometry(available.marginsRemoved(QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                                                            frame.right() - inner.right(), frame.bottom() - inner.bottom())));
  ide.openMainFile();
  TSourceControlForm* git = ide.showGit();
  ASSERT_NE(git, nullptr);
  git->commitMessage()->setPlainText(QStringLiteral("Collectables and lives"));
  Settle();
  ExpectButtonsWhole(*git, *ide.window,
                     {"main", {"New Branch", "Fetch", "Pull", "Push", "History", "Refresh", "Remote Config", "Unstage",
                               "Stage", "Stage All", "Commit"}});
  const QString name = QStringLiteral("source_control_%1x%2.png").arg(available.width()).arg(available.height());
  ASSERT_TRUE(SaveWidgetPicture(ide.window.get(), QDir(folder).filePath(name)));
}

}  // namespace source_control_fit_test
