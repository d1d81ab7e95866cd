// The to-do window offscreen over a fixture project: the first refresh shows
// TODO items only while the status line counts every tag, the filter buttons,
// files of one name in two folders, both item formats, and double clicks
// reaching the code editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "ide/shell/views/todo_window.h"
#include "ide/shell/views/widget_utils.h"
#include "ide/support/fake_tools.h"
#include "ide/support/qt_test_main.h"
#include "ide/support/temp_project.h"

ZORV_QT_TEST_MAIN(QApplication)

namespace {

struct TodoFixture {
  TempProject project;
  TProjectManager& model = *project.model;
  FakeCodeEditor editor;
  TProjectNode* main = nullptr;
  TProjectNode* playerUtil = nullptr;
  TProjectNode* enemyUtil = nullptr;
  std::unique_ptr<TFormTodoWindow> window;

  TodoFixture() {
    project.write("Code/main.zrv",
                  "var a = 1 // TODO: add enemies\n"
                  "// FIXME: crash on save\n"
                  "/* NOTE the map is 20 x 15 */\n"
                  "// TODO\n"
                  "println(a) // todo in lower case is no tag\n");
    main = model.AddCodeNode(project.path("Code/main.zrv"), 0);
    TProjectNode* player = model.AddFolderNode("player", 0);
    TProjectNode* enemy = model.AddFolderNode("enemy", 0);
    project.write("Code/player/util.zrv", "// TODO jump higher\n");
    project.write("Code/enemy/util.zrv", "\n\n  // HACK: fixed speed\n  // TODO(me) smarter path\n");
    playerUtil = model.AddCodeNode(project.path("Code/player/util.zrv"), player->Id);
    enemyUtil = model.AddCodeNode(project.path("Code/enemy/util.zrv"), enemy->Id);
    // Not a source file: never scanned.
    project.write("Code/notes.txt", "TODO write the manual\n");
    model.AddCodeNode(project.path("Code/notes.txt"), 0);
    window = std::make_unique<TFormTodoWindow>(&model, [this] { return &editor; });
    window->resize(520, 400);
    window->show();
  }

