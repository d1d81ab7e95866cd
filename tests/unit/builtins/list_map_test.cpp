/*
 * Tests the list and map methods the VM registers, calling each through Method with the receiver
 * as the first argument and comparing shown text. List rows each build a new list, so every method
 * starts from known contents. Each row checks both the return value and the list afterwards, so a
 * failed call must leave the list unchanged. A larger sort test checks ordering on 3000 mixed
 * integers and floats. Map tests reuse one map across the rows of a test, and the last test ties
 * keys, values and items to the table's slot order.
 */
#include <algorithm>
#include <random>

#include "tests/unit/builtins/builtins_fixture.h"

namespace {

using ListMethodsTest = BuiltinsTest;

// Runs a method on a fresh list and shows the result and the list afterwards.
struct ListCase {
  // Starting elements of the list.
  std::vector<Arg> items;
  // Method name, looked up in vm.ListMethods.
  const char* name;
  // Arguments that follow the receiver.
  std::vector<Arg> args;
  // Expected shown return value or error text.
  const char* result;
  // Expected shown list after the call, checked even when the call fails.
  const char* after;
};

TEST_F(ListMethodsTest, MethodsOnFreshLists) {
  // insert accepts indexes 0 through the count, so index 2 on a two-item list appends. pop
  // defaults to the last item, and on an empty list it reports the empty list after the argument
  // count check but before looking at the index. contains and remove compare numbers across int
  // and float, and remove drops only the first match. sort orders mixed numbers by value and
  // strings by unsigned bytes, accepts a one-element list of nil, and leaves the list unchanged
  // when it refuses.
  const ListCase cases[] = {
      {{1, 2, 3}, "reverse", {}, "true", "[3, 2, 1]"},
      {{}, "reverse", {}, "true", "[]"},
      {{1}, "append", {"x"}, "nil", "[1, \"x\"]"},
      {{1, 2}, "insert", {0, 9}, "nil", "[9, 1, 2]"},
      {{1, 2}, "insert", {1, 9}, "nil", "[1, 9, 2]"},
      {{1, 2}, "insert", {2, 9}, "nil", "[1, 2, 9]"},
      {{1, 2}, "insert", {3, 9}, "ERR_INDEX_OUT_OF_RANGE: Index passed to 'insert()' is out of bounds.", "[1, 2]"},
      {{1, 2}, "insert", {-1, 9}, "ERR_INDEX_OUT_OF_RANGE: Index passed to 'insert()' is out of bounds.", "[1, 2]"},
      {{1, 2}, "insert", {0.0, 9}, "ERR_TYPE_MISMATCH: Index argument for 'insert()' must be an integer.", "[1, 2]"},
      {{1, 2}, "insert", {0}, "ERR_INVALID_ARG_NUMBER: Method 'insert()' takes 2 arguments (index, value), but got 1.", "[1, 2]"},
      {{1, 2, 3}, "pop", {}, "3", "[1, 2]"},
      {{1, 2, 3}, "pop", {0}, "1", "[2, 3]"},
      {{1, 2, 3}, "pop", {1}, "2", "[1, 3]"},
      {{1, 2, 3}, "pop", {3}, "ERR_INDEX_OUT_OF_RANGE: Index passed to 'pop()' is out of bounds for the list.", "[1, 2, 3]"},
      {{1, 2, 3}, "pop", {-1}, "ERR_INDEX_OUT_OF_RANGE: Index passed to 'pop()' is out of bounds for the list.", "[1, 2, 3]"},
      {{1}, "pop", {"0"}, "ERR_TYPE_MISMATCH: Index argument for 'pop()' must be an integer.", "[1]"},
      {{}, "pop", {}, "ERR_EMPTY_LIST: Method 'pop()' called on an empty list.", "[]"},
      {{}, "pop", {"x"}, "ERR_EMPTY_LIST: Method 'pop()' called on an empty list.", "[]"},
      {{}, "pop", {1, 2}, "ERR_INVALID_ARG_NUMBER: Method 'pop()' takes 0 or 1 arguments, but got 2.", "[]"},
      {{1, 2.0, true}, "contains", {1.0}, "true", "[1, 2.0, true]"},
      {{1, 2.0, true}, "contains", {2}, "true", "[1, 2.0, true]"},
      {{1, 2.0, true}, "contains", {false}, "false", "[1, 2.0, true]"},
      {{1, 2.0, true}, "remove", {1.0}, "true", "[2.0, true]"},
      {{1, 2, 1}, "remove", {1}, "true", "[2, 1]"},
      {{1, 2}, "remove", {"1"}, "false", "[1, 2]"},
      {{1, 2}, "size", {}, "2", "[1, 2]"},
      {{1, 2}, "clear", {}, "nil", "[]"},
      {{1, 2}, "clear", {1}, "ERR_INVALID_ARG_NUMBER: Method 'clear()' takes no arguments, but got 1.", "[1, 2]"},
      {{3, 1.5, 2}, "sort", {}, "true", "[1.5, 2, 3]"},
      {{"b", "a", "ab"}, "sort", {}, "true", "[\"a\", \"ab\", \"b\"]"},
      {{"b", "\xc3\xa9", "Z"}, "sort", {}, "true", "[\"Z\", \"b\", \"\xc3\xa9\"]"},  // unsigned bytes
      {{Arg::Nil()}, "sort", {}, "true", "[nil]"},
      {{1, "a"}, "sort", {},
       "ERR_TYPE_MISMATCH: Method 'sort()' requires a homogeneous list of numbers or a homogeneous list of strings.",
       "[1, \"a\"]"},
      {{true, false}, "sort", {},
       "ERR_TYPE_MISMATCH: Method 'sort()' requires a homogeneous list of numbers or a homogeneous list of strings.",
       "[true, false]"},
  };
  for (const ListCase& c : cases) {
    Scope scope;
    Value list = List(c.items);
    // Method takes the receiver as its first argument, so the row's arguments are appended after
    // the list.
    std::vector<Arg> args{Arg::Of(list)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(Show(Method(vm.ListMethods, c.name, args)), c.result) << c.name << " on " << Show(list);
    EXPECT_EQ(Show(list), c.after) << c.name;
  }
}

TEST_F(ListMethodsTest, AppendNeedsAList) {
  // A receiver that is not a list is refused with a type mismatch instead of being treated as one.
  EXPECT_EQ(Show(Method(vm.ListMethods, "append", {"not a list", 1})),
            "ERR_TYPE_MISMATCH: Internal error: 'append()' must be called on a list.");
}

TEST_F(ListMethodsTest, SizeIsSharedWithStrings) {
  Value stringSize, listSize;
  ASSERT_TRUE(TableGet(&vm.StringMethods, Str("size"), &stringSize));
  ASSERT_TRUE(TableGet(&vm.ListMethods, Str("size"), &listSize));
  // Both tables hold natives with the same function pointer, so one native serves size on strings
  // and on lists.
  EXPECT_EQ(AsNative(stringSize)->function, AsNative(listSize)->function);
}

TEST_F(ListMethodsTest, SortMatchesAnOrderedSequence) {
  // A fixed seed keeps the random pattern identical on every run.
  std::mt19937 generator(7);
  std::vector<int> patterns[4];
  for (int i = 0; i < 3000; i++) {
    patterns[0].push_back((int)(generator() % 1000) - 500);  // random with repeats
    patterns[1].push_back(i);                                // sorted
    patterns[2].push_back(3000 - i);                         // reversed
    patterns[3].push_back(i % 2 ? i : -i);                   // zig-zag
  }
  for (auto& pattern : patterns) {
    Scope scope;
    ObjList* list = NewList();
    Hold(ObjValue(list));
    for (size_t i = 0; i < pattern.size(); i++) {
      // Every third element becomes a float offset by 0.5, so in all four patterns the sort must
      // compare ints and floats together.
      ListAppend(list, i % 3 == 0 ? DoubleValue(pattern[i] + 0.5) : IntValue(pattern[i]));
    }
    ASSERT_EQ(Show(Method(vm.ListMethods, "sort", {Arg::Of(ObjValue(list))})), "true");
    // Only the order is checked: each neighbouring pair must be non-decreasing by numeric value.
    for (int32_t i = 1; i < list->count; i++) ASSERT_LE(AsNumber(list->items[i - 1]), AsNumber(list->items[i]));
  }
}

// Adds helpers that build a map from a flat key-value list and call a map method with that map as
// receiver.
class MapMethodsTest : public BuiltinsTest {
 protected:
  // A map from alternating keys and values.
  static Value Map(const std::vector<Arg>& pairs) {
    ObjMap* map = NewMap();
    Hold(ObjValue(map));
    // Pairs are read two at a time; a trailing key without a value is ignored.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
      Value key = ToValue(pairs[i]);
      Value value = ToValue(pairs[i + 1]);
      TableSet(&map->entries, key, value);
    }
    return ObjValue(map);
  }
  static std::string Call(Value map, const char* name, std::vector<Arg> args) {
    // args is taken by value, so putting the map in front does not change the caller's vector.
    args.insert(args.begin(), Arg::Of(map));
    return Show(Method(vm.MapMethods, name, args));
  }
};

TEST_F(MapMethodsTest, LookupsAndKeyKinds) {
  // Four pairs, including a nil key and a float key set straight through TableSet, which bypasses
  // the key checks that get and contains apply.
  Value map = Map({"a", 1, 2, "two", Arg::Nil(), true, 1.5, "float"});
  Value listKey = List({1});
  // get and contains refuse float keys even when an equal integer key exists, so get(2.0) errors
  // although 2 is present. nil is an accepted key, get returns nil or its second argument for a
  // missing key, and pop returns its default instead of failing.
  struct Case {
    const char* name;
    std::vector<Arg> args;
    const char* expected;
  } cases[] = {
      {"get", {"a"}, "1"},
      {"get", {2}, "\"two\""},
      {"get", {2.0}, "ERR_TYPE_MISMATCH: Map key for 'get()' must be an immutable type."},
      {"get", {Arg::Nil()}, "true"},
      {"get", {"zz"}, "nil"},
      {"get", {"zz", 0}, "0"},
      {"get", {}, "ERR_INVALID_ARG_NUMBER: Method 'get()' takes 1 or 2 arguments, but got 0."},
      {"contains", {"a"}, "true"},
      {"contains", {false}, "false"},
      {"contains", {1.5}, "ERR_TYPE_MISMATCH: Map key for 'contains()' must be an immutable type."},
      {"contains", {Arg::Of(listKey)}, "ERR_TYPE_MISMATCH: Map key for 'contains()' must be an immutable type."},
      {"insert", {Arg::Of(listKey), 1}, "ERR_TYPE_MISMATCH: Map key for 'insert()' must be an immutable type."},
      {"insert", {"a"}, "ERR_INVALID_ARG_NUMBER: Method 'insert()' takes 2 arguments, but got 1."},
      {"remove", {Arg::Of(listKey)}, "ERR_TYPE_MISMATCH: Argument for 'remove()' must be a hashable key type."},
      {"pop", {Arg::Of(listKey)}, "ERR_TYPE_MISMATCH: Map key for 'pop()' must be a hashable type."},
      {"pop", {"zz", "default"}, "\"default\""},
      {"pop", {"zz"}, "ERR_KEY_NOT_FOUND: Key not found in map for 'pop()'."},
      {"size", {}, "4"},
      {"size", {1}, "ERR_INVALID_ARG_NUMBER: Method 'size()' takes no arguments, but got 1."},
  };
  for (const Case& c : cases) {
    Scope scope;
    // The message adds the argument count because several rows share a method name.
    EXPECT_EQ(Call(map, c.name, c.args), c.expected) << c.name << "/" << c.args.size();
  }
}

TEST_F(MapMethodsTest, ChangesAndTheirCounts) {
  Value map = Map({"a", 1, "b", 2});
  EXPECT_EQ(Call(map, "insert", {1.5, "float key"}), "nil");  // insert takes floats that get refuses
  EXPECT_EQ(Call(map, "insert", {"a", 10}), "nil");
  EXPECT_EQ(Call(map, "size", {}), "3");
  EXPECT_EQ(Call(map, "remove", {"b"}), "true");
  EXPECT_EQ(Call(map, "remove", {"b"}), "false");
  EXPECT_EQ(Call(map, "size", {}), "2");
  EXPECT_EQ(Show(Global("len", {Arg::Of(map)})), "2");
  // pop accepts the float key that insert stored, although get would refuse it.
  EXPECT_EQ(Call(map, "pop", {1.5}), "\"float key\"");
  EXPECT_EQ(Call(map, "keys", {}), "[\"a\"]");
  EXPECT_EQ(Call(map, "values", {}), "[10]");
  EXPECT_EQ(Call(map, "items", {}), "[[\"a\", 10]]");
  EXPECT_EQ(Call(map, "clear", {}), "nil");
  // clear frees the table storage, leaving capacity 0 and no entry array, so the later insert must
  // grow the table again from nothing.
  EXPECT_EQ(AsMap(map)->entries.capacity, 0);
  EXPECT_EQ(AsMap(map)->entries.entries, nullptr);
  EXPECT_EQ(Call(map, "size", {}), "0");
  EXPECT_EQ(Call(map, "keys", {}), "[]");
  EXPECT_EQ(Call(map, "insert", {"again", 1}), "nil");
  EXPECT_EQ(Call(map, "get", {"again"}), "1");
}

TEST_F(MapMethodsTest, KeysValuesAndItemsShareOneSlotOrder) {
  ObjMap* map = AsMap(Map({}));
  // Forty keys that are multiples of 7 are set, then every third one, 14 keys in all, is deleted,
  // leaving 26 live entries spread over the table.
  for (int i = 0; i < 40; i++) TableSet(&map->entries, IntValue(i * 7), IntValue(i));
  for (int i = 0; i < 40; i += 3) TableDelete(&map->entries, IntValue(i * 7));
  Value keys = Method(vm.MapMethods, "keys", {Arg::Of(ObjValue(map))});
  Value values = Method(vm.MapMethods, "values", {Arg::Of(ObjValue(map))});
  Value items = Method(vm.MapMethods, "items", {Arg::Of(ObjValue(map))});
  ASSERT_EQ(AsList(keys)->count, TableLiveCount(&map->entries));
  ASSERT_EQ(AsList(values)->count, AsList(keys)->count);
  ASSERT_EQ(AsList(items)->count, AsList(keys)->count);
  // Counts the live entries seen so far and indexes all three result lists.
  int32_t slot = 0;
  for (int32_t i = 0; i < map->entries.capacity; i++) {
    Entry* entry = &map->entries.entries[i];
    // A slot whose key is EMPTY_VAL holds no live entry. The other slots, in index order, must
    // line up position by position with keys, values and item pairs.
    if (entry->key == EMPTY_VAL) continue;
    EXPECT_EQ(AsList(keys)->items[slot], entry->key);
    EXPECT_EQ(AsList(values)->items[slot], entry->value);
    ObjList* pair = AsList(AsList(items)->items[slot]);
    ASSERT_EQ(pair->count, 2);
    EXPECT_EQ(pair->items[0], entry->key);
    EXPECT_EQ(pair->items[1], entry->value);
    slot++;
  }
}

}  // namespace
