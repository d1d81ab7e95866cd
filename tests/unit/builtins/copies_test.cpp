/*
 * These tests check the copy and clone methods of lists, arrays, maps, instances and structs. Each
 * test builds objects with the VM's allocation functions, holds them on the value stack, and calls
 * the methods through the fixture's Method helper, which also holds each result. Copy shares
 * everything inside the copied value. Clone makes new nested lists, arrays, maps, instances and
 * struct values, while strings and arrays found inside lists stay shared. Clone also reports
 * cycles and any nesting deeper than kMaxCopyDepth as exceptions.
 */
#include "vm/builtins/copies.h"

#include "tests/unit/builtins/builtins_fixture.h"

namespace {

// Every helper holds what it makes, so the collections that copying may trigger cannot free the
// inputs.
class CopiesTest : public BuiltinsTest {
 protected:
  static ObjList* NewHeldList() {
    ObjList* list = NewList();
    Hold(ObjValue(list));
    return list;
  }
  // Copy passes only the receiver, so argCount is 0.
  static Value Copy(Table& table, Value receiver, const char* name) { return Method(table, name, {Arg::Of(receiver)}); }
  // MakeArray builds a one-dimensional array of `size` items.
  static ObjArray* MakeArray(int32_t size) {
    Value dims[] = {IntValue(size)};
    ObjArray* array = NewArrayWithDims(1, dims);
    Hold(ObjValue(array));
    return array;
  }
};

TEST_F(CopiesTest, ListCopySharesAndCloneSeparates) {
  ObjList* inner = NewHeldList();
  ListAppend(inner, IntValue(1));
  ObjArray* array = MakeArray(2);
  ObjList* outer = NewHeldList();
  ListAppend(outer, ObjValue(inner));
  ListAppend(outer, ObjValue(array));
  ListAppend(outer, Str("text"));

  Value copy = Copy(vm.ListMethods, ObjValue(outer), "copy");
  Value clone = Copy(vm.ListMethods, ObjValue(outer), "clone");
  ASSERT_TRUE(IsList(copy) && IsList(clone));
  EXPECT_NE(AsObj(copy), &outer->obj);
  EXPECT_EQ(AsList(copy)->items[0], ObjValue(inner));   // shallow: same inner list
  EXPECT_NE(AsList(clone)->items[0], ObjValue(inner));  // deep: a new inner list ...
  EXPECT_EQ(Show(AsList(clone)->items[0]), "[1]");      // ... with the same contents
  EXPECT_EQ(AsList(clone)->items[1], ObjValue(array));  // arrays inside lists are shared
  EXPECT_EQ(AsList(clone)->items[2], outer->items[2]);  // strings are shared
  // Growing inner after both calls shows the difference: the copy sees [1, 2] and the clone keeps
  // [1].
  ListAppend(inner, IntValue(2));
  EXPECT_EQ(Show(copy), "[[1, 2], <object>, \"text\"]");
  EXPECT_EQ(Show(clone), "[[1], <object>, \"text\"]");
#ifdef ZORV_GC_STRESS
  // In the stress build, at least one collection must have happened during the test; otherwise the
  // holds were never put to the test.
  EXPECT_GT(vm.collections, 0) << "the stress build did not collect";
#endif
}

// Copy and clone both keep the array's shape: one dimension of 3 with stride 1, and item 2 is
// still 9. Only clone replaces the nested array and the nested list with new ones.
TEST_F(CopiesTest, ArrayCloneCopiesNestedArrays) {
  ObjArray* inner = MakeArray(2);
  ObjList* list = NewHeldList();
  ObjArray* outer = MakeArray(3);
  outer->items[0] = ObjValue(inner);
  outer->items[1] = ObjValue(list);
  outer->items[2] = IntValue(9);
  Value copy = Copy(vm.ArrayMethods, ObjValue(outer), "copy");
  Value clone = Copy(vm.ArrayMethods, ObjValue(outer), "clone");
  ASSERT_TRUE(IsObjKind(OBJ_ARRAY, copy) && IsObjKind(OBJ_ARRAY, clone));
  for (Value result : {copy, clone}) {
    ObjArray* array = AsArray(result);
    EXPECT_EQ(array->dimCount, 1);
    EXPECT_EQ(array->count, 3);
    EXPECT_EQ(AsInt(array->dims[0]), 3);
    EXPECT_EQ(array->strides[0], 1);
    EXPECT_EQ(array->items[2], IntValue(9));
  }
  EXPECT_EQ(AsArray(copy)->items[0], ObjValue(inner));
  EXPECT_EQ(AsArray(copy)->items[1], ObjValue(list));
  EXPECT_TRUE(IsObjKind(OBJ_ARRAY, AsArray(clone)->items[0]));
  EXPECT_NE(AsArray(clone)->items[0], ObjValue(inner));
  EXPECT_NE(AsArray(clone)->items[1], ObjValue(list));
}

// The map clone keeps the same key string but gets a new instance of the same class. Setting size
// to 4 on the clone leaves the original at 3, while the shallow copy still points at the original
// instance.
TEST_F(CopiesTest, MapCloneCopiesInstancesAndSharesKeys) {
  ObjClass* klass = NewClass(AsString(Str("Thing")));
  Hold(ObjValue(klass));
  ObjInstance* thing = NewInstance(klass);
  Hold(ObjValue(thing));
  TableSet(&thing->fields, Str("size"), IntValue(3));
  ObjMap* map = NewMap();
  Hold(ObjValue(map));
  Value key = Str("thing");
  TableSet(&map->entries, key, ObjValue(thing));

  Value clone = Copy(vm.MapMethods, ObjValue(map), "clone");
  ASSERT_TRUE(IsMap(clone));
  Value keys = Method(vm.MapMethods, "keys", {Arg::Of(clone)});
  EXPECT_EQ(AsList(keys)->items[0], key);  // the same string object
  Value cloned;
  ASSERT_TRUE(TableGet(&AsMap(clone)->entries, key, &cloned));
  ASSERT_TRUE(IsObjKind(OBJ_INSTANCE, cloned));
  EXPECT_NE(cloned, ObjValue(thing));
  EXPECT_EQ(AsInstance(cloned)->klass, klass);
  Value size;
  ASSERT_TRUE(TableGet(&AsInstance(cloned)->fields, Str("size"), &size));
  EXPECT_EQ(size, IntValue(3));
  TableSet(&AsInstance(cloned)->fields, Str("size"), IntValue(4));
  ASSERT_TRUE(TableGet(&thing->fields, Str("size"), &size));
  EXPECT_EQ(size, IntValue(3));

  Value copy = Copy(vm.MapMethods, ObjValue(map), "copy");
  ASSERT_TRUE(TableGet(&AsMap(copy)->entries, key, &cloned));
  EXPECT_EQ(cloned, ObjValue(thing));
}

// Both methods carry private fields over. Clone gives the history list a new object; copy keeps
// the same one.
TEST_F(CopiesTest, InstanceCopiesTakePrivateFieldsToo) {
  ObjClass* klass = NewClass(AsString(Str("Account")));
  Hold(ObjValue(klass));
  ObjInstance* account = NewInstance(klass);
  Hold(ObjValue(account));
  ObjList* history = NewHeldList();
  TableSet(&account->fields, Str("owner"), Str("ana"));
  TableSet(&account->privateFields, Str("history"), ObjValue(history));
  // Past the inline entries, so the copy's fields must move to their own array.
  for (int i = 0; i < 10; i++) {
    char name[8];
    std::snprintf(name, sizeof name, "f%d", i);
    TableSet(&account->fields, Str(name), IntValue(i));
  }
  for (const char* method : {"copy", "clone"}) {
    Value copy = Copy(vm.InstanceMethods, ObjValue(account), method);
    ASSERT_TRUE(IsObjKind(OBJ_INSTANCE, copy)) << method;
    ObjInstance* other = AsInstance(copy);
    EXPECT_EQ(other->klass, klass);
    // Eleven live fields: owner plus f0 to f9.
    EXPECT_EQ(TableLiveCount(&other->fields), 11);
    Value value;
    ASSERT_TRUE(TableGet(&other->privateFields, Str("history"), &value)) << method;
    EXPECT_EQ(value == ObjValue(history), std::string(method) == "copy") << method;
    ASSERT_TRUE(TableGet(&other->fields, Str("f9"), &value));
    EXPECT_EQ(value, IntValue(9));
  }
}

// Copy and clone both keep the same struct definition and its two values. Only clone replaces the
// nested list.
TEST_F(CopiesTest, StructCopiesKeepTheDefinition) {
  ObjStructDef* definition = NewStructDef(AsString(Str("Pair")), 2);
  Hold(ObjValue(definition));
  definition->fieldNames[0] = AsString(Str("left"));
  definition->fieldNames[1] = AsString(Str("right"));
  ObjStruct* pair = NewStruct(definition);
  Hold(ObjValue(pair));
  ObjList* inner = NewHeldList();
  pair->values[0] = IntValue(1);
  pair->values[1] = ObjValue(inner);
  for (const char* method : {"copy", "clone"}) {
    Value copy = Copy(vm.StructMethods, ObjValue(pair), method);
    ASSERT_TRUE(IsObjKind(OBJ_STRUCT, copy)) << method;
    EXPECT_EQ(AsStruct(copy)->definition, definition);
    EXPECT_EQ(AsStruct(copy)->count, 2);
    EXPECT_EQ(AsStruct(copy)->values[0], IntValue(1));
    EXPECT_EQ(AsStruct(copy)->values[1] == ObjValue(inner), std::string(method) == "copy") << method;
  }
  // Clone takes no arguments, and one extra argument yields an exception value, not a crash.
  EXPECT_EQ(Show(Method(vm.StructMethods, "clone", {Arg::Of(ObjValue(pair)), 1})),
            "ERR_INVALID_ARG_NUMBER: Method 'clone()' takes no arguments, but got 1.");
}

// The list holds the map and the map holds the list. Clone must refuse whether it starts at the
// list or at the map; the shallow copy never descends, so it succeeds.
TEST_F(CopiesTest, CyclicValuesCloneToAnErrorAndCopyFine) {
  ObjList* list = NewHeldList();
  ObjMap* map = NewMap();
  Hold(ObjValue(map));
  ListAppend(list, IntValue(1));
  ListAppend(list, ObjValue(map));
  TableSet(&map->entries, Str("back"), ObjValue(list));  // list -> map -> list
  Value* top = vm.stackTop;

  EXPECT_EQ(Show(Copy(vm.ListMethods, ObjValue(list), "clone")),
            "ERR_INVALID_VALUE: Cannot clone a value that contains itself.");
  EXPECT_EQ(Show(Copy(vm.MapMethods, ObjValue(map), "clone")),
            "ERR_INVALID_VALUE: Cannot clone a value that contains itself.");
  // Only the two exception results that Method held remain on the stack, so a clone that fails
  // gives back the stack it used.
  EXPECT_EQ(vm.stackTop, top + 2);  // the two results only: partial copies were dropped

  Value copy = Copy(vm.ListMethods, ObjValue(list), "copy");
  ASSERT_TRUE(IsList(copy));
  EXPECT_EQ(AsList(copy)->items[1], ObjValue(map));

  // The same map twice, side by side, is no cycle.
  ObjMap* shared = NewMap();
  Hold(ObjValue(shared));
  ObjList* twice = NewHeldList();
  ListAppend(twice, ObjValue(shared));
  ListAppend(twice, ObjValue(shared));
  ObjList* plain = NewHeldList();
  ListAppend(plain, ObjValue(twice));
  ListAppend(plain, ObjValue(twice));
  // The expected output needs the clone to succeed, so an object reached twice along separate
  // paths must not be taken for a cycle.
  EXPECT_EQ(Show(Copy(vm.ListMethods, ObjValue(plain), "clone")), "[[<object>, <object>], [<object>, <object>]]");
}

TEST_F(CopiesTest, DeepNestingHasALimit) {
  // nest builds `depth` lists, each the only item of the next, with 7 at the bottom. Only the
  // newest level is held on the stack, and it keeps all the levels below it alive.
  auto nest = [](int depth) {
    ObjList* innermost = NewHeldList();
    ListAppend(innermost, IntValue(7));
    Value value = ObjValue(innermost);
    for (int i = 1; i < depth; i++) {
      ObjList* outer = NewList();
      // The new list is pushed before ListAppend, which may allocate, so a collection during the
      // append cannot free it.
      Push(ObjValue(outer));
      ListAppend(outer, value);
      Pop();
      value = ObjValue(outer);
      vm.stackTop[-1] = value;  // hold the newest level in place of the previous one
    }
    return value;
  };
  // Exactly kMaxCopyDepth levels still clone: following items[0] kMaxCopyDepth-1 times reaches the
  // [7] list. One level more gives the depth error.
  Value fine = nest(kMaxCopyDepth);
  Value clone = Copy(vm.ListMethods, fine, "clone");
  ASSERT_TRUE(IsList(clone));
  Value level = clone;
  for (int i = 1; i < kMaxCopyDepth; i++) level = AsList(level)->items[0];
  EXPECT_EQ(Show(level), "[7]");

  Value deep = nest(kMaxCopyDepth + 1);
  EXPECT_EQ(Show(Copy(vm.ListMethods, deep, "clone")),
            "ERR_RECURSION_DEPTH_EXCEEDED: Value is nested too deeply to clone.");
}

}  // namespace