  // Each top-level item with its children's captions, one per line.
  std::string shown() const {
    QStringList lines;
    for (int i = 0; i < window->tree()->topLevelItemCount(); ++i) {
      QTreeWidgetItem* file = window->tree()->topLevelItem(i);
      lines << file->text(0);
      for (int j = 0; j < file->childCount(); ++j) lines << "  " + file->child(j)->text(0);
    }
    return Text(lines.join('\n'));
  }
  QString buttonStyle(int tag) const { return window->filterButton(tag)->styleSheet(); }
};

TEST(TodoWindow, FirstRefreshShowsTodosOnlyAndCountsEveryTag) {
  TodoFixture fixture;
  TFormTodoWindow& window = *fixture.window;
  EXPECT_EQ(window.tree()->topLevelItemCount(), 0);  // empty until the first refresh
  EXPECT_EQ(window.filterMask(), TodoTagBit(ttTodo));
  window.RefreshTodos();
  EXPECT_EQ(Text(window.statusLabel()->text()), "TODO: 4  |  FIXME: 1  |  HACK: 1  |  NOTE: 1  |  Total: 7");
  const QStringList expected = {"main.zrv",
                                "  [TODO] Line 1: add enemies",
                                "  [TODO] Line 4",
                                "util.zrv",
                                "  [TODO] Line 1: jump higher",
                                "util.zrv",
                                "  [TODO] Line 4: (me) smarter path"};
  EXPECT_EQ(fixture.shown(), Text(expected.join('\n')));
  // Files of one name keep their own nodes, told apart by their full paths.
  const auto fileData = [&](int row) { return *TFormTodoWindow::DataOf(window.tree()->topLevelItem(row)); };
  EXPECT_TRUE(fileData(1).IsFileNode);
  EXPECT_EQ(fileData(1).Todo.NodeId, fixture.playerUtil->Id);
  EXPECT_EQ(fileData(2).Todo.NodeId, fixture.enemyUtil->Id);
  EXPECT_NE(fileData(1).Todo.FileName, fileData(2).Todo.FileName);
  for (int row = 0; row < 3; ++row) EXPECT_TRUE(window.tree()->topLevelItem(row)->isExpanded());
}

TEST(TodoWindow, FilterButtonsRebuildTheTreeWithoutRescanning) {
  TodoFixture fixture;
  TFormTodoWindow& window = *fixture.window;
  window.RefreshTodos();
  const QString status = window.statusLabel()->text();
  EXPECT_TRUE(fixture.buttonStyle(ttTodo).contains("#859AC2"));
  EXPECT_TRUE(fixture.buttonStyle(ttFixme).contains("#45535F"));
  EXPECT_EQ(Text(window.filterButton(ttWarning)->toolTip()), "WARNING");

  QTest::mouseClick(window.filterButton(ttTodo), Qt::LeftButton);  // TODO off: nothing left
  EXPECT_EQ(window.tree()->topLevelItemCount(), 0);
  EXPECT_TRUE(fixture.buttonStyle(ttTodo).contains("#45535F"));
  EXPECT_EQ(window.statusLabel()->text(), status);

  // A file edited since the refresh does not change what toggling shows.
  fixture.project.write("Code/main.zrv", "// BUG new\n");
  QTest::mouseClick(window.filterButton(ttFixme), Qt::LeftButton);
  window.ToggleFilter(ttHack);
  window.ToggleFilter(ttNote);
  // The scanner's order: FIXME, HACK, NOTE (urgency), files by their first item.
  const QStringList expected = {"main.zrv", "  [FIXME] Line 2: crash on save", "  [NOTE] Line 3: the map is 20 x 15",
                                "util.zrv", "  [HACK] Line 3: fixed speed"};
  EXPECT_EQ(fixture.shown(), Text(expected.join('\n')));
  EXPECT_EQ(window.statusLabel()->text(), status);

  window.RefreshTodos();  // the refresh sees the edit; the filter stays
  EXPECT_EQ(Text(window.statusLabel()->text()), "TODO: 2  |  HACK: 1  |  BUG: 1  |  Total: 4");
  EXPECT_EQ(fixture.shown(), "util.zrv\n  [HACK] Line 3: fixed speed");
}

TEST(TodoWindow, DoubleClicksOpenTheFileAndGoToTheItem) {
  TodoFixture fixture;
  TFormTodoWindow& window = *fixture.window;
  window.RefreshTodos();
  QTreeWidgetItem* file = window.tree()->topLevelItem(2);  // enemy/util.zrv
  emit window.tree()->itemDoubleClicked(file, 0);
  EXPECT_EQ(fixture.editor.calls, QStringList({QStringLiteral("open %1").arg(fixture.enemyUtil->Id)}));
  fixture.editor.calls.clear();
  const TFormTodoWindow::TTodoNodeData item = *TFormTodoWindow::DataOf(file->child(0));
  emit window.tree()->itemDoubleClicked(file->child(0), 0);
  EXPECT_EQ(fixture.editor.calls, QStringList({QStringLiteral("open %1").arg(fixture.enemyUtil->Id),
                                               QStringLiteral("goto %1:%2").arg(item.Todo.Line).arg(item.Todo.Col)}));
  EXPECT_EQ(item.Todo.Line, 4);
  EXPECT_EQ(item.Todo.Col, 3);
  // No editor at hand: nothing happens.
  TFormTodoWindow alone(&fixture.model, [] { return static_cast<CodeEditorPort*>(nullptr); });
  alone.RefreshTodos();
  emit alone.tree()->itemDoubleClicked(alone.tree()->topLevelItem(0), 0);
}

TEST(TodoWindow, NoProjectGivesAnEmptyListAndTotalZero) {
  TFormTodoWindow window(nullptr, nullptr);
  window.RefreshTodos();
  EXPECT_EQ(Text(window.statusLabel()->text()), "Total: 0");
  EXPECT_EQ(window.tree()->topLevelItemCount(), 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the hourglass is gone
}

// With ZORV_SCREENSHOT_DIR set (scripts/screenshots/todo_window.sh), the
// window with the fixture project and three tags on.
TEST(TodoWindow, Screenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  ApplyDarkTheme(*qApp);
  TodoFixture fixture;
  fixture.window->resize(560, 360);
  fixture.window->RefreshTodos();
  fixture.window->ToggleFilter(ttFixme);
  fixture.window->ToggleFilter(ttHack);
  fixture.window->tree()->setCurrentItem(fixture.window->tree()->topLevelItem(0)->child(0));
  QApplication::processEvents();
  ASSERT_TRUE(SaveWidgetPicture(fixture.window.get(), QDir(folder).filePath("todo_window.png")));
}

}  // namespace
