/*
 * Covers string interning and the hash table behind vm.strings, vm.globals, maps and instance
 * fields. Interning gives one ObjString per byte sequence, whether the bytes are copied, taken
 * over or both. A table's count includes tombstones; tables grow past a load of three quarters,
 * reuse tombstones, and treat integer and double keys of equal value as one key. TableGetEntryAt
 * gives the nth live entry in slot order and must agree with a walk from the start whatever
 * changed in between, and keys of vm.globals record their slot index.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime_fixture.h"

// Reference values of 32-bit FNV-1a over the given bytes.
TEST(Strings, Fnv1aHash) {
  struct Case {
    const char* text;
    uint32_t hash;
  };
  const Case cases[] = {{"", 2166136261u}, {"a", 3826002220u}, {"foobar", 0xBF9CF968u}};
  for (const Case& c : cases) EXPECT_EQ(HashString(c.text, (int32_t)std::strlen(c.text)), c.hash) << c.text;
}

TEST_F(RuntimeTest, InterningGivesOneObjectPerByteSequence) {
  ObjString* a = CopyString("hello", 5);
  int32_t entries = vm.strings.count;
  EXPECT_EQ(CopyString("hello", 5), a);
  // The second copy finds the interned object and adds no entry to vm.strings.
  EXPECT_EQ(vm.strings.count, entries);

  uint32_t before = vm.bytesAllocated;
  char* buffer = AllocateArray<char>(6);
  std::memcpy(buffer, "hello", 5);
  // TakeString finds hello already interned and returns the existing object; the count goes back
  // to its value before AllocateArray, so the 6-byte buffer is no longer counted.
  EXPECT_EQ(TakeString(buffer, 5), a);
  EXPECT_EQ(vm.bytesAllocated, before);

  // Interned already: the same object, nothing left counted.
  EXPECT_EQ(TakeStringCopy("hello", 5), a);
  EXPECT_EQ(vm.bytesAllocated, before);
  ObjString* fresh = TakeStringCopy("fresh", 5);
  EXPECT_STREQ(fresh->chars, "fresh");
  // A string made by TakeStringCopy is interned like any other.
  EXPECT_EQ(CopyString("fresh", 5), fresh);

  ObjString* abc = CopyCString("abc");
  // StringWithCharAt puts the first character of xyz at index 1 and interns the result, so it
  // equals a fresh copy of "axc".
  EXPECT_EQ(StringWithCharAt(abc, 1, CopyCString("xyz")), CopyCString("axc"));
  EXPECT_EQ(AsString(StringCharAt(abc, 2)), CopyCString("c"));
}

TEST_F(RuntimeTest, TableGrowsAtTheSeventhKeyOfEight) {
  Table table;
  InitTable(&table);
  // Six keys fill capacity 8 to exactly three quarters.
  for (int i = 0; i < 6; i++) TableSet(&table, IntValue(i), IntValue(i));
  EXPECT_EQ(table.capacity, 8);
  // The seventh key would pass 6 of 8 and doubles the capacity to 16; a nil value still makes a
  // key.
  TableSet(&table, IntValue(6), NIL_VAL);
  EXPECT_EQ(table.capacity, 16);
  EXPECT_EQ(table.count, 7);
  FreeTable(&table);
}

TEST_F(RuntimeTest, TombstonesAreReused) {
  Table table;
  InitTable(&table);
  TableSet(&table, IntValue(1), TRUE_VAL);
  TableSet(&table, IntValue(2), TRUE_VAL);
  EXPECT_TRUE(TableDelete(&table, IntValue(1)));
  EXPECT_FALSE(TableDelete(&table, IntValue(1)));
  // The count still includes the tombstone left by the delete; a second delete of the same key
  // reports false.
  EXPECT_EQ(table.count, 2);
  EXPECT_EQ(table.tombstones, 1);
  // Key 9 probes from slot 1 (hash 9 & 7), where the tombstone waits.
  EXPECT_TRUE(TableSet(&table, IntValue(9), TRUE_VAL));
  // Reusing the tombstone leaves the count at 2 and clears the tombstone tally.
  EXPECT_EQ(table.count, 2);
  EXPECT_EQ(table.tombstones, 0);
  FreeTable(&table);
}

TEST_F(RuntimeTest, MostlyTombstonesRebuildAtSameOrSmallerCapacity) {
  Table table;
  InitTable(&table);
  for (int i = 0; i < 12; i++) TableSet(&table, IntValue(i), NIL_VAL);
  ASSERT_EQ(table.capacity, 16);
  // Twelve slots of sixteen are still counted, ten of them tombstones, with only two keys live.
  for (int i = 0; i < 10; i++) TableDelete(&table, IntValue(i));
  // The load limit is reached through tombstones: rebuilt at the same capacity.
  TableResize(&table, 32);
  EXPECT_EQ(table.capacity, 16);
  EXPECT_EQ(table.tombstones, 0);
  EXPECT_EQ(table.count, 2);
  FreeTable(&table);

  InitTable(&table);
  for (int i = 0; i < 100; i++) TableSet(&table, IntValue(i), NIL_VAL);
  ASSERT_EQ(table.capacity, 256);
  for (int i = 0; i < 90; i++) TableDelete(&table, IntValue(i));
  // 100 keys had grown the table to 256; with 90 of them deleted, the rebuild ignores the
  // requested 512 and lands at 128.
  TableResize(&table, 512);
  EXPECT_EQ(table.capacity, 128);
  FreeTable(&table);
}

TEST_F(RuntimeTest, NumericKeys) {
  Table table;
  InitTable(&table);
  TableSet(&table, IntValue(2), Str("int"));
  // TableSet returns false when the key already existed, and 2.0 overwrites the value stored under
  // 2.
  EXPECT_FALSE(TableSet(&table, DoubleValue(2.0), Str("double")));  // one key
  Value value;
  ASSERT_TRUE(TableGet(&table, IntValue(2), &value));
  EXPECT_STREQ(AsCString(value), "double");

  // Zero and negative zero are separate keys, as are true and 1: five live keys in all.
  EXPECT_TRUE(TableSet(&table, DoubleValue(0.0), TRUE_VAL));
  EXPECT_TRUE(TableSet(&table, DoubleValue(-0.0), FALSE_VAL));  // two keys
  EXPECT_TRUE(TableSet(&table, TRUE_VAL, NIL_VAL));
  EXPECT_TRUE(TableSet(&table, IntValue(1), NIL_VAL));  // true is not 1
  EXPECT_EQ(TableLiveCount(&table), 5);
  EXPECT_TRUE(TableSet(&table, DoubleValue(3.0), Str("three")));
  ASSERT_TRUE(TableGet(&table, IntValue(3), &value));  // an integer finds an equal double
  EXPECT_STREQ(AsCString(value), "three");
  Value nan = DoubleValue(std::nan(""));
  EXPECT_TRUE(TableSet(&table, nan, TRUE_VAL));
  EXPECT_TRUE(TableGet(&table, nan, &value));  // the same bits
  // Growth keeps every key findable, numbers of both kinds included.
  for (int i = 100; i < 200; i++) TableSet(&table, i % 2 ? IntValue(i) : DoubleValue(i), IntValue(i));
  for (int i = 100; i < 200; i++) {
    // Each key is looked up in the other numeric kind from the one it was stored with.
    ASSERT_TRUE(TableGet(&table, i % 2 ? DoubleValue(i) : IntValue(i), &value));
    EXPECT_EQ(value, IntValue(i));
  }
  EXPECT_TRUE(TableGet(&table, IntValue(2), &value));
  EXPECT_TRUE(TableGet(&table, DoubleValue(-0.0), &value));
  EXPECT_EQ(value, FALSE_VAL);
  FreeTable(&table);
}

TEST_F(RuntimeTest, EntryAtWalksLiveEntriesInArrayOrder) {
  Table table;
  InitTable(&table);
  for (int i = 0; i < 4; i++) TableSet(&table, IntValue(i), IntValue(i * 10));
  TableDelete(&table, IntValue(1));
  Value key, value;
  int32_t live = TableLiveCount(&table);
  ASSERT_EQ(live, 3);
  int expected[] = {0, 2, 3};
  // For these keys the expected order is slot order; the deleted 1 is skipped.
  for (int n = 0; n < live; n++) {
    ASSERT_TRUE(TableGetEntryAt(&table, n, &key, &value));
    EXPECT_EQ(AsInt(key), expected[n]);
  }
  // An n equal to the live count, or a negative n, is out of range.
  EXPECT_FALSE(TableGetEntryAt(&table, live, &key, &value));
  EXPECT_FALSE(TableGetEntryAt(&table, -1, &key, &value));
  FreeTable(&table);
}

// A walk goes on from its last position; any change to the live keys of any
// table, or asking for an earlier entry, must give what a walk from the start gives.
TEST_F(RuntimeTest, EntryAtAgreesWithAWalkFromTheStartWhateverHappensBetween) {
  Table table, other;
  InitTable(&table);
  InitTable(&other);
  // 37 and 1000 share no factor, so i * 37 % 1000 gives 200 distinct keys spread over the table.
  for (int i = 0; i < 200; i++) TableSet(&table, IntValue(i * 37 % 1000), IntValue(i));
  // The reference walk counts n down over slots whose key is not EMPTY_VAL and returns the key
  // where n reaches 0, or EMPTY_VAL past the end.
  auto walked = [&](int32_t n) {
    for (int32_t i = 0; i < table.capacity; i++) {
      if (table.entries[i].key != EMPTY_VAL && n-- == 0) return table.entries[i].key;
    }
    return EMPTY_VAL;
  };
  auto check = [&](int32_t n) {
    Value key = EMPTY_VAL, value;
    bool found = TableGetEntryAt(&table, n, &key, &value);
    // Both must agree on whether the nth entry exists and, if so, on its key.
    EXPECT_EQ(found, walked(n) != EMPTY_VAL) << n;
    if (found) {
      EXPECT_EQ(key, walked(n)) << n;
    }
  };
  for (int32_t n = 0; n < 50; n++) check(n);
  TableDelete(&table, walked(10));  // before the remembered position
  for (int32_t n = 50; n < 60; n++) check(n);
  TableSet(&table, IntValue(5000), NIL_VAL);  // a new key somewhere
  check(60);
  TableSet(&table, walked(61), TRUE_VAL);  // a new value only
  check(61);
  check(62);
  check(20);  // backwards
  check(21);
  TableSet(&other, IntValue(1), NIL_VAL);  // another table changes
  check(22);
  // 500 new keys force growth, which moves the entries into a new array.
  for (int i = 0; i < 500; i++) TableSet(&table, IntValue(10000 + i), NIL_VAL);  // growth
  for (int32_t n = 22; n < 40; n++) check(n);
  // The last live index must be found, and the one past it refused.
  check(TableLiveCount(&table) - 1);
  check(TableLiveCount(&table));
  FreeTable(&table);
  FreeTable(&other);
}

TEST_F(RuntimeTest, ListsAndMapsAreNotHashable) {
  // Lists and maps can't be keys, and their hash is 0.
  EXPECT_FALSE(IsHashableKey(ObjValue(NewList())));
  EXPECT_FALSE(IsHashableKey(ObjValue(NewMap())));
  EXPECT_TRUE(IsHashableKey(Str("k")));
  EXPECT_TRUE(IsHashableKey(IntValue(3)));
  EXPECT_EQ(HashKey(ObjValue(NewList())), 0u);
}

TEST_F(RuntimeTest, InstanceFieldsStartInline) {
  ObjInstance* instance = NewInstance(NewClass(CopyCString("C")));
  // A new instance's fields use its inline entries, capacity 8, with no heap allocation.
  EXPECT_EQ(instance->fields.capacity, 8);
  EXPECT_EQ(instance->fields.entries, instance->inlineEntries);
  uint32_t before = vm.bytesAllocated;
  for (int i = 0; i < 6; i++) TableSet(&instance->fields, IntValue(i), NIL_VAL);
  // Six keys stay inline, so nothing is counted.
  EXPECT_EQ(vm.bytesAllocated, before);
  TableSet(&instance->fields, IntValue(6), NIL_VAL);
  EXPECT_EQ(instance->fields.capacity, 16);
  // The seventh key moves the fields to a 16-slot heap array and clears the inline flag.
  EXPECT_EQ(instance->fields.inlineEntries, 0);
}

TEST_F(RuntimeTest, ObjectHelpers) {
  char name[12];
  struct Case {
    uint8_t arity;
    const char* text;
  };
  for (Case c : {Case{0, "init@0"}, Case{12, "init@12"}, Case{255, "init@255"}}) {
    // Writes "init@" and the arity in decimal; the 12-byte buffer holds the longest, "init@255",
    // with its terminator.
    ConstructorName(name, c.arity);
    EXPECT_STREQ(name, c.text);
  }
  // Valid indexes run from 0 to length - 1, so an empty string has none.
  EXPECT_FALSE(IsValidIndex(Str(""), 0));
  EXPECT_TRUE(IsValidIndex(Str("ab"), 1));
  EXPECT_FALSE(IsValidIndex(Str("ab"), 2));
  EXPECT_FALSE(IsValidIndex(Str("ab"), -1));

  Value dims[] = {IntValue(3), IntValue(4), IntValue(5)};
  // Row-major strides: the last dimension steps by 1 and each earlier one by the product of those
  // after it, 5 and 4 * 5 = 20. The caller frees the array with std::free; zero dimensions give
  // null.
  int32_t* strides = ComputeStrides(dims, 3);
  EXPECT_EQ(strides[0], 20);
  EXPECT_EQ(strides[1], 5);
  EXPECT_EQ(strides[2], 1);
  std::free(strides);
  EXPECT_EQ(ComputeStrides(dims, 0), nullptr);

  ObjList* list = NewList();
  ListAppend(list, IntValue(1));
  ObjIterator* iterator = NewIterator((Obj*)list);
  ListAppend(list, IntValue(2));
  // Appending after the iterator exists leaves its count at 1; the list's capacity is already 8
  // with two items.
  EXPECT_EQ(list->capacity, 8);
  EXPECT_EQ(iterator->count, 1);  // fixed at creation
}

// Each name keyed in vm.globals knows the index of its entry, however the table
// moves; a name that keys no global, or keys another table, knows it is none.
TEST_F(RuntimeTest, GlobalNamesKeepTheIndexOfTheirEntry) {
  auto expectExact = [](const char* when) {
    for (int32_t i = 0; i < vm.globals.capacity; i++) {
      const Value key = vm.globals.entries[i].key;
      if (key == EMPTY_VAL) continue;
      // Every live key of vm.globals must record the slot it sits in.
      EXPECT_EQ(AsString(key)->globalSlot, (uint32_t)i) << when << " " << AsString(key)->chars;
    }
  };
  expectExact("built-ins");
  std::vector<ObjString*> names;
  for (int i = 0; i < 200; i++) {
    names.push_back(CopyCString(("name" + std::to_string(i)).c_str()));
    // A string that keys no global reports kNotAGlobal.
    EXPECT_EQ(names.back()->globalSlot, kNotAGlobal);
    // 200 insertions make the globals table grow, which moves its entries to new slots.
    TableSet(&vm.globals, ObjValue(names.back()), IntValue(i));
  }
  expectExact("after growing");
  for (int i = 0; i < 200; i += 2) TableDelete(&vm.globals, ObjValue(names[i]));
  // Deleting a global resets its name to kNotAGlobal.
  EXPECT_EQ(names[0]->globalSlot, kNotAGlobal);
  TableSet(&vm.globals, ObjValue(names[0]), NIL_VAL);  // into a tombstone
  expectExact("after deleting");

  Table other;
  InitTable(&other);
  ObjString* elsewhere = CopyCString("only in another table");
  TableSet(&other, ObjValue(elsewhere), TRUE_VAL);
  TableSet(&other, ObjValue(names[1]), TRUE_VAL);
  TableDelete(&other, ObjValue(names[1]));
  FreeTable(&other);
  // Keys of other tables never get a slot, and using a real global's name in another table leaves
  // its slot alone.
  EXPECT_EQ(elsewhere->globalSlot, kNotAGlobal);
  expectExact("after another table used the names");

  FreeTable(&vm.globals);
  // Freeing vm.globals resets every name it held.
  for (ObjString* name : names) EXPECT_EQ(name->globalSlot, kNotAGlobal) << name->chars;
}
