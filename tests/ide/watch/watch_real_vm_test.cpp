// Watches against the real VM, paused at a breakpoint: a list of 25 items
// paged by ten, a nested object expanded two levels down, a cycle.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTreeView>

#include "ide/run/run_support.h"
#include "ide/shell/core/debug/debug_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/build/windows_vm_config.h"
#include "ide/shell/views/watch_window.h"
#include "ide/shell/views/widget_utils.h"

namespace {

// The fake main window of the run tests, with its watch replies going to a
// real watch window while the test sets one.
class WatchingHost : public FakeBuildHost {
 public:
  explicit WatchingHost(ConsoleRecorder& console) : FakeBuildHost(console) {}
  void RefreshWatches() override {
    if (watch != nullptr) watch->RefreshWatches();
  }
  void WatchVariableReply(const QString& data) override {
    if (watch != nullptr) watch->HandleVariableReply(data);
  }
  void WatchPageReply(const QString& data) override {
    if (watch != nullptr) watch->HandlePageReply(data);
  }
  void WatchErrorReply(const QString& data) override {
    if (watch != nullptr) watch->HandleErrorReply(data);
  }

  TFormWatch* watch = nullptr;
};

class WatchRealVmTest : public BuildRunFixture<WatchingHost> {
 protected:
  void SetUp() override {
    useRealTools();
    host.watch = &watch;
    watch.SetDebugManager(&debugger);
    debugger.Comm.setConnectAttempts(kPatientConnectAttempts);
    WriteTextFile(host.mainFile,
                  "class Node\n"
                  "  def init(name)\n"
                  "    this.name = name\n"
                  "    this.self = this\n"
                  "    this.inner = nil\n"
                  "  end\n"
                  "end\n"
                  "var items = []\n"
                  "for (var i = 0; i < 25; i++)\n"
                  "  items.append(i * 10)\n"
                  "end\n"
                  "var outer = Node(\"outer\")\n"
                  "outer.inner = Node(\"inner\")\n"
                  "var index = 3\n"
                  "println(\"ready\")\n"
                  "println(\"done\")\n");
    debugger.AddBreakpoint(QStringLiteral("Code/main.zrv"), 15);
  }

  TWatchTreeManager& tree() { return watch.treeManager(); }
  QString cell(const QModelIndex& index, int column) { return tree().data(tree().index(index.row(), column, index.parent())).toString(); }
  QModelIndex lastChild(const QModelIndex& parent) { return tree().index(tree().rowCount(parent) - 1, 0, parent); }
  // The child row whose Name column reads name.
  QModelIndex childNamed(const QModelIndex& parent, const QString& name) {
    for (int row = 0; row < tree().rowCount(parent); ++row) {
      QModelIndex child = tree().index(row, 0, parent);
      if (cell(child, 0) == name) return child;
    }
    return QModelIndex();
  }

  // The watch window goes before the rig does: nothing reaches it after the test.
  void TearDown() override { host.watch = nullptr; }

  TFormWatch watch;
};

TEST_F(WatchRealVmTest, PagedListNestedObjectAndCycle) {
  watch.AddWatchExpression(QStringLiteral("items"));
  watch.AddWatchExpression(QStringLiteral("outer"));
  watch.AddWatchExpression(QStringLiteral("items[index]"));
  controller.Debug();
  QTRY_VERIFY_WITH_TIMEOUT(host.stops.size() == 1, 60000);
  ASSERT_EQ(host.stops[0], QStringLiteral("Code/main.zrv:15")) << console.all().toStdString();

  // The stop refreshed every watch.
  QModelIndex items = tree().index(0, 0);
  QModelIndex outer = tree().index(1, 0);
  QModelIndex indexed = tree().index(2, 0);
  QTRY_COMPARE_WITH_TIMEOUT(cell(items, 2), QStringLiteral("list"), 10000);
  QTRY_COMPARE_WITH_TIMEOUT(cell(indexed, 1), QStringLiteral("30"), 10000);  // items[3], index asked for first
  EXPECT_EQ(cell(items, 3), QStringLiteral("global"));
  QTRY_COMPARE_WITH_TIMEOUT(cell(outer, 1), QStringLiteral("<Node>"), 10000);

  // The list, page by page.
  // Through the view, as a person's click does.
  watch.tree()->expand(items);
  QTRY_COMPARE_WITH_TIMEOUT(tree().rowCount(items), 11, 10000);
  QTRY_COMPARE_WITH_TIMEOUT(cell(tree().index(9, 0, items), 1), QStringLiteral("90"), 10000);
  EXPECT_EQ(cell(lastChild(items), 0), QStringLiteral("Page 1/3"));
  EXPECT_EQ(cell(lastChild(items), 2), QStringLiteral("Items : 25"));
  tree().PaginationClick(lastChild(items), TWatchTreeManager::kNextStart + 10);
  tree().PaginationClick(tree().index(tree().rowCount(items) - 1, 0, items), TWatchTreeManager::kNextStart + 10);
  QTRY_COMPARE_WITH_TIMEOUT(cell(lastChild(items), 0), QStringLiteral("Page 3/3"), 10000);
  QTRY_COMPARE_WITH_TIMEOUT(tree().rowCount(items), 6, 10000);
  EXPECT_EQ(cell(tree().index(0, 0, items), 0), QStringLiteral("[20]"));
  QTRY_COMPARE_WITH_TIMEOUT(cell(tree().index(4, 0, items), 1), QStringLiteral("240"), 10000);
  EXPECT_FALSE(tree().ButtonsOf(lastChild(items)).nextEnabled);

  // The nested object, and the cycle through "self".
  watch.tree()->expand(outer);
  QTRY_VERIFY_WITH_TIMEOUT(childNamed(outer, QStringLiteral("inner")).isValid(), 10000);
  QModelIndex self = childNamed(outer, QStringLiteral("self"));
  ASSERT_TRUE(self.isValid());
  EXPECT_EQ(cell(self, 1), QStringLiteral("cyclic reference"));
  EXPECT_FALSE(tree().hasChildren(self));
  QModelIndex inner = childNamed(outer, QStringLiteral("inner"));
  EXPECT_EQ(cell(inner, 1), QStringLiteral("<Node>"));
  ASSERT_TRUE(tree().hasChildren(inner));
  watch.tree()->expand(inner);
  QTRY_VERIFY_WITH_TIMEOUT(childNamed(inner, QStringLiteral("name")).isValid(), 10000);
  EXPECT_EQ(cell(childNamed(inner, QStringLiteral("name")), 1), QStringLiteral("inner"));
  // inner.self is inner: a cycle one level down.
  EXPECT_EQ(cell(childNamed(inner, QStringLiteral("self")), 1), QStringLiteral("cyclic reference"));

  // scripts/screenshots/watch_debugging.sh asks for a picture of this moment.
  QString pictures = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  if (!pictures.isEmpty()) {
    ApplyDarkTheme(*qApp);
    watch.resize(900, 600);
    watch.show();
    QTest::qWait(300);
    EXPECT_TRUE(SaveWidgetPicture(&watch, pictures + QStringLiteral("/watch_debugging.png")));
  }

  controller.Continue();
  QTRY_COMPARE_WITH_TIMEOUT(host.lastState(), 0, 30000);
  QTRY_VERIFY_WITH_TIMEOUT(console.all().contains(QStringLiteral("done")), 10000);
}

}  // namespace
