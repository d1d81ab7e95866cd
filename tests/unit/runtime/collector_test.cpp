/*
 * Checks the garbage collector against vm.objects, the list of every collectable object: nothing
 * is freed while vm.gcEnabled is 0, roots on the stack and in vm.globals survive, unreachable
 * objects and unreferenced interned strings go, and objects made permanent leave the list for
 * good. Each test switches collection on itself after the fixture's InitVM.
 */
#include "runtime_fixture.h"

// Linear walk of vm.objects; an object freed by a sweep is no longer linked here.
static bool InObjectsList(Obj* target) {
  for (Obj* object = vm.objects; object != nullptr; object = object->next) {
    if (object == target) return true;
  }
  return false;
}

TEST_F(RuntimeTest, NothingIsCollectedWhileCollectionIsOff) {
  ObjList* list = NewList();
  for (int i = 0; i < 20000; i++) ListAppend(list, IntValue(i));
  // 20000 appends pass the trigger, yet even an explicit CollectGarbage does not run.
  EXPECT_GT(vm.bytesAllocated, vm.nextGC);
  EXPECT_EQ(vm.collections, 0);
  CollectGarbage();
  EXPECT_EQ(vm.collections, 0);
  EXPECT_TRUE(InObjectsList((Obj*)list));
}

TEST_F(RuntimeTest, UnreachableObjectsAreCollectedAndRootsKept) {
  vm.gcEnabled = 1;
  ObjList* kept = NewList();
  Push(ObjValue(kept));
  ListAppend(kept, Str("inside"));
  ObjString* global = CopyCString("g");
  Push(ObjValue(global));
  Push(ObjValue(NewList()));
  TableSet(&vm.globals, ObjValue(global), Peek(0));
  // Dropping the top two slots leaves only kept on the stack; the string and the new list live on
  // only as a key and value of vm.globals.
  vm.stackTop -= 2;
  // Made last: a block freed earlier may be handed out again at the same address.
  ObjMap* dropped = NewMap();

  CollectGarbage();
  EXPECT_TRUE(InObjectsList((Obj*)kept));
  EXPECT_FALSE(InObjectsList((Obj*)dropped));
  EXPECT_EQ(kept->obj.mark, 0);  // marks are cleared by the sweep
  EXPECT_STREQ(AsCString(kept->items[0]), "inside");
  Value value;
  EXPECT_TRUE(TableGet(&vm.globals, ObjValue(global), &value));
  EXPECT_TRUE(IsList(value));
  // The next trigger is recomputed from what survived, times the growth factor.
  EXPECT_EQ(vm.nextGC, (uint32_t)((float)vm.bytesAllocated * vm.growthFactor));
  Pop();
}

TEST_F(RuntimeTest, StringTableIsWeak) {
  vm.gcEnabled = 1;
  ObjString* early = CopyCString("before the first run");
  Push(ObjValue(early));
  // Moves every object made so far, the pushed string included, out of vm.objects, which is why
  // the list is empty afterwards.
  PromoteToPermanent();
  Pop();
  EXPECT_EQ(vm.objects, nullptr);

  ObjString* late = CopyCString("made during the run");
  // Only the unrooted string made after promotion counts as collectable; collecting it also
  // removes its entry from vm.strings.
  EXPECT_EQ(vm.collectableStrings, 1);
  int32_t live = TableLiveCount(&vm.strings);
  CollectGarbage();
  EXPECT_EQ(TableLiveCount(&vm.strings), live - 1);
  EXPECT_EQ(vm.collectableStrings, 0);
  (void)late;
  // Permanent strings stay even though nothing refers to them.
  EXPECT_EQ(CopyCString("before the first run"), early);
}

TEST_F(RuntimeTest, RegisteredObjectsBecomePermanent) {
  vm.gcEnabled = 1;
  PromoteToPermanent();
  Obj* before = vm.objects;
  // Collection is off while the constant is defined, so nothing is swept before it is registered.
  vm.gcEnabled = 0;
  Table table;
  InitTable(&table);
  DefineConstant(&table, "answer", IntValue(42));
  vm.gcEnabled = 1;
  // The objects added ahead of before become permanent, so the list head returns to before.
  MakePermanentSince(before);
  EXPECT_EQ(vm.objects, before);
  FreeTable(&table);
  CollectGarbage();
  // Still interned: it was made permanent.
  EXPECT_EQ(TableFindString(&vm.strings, "answer", 6, HashString("answer", 6)) != nullptr, true);
}

TEST_F(RuntimeTest, ClearedFileCanStillBeCollected) {
  vm.gcEnabled = 1;
  ObjFile* file = NewFile();
  // The sweep must still free a file whose path has already been cleared to null.
  ClearObjectContents((Obj*)file);
  EXPECT_EQ(file->path, nullptr);
  CollectGarbage();
  EXPECT_FALSE(InObjectsList((Obj*)file));
}
