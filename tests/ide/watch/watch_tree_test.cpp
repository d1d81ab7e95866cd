// The watch tree as an item model: checked by QAbstractItemModelTester while
// it pages a collection, shows a cycle, keeps pages across a page-size change
// and colours its cells.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QColor>
#include <QFont>

#include "ide/shell/core/debug/watch_expression.h"
#include "ide/shell/core/debug/watch_tree.h"

namespace {

using nlohmann::ordered_json;

// The tree manager shows the model, and QAbstractItemModelTester in Fatal mode checks every row
// insert, removal and data change the tests cause. PageSizeSource reads the pageSize field, so a
// test changes it and calls Rebuild. Members are built in declaration order, so model comes before
// tree and tree before tester.
class WatchTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { tree.PageSizeSource = [this] { return pageSize; }; }

  void addWatch(const char* name) { ASSERT_TRUE(tree.AddWatch(QLatin1String(name), ParseWatchExpression(QLatin1String(name)))); }

  // A page reply for a list of `total` integers (item i has value 100 + i).
  void listPage(const char* name, int total, int page, int size) {
    ordered_json items = ordered_json::array();
    // The loop covers page * size up to the total: for 25 items, page 2 of size 10 yields indexes
    // 20 to 24, five items.
    for (int i = page * size; i < std::min(total, (page + 1) * size); ++i) {
      items.push_back({{"index", i}, {"value", std::to_string(100 + i)}, {"type", "integer"}});
    }
    // The reply is keyed by the collection name, and the tree matches it to the expanded row by
    // that name.
    ordered_json reply = {{name, {{"type", "list"}, {"scope", "global"}, {"page_index", page}, {"page_size", size},
                                  {"total_items", total}, {"items", items}}}};
    tree.HandlePageReply(QString::fromStdString(reply.dump()));
  }

  QString text(const QModelIndex& index, int column = 0) const {
    return tree.data(tree.index(index.row(), column, index.parent())).toString();
  }
  // A collection's pagination row is always its last child.
  QModelIndex lastChild(const QModelIndex& parent) const { return tree.index(tree.rowCount(parent) - 1, 0, parent); }

