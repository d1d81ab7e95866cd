// The watch data model: expandability, array index texts, page entries and
// their names, and a huge collection that holds only its fetched pages.
#include <gtest/gtest.h>

#include "ide/shell/core/debug/watch_model.h"

namespace {

using nlohmann::ordered_json;

// The type name alone makes Map, list, array, instance, struct, sprite, SCENE, gridmap and int[]
// expandable. A value shaped as a JSON object makes even an "integer" expandable, while a string
// whose value looks like a list stays a leaf, as do nil, function and an empty type.
TEST(WatchModel, Expandability) {
  struct Case {
    const char* type;
    const char* value;
    bool expandable;
  };
  const Case cases[] = {
      {"Map", "", true},          {"integer", "{\"a\":1}", true}, {"list", "[1,2]", true}, {"array", "", true},
      {"instance", "<P>", true},  {"struct", "<S>", true},        {"sprite", "", true},    {"SCENE", "", true},
      {"gridmap", "", true},      {"int[]", "", true},            {"integer", "42", false}, {"string", "[1]", false},
      {"nil", "nil", false},      {"function", "<function f>", false}, {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TWatchModel::IsExpandable(QLatin1String(c.type), QLatin1String(c.value)), c.expandable) << c.type << " " << c.value;
  }
}

// FormatArrayIndex splits a flat index into row-major subscripts. For example, 7 over {3, 4} gives
// 7 / 4 = 1 and 7 % 4 = 3, so "[1][3]"; 23 over {2, 3, 4} gives 23 / 12 = 1 with remainder 11,
// then 11 / 4 = 2 and 11 % 4 = 3. With no dimensions the index prints as is, and a zero or
// negative dimension, an index at or past the product (6 for 2x3) or a negative index each produce
// their own error text carrying the index.
TEST(WatchModel, ArrayIndexTexts) {
  struct Case {
    int32_t index;
    std::vector<int32_t> dimensions;
    const char* text;
  };
  const Case cases[] = {
      {7, {}, "[7]"},
      {7, {3, 4}, "[1][3]"},
      {0, {3, 4}, "[0][0]"},
      {11, {3, 4}, "[2][3]"},
      {5, {2, 0}, "[ErrorEnDim:5]"},
      {1, {-2, 3}, "[ErrorEnDim:1]"},
      {6, {2, 3}, "[Idx FueraDeRango:6]"},
      {23, {2, 3, 4}, "[1][2][3]"},
      {-1, {2, 3}, "[Idx Inválido:-1]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TWatchModel::FormatArrayIndex(c.index, c.dimensions), QString::fromUtf8(c.text)) << c.index;
  }
}

// Root watches are keyed by exact name, so adding "player" twice fails while "Player" is accepted.
// A new root shows "..." as value and type, and its Index is -1. Reading past the end returns an
// item with an empty Name rather than failing.
TEST(WatchModel, RootsAddUpdateAndDelete) {
  TWatchModel model;
  EXPECT_TRUE(model.AddWatch(QStringLiteral("player"), nullptr));
  EXPECT_FALSE(model.AddWatch(QStringLiteral("player"), nullptr));
  EXPECT_TRUE(model.AddWatch(QStringLiteral("Player"), nullptr));  // names are case-sensitive
  TWatchItem item = model.GetItem(0);
  EXPECT_EQ(item.Value, QStringLiteral("..."));
  EXPECT_EQ(item.TypeName, QStringLiteral("..."));
  EXPECT_EQ(item.Index, -1);
  EXPECT_TRUE(model.GetItem(5).Name.isEmpty());

  EXPECT_TRUE(model.UpdateWatch(QStringLiteral("player"), QStringLiteral("<Player>"), QStringLiteral("instance"),
                                QStringLiteral("global"), true, {}, true, QStringLiteral("0x1"), QStringLiteral("instance")));
  EXPECT_TRUE(model.GetItem(0).Expandable);
  // UpdateWatch looks the root up by name and returns false when no root has that name.
  EXPECT_FALSE(model.UpdateWatch(QStringLiteral("nobody"), QString(), QString(), QString(), true, {}, false, QString(), QString()));
  model.ResetEvaluated();
  EXPECT_FALSE(model.GetItem(0).Evaluated);

  // Child lists are keyed by the full dotted name, so "player.inventory" is a separate entry from
  // "player".
  model.EnsureChildren(QStringLiteral("player"), 3);
  model.EnsureChildren(QStringLiteral("player.inventory"), 3);
  EXPECT_TRUE(model.DeleteWatch(0));
  EXPECT_EQ(model.TryGetChildren(QStringLiteral("player")), nullptr);
  EXPECT_NE(model.TryGetChildren(QStringLiteral("player.inventory")), nullptr);  // lists of the children's own names stay
  // After the first delete only one root remains, so index 1 is out of range and the call returns
  // false.
  EXPECT_FALSE(model.DeleteWatch(1));
  EXPECT_EQ(model.Count(), 1);
}

// Page entries are placed by their "index" within the child list's Count of 12. Here 12, -1 and
// the plain string are all dropped, so only index 7 is stored. Its Name joins the parent name with
// the subscripts from the collection's dimensions {3, 4}.
TEST(WatchModel, PageEntriesAreNamedByTheirKind) {
  TWatchModel model;
  model.AddWatch(QStringLiteral("grid"), nullptr);
  model.MarkCollection(QStringLiteral("grid"), QStringLiteral("array"), QStringLiteral("global"), {3, 4}, false, QString(), QString());
  model.EnsureChildren(QStringLiteral("grid"), 12);
  model.ApplyPageItems(QStringLiteral("grid"), ordered_json::parse(R"([
    {"index": 7, "value": "5", "type": "integer"},
    {"index": 12, "value": "out of range"},
    {"index": -1, "value": "negative"},
    "not an object"])"));
  EXPECT_EQ(model.ChildAt(QStringLiteral("grid"), 7).Name, QStringLiteral("grid[1][3]"));
  EXPECT_EQ(model.ChildAt(QStringLiteral("grid"), 7).DisplayName, QStringLiteral("[1][3]"));
  EXPECT_TRUE(model.ChildAt(QStringLiteral("grid"), 7).Evaluated);
  EXPECT_EQ(model.TryGetChildren(QStringLiteral("grid"))->Fetched.size(), 1u);

  // A child list can exist without a root watch of the same name.
  model.EnsureChildren(QStringLiteral("m"), 3);
  // A string key is quoted and escaped in Name but shown raw in DisplayName, an integer key is
  // left unquoted, and a "property" entry becomes a member access. A numeric value is stored as
  // text, value_type sets the type, and ref_id sets HasRef.
  model.ApplyPageItems(QStringLiteral("m"), ordered_json::parse(R"([
    {"index": 0, "key": "say \"hi\"", "key_type": "string", "value": "[1,2]", "value_type": "list", "ref_id": "0x10", "ref_type": "list"},
    {"index": 1, "key": "5", "key_type": "integer", "value": "x", "value_type": "string"},
    {"index": 2, "property": "hp", "value": 10, "type": "integer"}])"));
  TWatchItem quoted = model.ChildAt(QStringLiteral("m"), 0);
  EXPECT_EQ(quoted.Name, QStringLiteral("m[\"say \\\"hi\\\"\"]"));
  EXPECT_EQ(quoted.DisplayName, QStringLiteral("say \"hi\""));
  EXPECT_EQ(quoted.TypeName, QStringLiteral("list"));
  EXPECT_TRUE(quoted.Expandable);
  EXPECT_TRUE(quoted.HasRef);
  EXPECT_EQ(quoted.RefId, QStringLiteral("0x10"));
  EXPECT_EQ(model.ChildAt(QStringLiteral("m"), 1).Name, QStringLiteral("m[5]"));
  TWatchItem field = model.ChildAt(QStringLiteral("m"), 2);
  EXPECT_EQ(field.Name, QStringLiteral("m.hp"));
  EXPECT_EQ(field.Value, QStringLiteral("10"));
  EXPECT_FALSE(field.Expandable);

  // A list entry nobody fetched yet reads as a placeholder.
  TWatchItem placeholder = model.ChildAt(QStringLiteral("m"), 7);
  EXPECT_EQ(placeholder.Name, QStringLiteral("m[7]"));
  EXPECT_EQ(placeholder.Value, QStringLiteral("Loading..."));
  EXPECT_EQ(placeholder.DisplayName, QStringLiteral("[7]"));
  // Pages of a collection without a list change nothing.
  model.ApplyPageItems(QStringLiteral("unknown"), ordered_json::parse(R"([{"index": 0, "value": "1"}])"));
  EXPECT_EQ(model.TryGetChildren(QStringLiteral("unknown")), nullptr);
}

// EnsureChildren records Count without allocating an entry per item, and Fetched grows only by the
// entries a page delivers: 10 here, out of ten million.
TEST(WatchModel, AHugeCollectionHoldsOnlyItsFetchedPages) {
  TWatchModel model;
  TWatchChildren& children = model.EnsureChildren(QStringLiteral("big"), 10'000'000);
  EXPECT_EQ(children.Count, 10'000'000);
  EXPECT_TRUE(children.Fetched.empty());
  ordered_json page = ordered_json::array();
  for (int i = 9'999'990; i < 10'000'000; ++i) page.push_back({{"index", i}, {"value", std::to_string(i)}, {"type", "integer"}});
  model.ApplyPageItems(QStringLiteral("big"), page);
  EXPECT_EQ(model.TryGetChildren(QStringLiteral("big"))->Fetched.size(), 10u);
  EXPECT_EQ(model.ChildAt(QStringLiteral("big"), 9'999'999).Value, QStringLiteral("9999999"));
  // Never shortened.
  model.EnsureChildren(QStringLiteral("big"), 5);
  EXPECT_EQ(model.TryGetChildren(QStringLiteral("big"))->Count, 10'000'000);
}

}  // namespace