  int pageSize = 10;
  TWatchModel model;
  TWatchTreeManager tree{model};
  QAbstractItemModelTester tester{&tree, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

// Each page shows its item rows plus one pagination row. The page count is ceil(25 / 10) = 3, and
// the final page holds 5 items.
TEST_F(WatchTreeTest, AListOf25ItemsPagedByTen) {
  addWatch("items");
  EXPECT_EQ(tree.rowCount(), 1);
  QModelIndex root = tree.index(0, 0);
  EXPECT_EQ(text(root), QStringLiteral("items"));
  EXPECT_EQ(text(root, 1), QStringLiteral("..."));
  tree.ApplyReplyByName(QStringLiteral("items"), QStringLiteral("[100,101,102,103,104,\"...\"]"), QStringLiteral("list"),
                        QStringLiteral("global"), {}, true, QStringLiteral("0x1"), QStringLiteral("list"));
  root = tree.index(0, 0);
  EXPECT_TRUE(tree.hasChildren(root));
  tree.Expand(root);
  listPage("items", 25, 0, 10);

  struct Page {
    int rows;
    const char* caption;
    bool previous, next;
  };
  const Page pages[] = {{10, "Page 1/3", false, true}, {10, "Page 2/3", true, true}, {5, "Page 3/3", true, false}};
  for (int page = 0; page < 3; ++page) {
    if (page > 0) {
      // Next, then the page arrives (matched by the collection's name).
      tree.PaginationClick(lastChild(root), TWatchTreeManager::kNextStart + 5);
      EXPECT_EQ(tree.DataOf(root)->CurrentPage, page);
      listPage("items", 25, page, 10);
    }
    ASSERT_EQ(tree.rowCount(root), pages[page].rows + 1) << page;
    QModelIndex pagination = lastChild(root);
    EXPECT_EQ(text(pagination), QLatin1String(pages[page].caption));
    EXPECT_EQ(text(pagination, 2), QStringLiteral("Items : 25"));
    TWatchTreeManager::PaginationButtons buttons = tree.ButtonsOf(pagination);
    EXPECT_TRUE(buttons.visible);
    EXPECT_EQ(buttons.previousEnabled, pages[page].previous) << page;
    EXPECT_EQ(buttons.nextEnabled, pages[page].next) << page;
    QModelIndex first = tree.index(0, 0, root);
    EXPECT_EQ(text(first), QStringLiteral("[%1]").arg(page * 10));
    EXPECT_EQ(text(first, 1), QString::number(100 + page * 10));
  }
  // Next on the last page and clicks beside the buttons change nothing.
  tree.PaginationClick(lastChild(root), TWatchTreeManager::kNextStart + 5);
  // An offset past kPreviousEnd lies between the buttons, while one past kPreviousStart hits
  // Previous.
  tree.PaginationClick(lastChild(root), TWatchTreeManager::kPreviousEnd + 5);
  EXPECT_EQ(tree.DataOf(root)->CurrentPage, 2);
  tree.PaginationClick(lastChild(root), TWatchTreeManager::kPreviousStart + 1);
  EXPECT_EQ(tree.DataOf(root)->CurrentPage, 1);
  // Only what was fetched is held.
  EXPECT_EQ(model.TryGetChildren(QStringLiteral("items"))->Fetched.size(), 25u);
}

// With zero items the caption still reads "Page 1/1", and the buttons are hidden.
TEST_F(WatchTreeTest, AnEmptyCollectionShowsOnlyItsPaginationRow) {
  addWatch("empty");
  QModelIndex root = tree.index(0, 0);
  tree.Expand(root);
  listPage("empty", 0, 0, 10);
  ASSERT_EQ(tree.rowCount(root), 1);
  EXPECT_EQ(text(lastChild(root)), QStringLiteral("Page 1/1"));
  EXPECT_EQ(text(lastChild(root), 2), QStringLiteral("Items : 0"));
  EXPECT_FALSE(tree.ButtonsOf(lastChild(root)).visible);
}

TEST_F(WatchTreeTest, ATenMillionItemListMakesOnePageOfRows) {
  addWatch("big");
  QModelIndex root = tree.index(0, 0);
  tree.Expand(root);
  // Page 999999 of size 10 covers items 9999990 to 9999999. The caption shows the reply's
  // page_index, and only those 10 entries are stored.
  listPage("big", 10'000'000, 999'999, 10);
  EXPECT_EQ(tree.rowCount(root), 11);
  EXPECT_EQ(text(lastChild(root)), QStringLiteral("Page 1000000/1000000"));
  EXPECT_EQ(model.TryGetChildren(QStringLiteral("big"))->Fetched.size(), 10u);
}

// A child whose ref_id equals an ancestor's (0xA) is shown as a cyclic reference: not expandable,
// bold, with its own colour. The sibling with 0xB stays expandable. Row count 3 is the 2
// properties plus the pagination row.
TEST_F(WatchTreeTest, AnElementThatIsItsOwnAncestorIsACycle) {
  addWatch("node");
  tree.ApplyReplyByName(QStringLiteral("node"), QStringLiteral("<Node>"), QStringLiteral("instance"),
                        QStringLiteral("global"), {}, true, QStringLiteral("0xA"), QStringLiteral("instance"));
  QModelIndex root = tree.index(0, 0);
  tree.Expand(root);
  ordered_json reply = {{"node", {{"type", "instance"}, {"scope", "global"}, {"page_index", 0}, {"total_items", 2},
                                  {"ref_id", "0xA"}, {"ref_type", "instance"},
                                  {"items", {{{"property", "self"}, {"value", "<Node>"}, {"type", "instance"}, {"index", 0},
                                              {"ref_id", "0xA"}, {"ref_type", "instance"}},
                                             {{"property", "next"}, {"value", "<Node>"}, {"type", "instance"}, {"index", 1},
                                              {"ref_id", "0xB"}, {"ref_type", "instance"}}}}}}};
  tree.HandlePageReply(QString::fromStdString(reply.dump()));
  ASSERT_EQ(tree.rowCount(root), 3);
  QModelIndex self = tree.index(0, 0, root);
  QModelIndex next = tree.index(1, 0, root);
  EXPECT_EQ(text(self), QStringLiteral("self"));
  EXPECT_EQ(text(self, 1), QStringLiteral("cyclic reference"));
  EXPECT_FALSE(tree.hasChildren(self));
  EXPECT_EQ(tree.data(tree.index(0, 1, root), Qt::ForegroundRole).value<QColor>(), QColor(0xFF, 0x80, 0x40));
  EXPECT_TRUE(tree.data(tree.index(0, 1, root), Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(text(next, 1), QStringLiteral("<Node>"));
  EXPECT_TRUE(tree.hasChildren(next));
}

// CurrentPage follows the last page reply, so a ends on 2 and b on 1. At size 20, a's page 2 would
// start at 40, past 25 items, so a falls back to page 0 with 20 rows plus pagination. b's page 1
// starts at 20, giving 5 rows and "Page 2/2", filled from entries already fetched.
TEST_F(WatchTreeTest, ChangingThePageSizeKeepsPagesThatStillExist) {
  addWatch("a");
  addWatch("b");
  QModelIndex a = tree.index(0, 0);
  QModelIndex b = tree.index(1, 0);
  tree.Expand(a);
  tree.Expand(b);
  listPage("a", 25, 0, 10);
  listPage("a", 25, 1, 10);
  listPage("a", 25, 2, 10);
  listPage("b", 25, 0, 10);
  listPage("b", 25, 2, 10);
  listPage("b", 25, 1, 10);
  EXPECT_EQ(tree.DataOf(a)->CurrentPage, 2);
  EXPECT_EQ(tree.DataOf(b)->CurrentPage, 1);
  pageSize = 20;
  tree.Rebuild();
  a = tree.index(0, 0);
  b = tree.index(1, 0);
  EXPECT_TRUE(tree.IsExpanded(a));
  EXPECT_EQ(tree.DataOf(a)->CurrentPage, 0);  // page 3 of 20 does not exist
  EXPECT_EQ(tree.DataOf(b)->CurrentPage, 1);
  EXPECT_EQ(tree.rowCount(a), 21);
  EXPECT_EQ(tree.rowCount(b), 6);
  EXPECT_EQ(text(lastChild(b)), QStringLiteral("Page 2/2"));
  EXPECT_EQ(text(tree.index(0, 0, b)), QStringLiteral("[20]"));
  EXPECT_EQ(text(tree.index(0, 0, b), 1), QStringLiteral("120"));
}

// The value colour follows the type name, and for booleans also the value: true and false get
// different colours. Errors are bold, an unknown type gets one default colour, and the type column
// keeps one fixed colour.
TEST_F(WatchTreeTest, CellColoursFollowTheType) {
  struct Case {
    const char* value;
    const char* type;
    uint32_t colour;
    bool bold;
  };
  const Case cases[] = {
      {"\"hi\"", "string", 0xCED7B4, false}, {"42", "integer", 0x90C4F4, false}, {"1.5", "float", 0xFFB3E6, false},
      {"true", "boolean", 0x98FB98, false},  {"false", "Boolean", 0xFF8080, false}, {"nil", "nil", 0xA0A0A0, false},
      {"<P>", "instance", 0x40FFFF, false},  {"x", "error", 0xFF4040, true},      {"?", "mystery", 0xFFFFFF, false},
  };
  for (const Case& c : cases) {
    // Clearing the roots puts each case's watch back at row 0.
    model.Items.clear();
    ASSERT_TRUE(model.AddWatch(QStringLiteral("w"), nullptr));
    tree.ApplyReplyByName(QStringLiteral("w"), QLatin1String(c.value), QLatin1String(c.type), QStringLiteral("local"), {},
                          false, QString(), QString());
    QModelIndex value = tree.index(0, 1);
    EXPECT_EQ(tree.data(value, Qt::ForegroundRole).value<QColor>(), QColor::fromRgb(c.colour)) << c.type;
    EXPECT_EQ(tree.data(value, Qt::FontRole).value<QFont>().bold(), c.bold) << c.type;
    EXPECT_EQ(tree.data(tree.index(0, 2), Qt::ForegroundRole).value<QColor>(), QColor(0xB8, 0xB8, 0xB8));
  }
  model.ResetEvaluated();
  tree.Rebuild();
  EXPECT_EQ(tree.data(tree.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(0xCC, 0x66, 0x66));
}

// Duplicate and empty names are refused. Deleting a root removes its row and its child list.
TEST_F(WatchTreeTest, DeletingAWatchDropsItsRowAndEntries) {
  addWatch("one");
  addWatch("two");
  EXPECT_FALSE(tree.AddWatch(QStringLiteral("one"), nullptr));
  EXPECT_FALSE(tree.AddWatch(QString(), nullptr));
  tree.Expand(tree.index(0, 0));
  listPage("one", 3, 0, 10);
  tree.DeleteSelected(tree.index(0, 0));
  EXPECT_EQ(tree.rowCount(), 1);
  EXPECT_EQ(text(tree.index(0, 0)), QStringLiteral("two"));
  EXPECT_EQ(model.TryGetChildren(QStringLiteral("one")), nullptr);
  // Only roots are deleted.
  tree.Expand(tree.index(0, 0));
  listPage("two", 3, 0, 10);
  // Passing a child row deletes nothing, so one root remains.
  tree.DeleteSelected(tree.index(0, 0, tree.index(0, 0)));
  EXPECT_EQ(tree.rowCount(), 1);
}

}  // namespace
