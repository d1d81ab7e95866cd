// Dispatch loop, containers, calls, closures and classes, driven by chunks
// from the test assembler.
#include <vector>

#include "tests/unit/interpreter/test_support.h"
#include "vm/errors.h"
#include "vm/debug_hooks.h"
#include "vm/events.h"

using InterpreterTest = VMTest;

TEST_F(InterpreterTest, U16OperandsAreBigEndianAndSlotsUseTheLowByte) {
  Assembler main("<main>");
  // 258 filler constants push the next index to 258, which needs both bytes of a u16 operand.
  for (int i = 0; i < 258; i++) main.Constant(NIL_VAL);
  ASSERT_EQ(main.Constant(IntValue(77)), 258);
  // The bytes 0x01 0x02, read high byte first, give 0x0102 = 258, the constant 77; read the other
  // way they would give 513.
  main.Op(OP_CONSTANT).Byte(0x01).Byte(0x02).Global(OP_DEFGLOBAL, "k");
  // Slots 1 to 5 then hold 11, 2, 3, 4 and 5.
  main.Int(11);  // slot 1
  for (int i = 2; i <= 5; i++) main.Int(i);
  // GETLOCAL takes two operand bytes but uses only the low one: 0x0105 selects slot 5, holding 5,
  // not slot 261.
  main.Op(OP_GETLOCAL).Byte(0x01).Byte(0x05).Global(OP_DEFGLOBAL, "r");  // slot 5
  main.ReturnNil();
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalInt("k"), 77);
  EXPECT_EQ(GlobalInt("r"), 5);
}

TEST_F(InterpreterTest, LoopWithDistanceThreeJumpsToItself) {
  // A LOOP 3 placed right after itself would spin; here it follows a counter test.
  Assembler main("<main>");
  main.Int(0);  // slot 1
  int top = main.Here();
  // Each pass adds one to the counter in slot 1 and tests it against 3; after the third pass 3 < 3
  // is false and the loop ends with n = 3.
  main.GetLocal(1).Op(OP_INC).SetLocal(1).Int(3).Op(OP_LES);
  int done = main.Jump(OP_JUMP_IF_FALSE_POP);
  main.Loop(top);
  main.Patch(done);
  main.GetLocal(1).Global(OP_DEFGLOBAL, "n").ReturnNil();
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalInt("n"), 3);
  Assembler probe("p");
  int at = probe.Here();
  // A LOOP back to its own start encodes distance 3, the size of the opcode and its two operand
  // bytes, so the distance is counted from after the operands.
  probe.Loop(at);
  EXPECT_EQ(probe.function()->chunk.code[1], 0);
  EXPECT_EQ(probe.function()->chunk.code[2], 3);
}

TEST_F(InterpreterTest, SwitchWithThreeLabels) {
  struct Case {
    int subject;
    const char* expected;
  };
  for (const Case& c : {Case{2, "matched"}, Case{3, "matched"}, Case{1, "matched"}, Case{4, "default"}}) {
    Restart();
    Assembler main("<main>");
    main.Int(c.subject);
    // SWCASE 3 compares the subject with the three labels 1, 2 and 3 pushed after it.
    main.Int(1).Int(2).Int(3).Op(OP_SWCASE, 3);
    // When no label matches, JUMP_CMP goes to the default branch with the subject still on the
    // stack; on a match the body is entered with the subject already gone.
    int next = main.Jump(OP_JUMP_CMP);
    RecordDepth(main, "bodyDepth");  // the subject is popped in the body
    main.Str("matched").Global(OP_DEFGLOBAL, "r");
    int end = main.Jump(OP_JUMP);
    main.Patch(next);
    // Only the default branch pops the subject itself, which is why both paths end at depth 1.
    main.Op(OP_POP).Str("default").Global(OP_DEFGLOBAL, "r");
    main.Patch(end);
    RecordDepth(main, "depth0");
    main.ReturnNil();
    ASSERT_EQ(RunMain(main.function()), 0) << c.subject;
    EXPECT_EQ(GlobalText("r"), c.expected) << c.subject;
    EXPECT_EQ(GlobalInt("depth0"), 1) << c.subject;
    if (std::string(c.expected) == "matched") {
      EXPECT_EQ(GlobalInt("bodyDepth"), 1);
    }
  }
}

TEST_F(InterpreterTest, ArrayIndexingByDimensionsAndFlatPosition) {
  Assembler main("<main>");
  // Dimensions 3 and 4 make an array of 12 items at flat positions 0 to 11.
  main.Int(3).Int(4).Op(OP_BUILD_ARRAY, 2).Global(OP_DEFGLOBAL, "a");
  for (int i = 0; i < 12; i++) {
    // SET_IN_ARRAY addresses the flat position, so item i holds i * 10.
    main.Global(OP_GETGLOBAL, "a").Int(i).Int(i * 10).Op(OP_SET_IN_ARRAY).Op(OP_POP);
  }
  // a[1][2]: flat position 6.
  main.Global(OP_GETGLOBAL, "a").Int(1).Op(OP_LOAD_INDEX).Int(2).Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 2);
  main.Global(OP_DEFGLOBAL, "r1");
  // a[7]: one index addresses the storage directly.
  main.Global(OP_GETGLOBAL, "a").Int(7).Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 1).Global(OP_DEFGLOBAL, "r2");
  // a[1][2] = 99, then read back as a[6].
  main.Global(OP_GETGLOBAL, "a").Int(1).Op(OP_LOAD_INDEX).Int(2).Int(99).Op(OP_STORE_INDEX).Op(OP_POP);
  main.Global(OP_GETGLOBAL, "a").Int(6).Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 1).Global(OP_DEFGLOBAL, "r3");
  // a[7] = 123 with an integer local below the array: the local is not taken as an index.
  main.Int(5);
  // Position 7 is set to 123; the 5 in slot 1 sits below the array and is not counted as one of
  // its indices.
  main.Global(OP_GETGLOBAL, "a").Int(7).Int(123).Op(OP_STORE_INDEX).Op(OP_POP);
  main.GetLocal(1).Global(OP_DEFGLOBAL, "local");
  // [1][3] is 1 * 4 + 3 = 7, where 123 was stored.
  main.Global(OP_GETGLOBAL, "a").Int(1).Op(OP_LOAD_INDEX).Int(3).Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 2);
  main.Global(OP_DEFGLOBAL, "r4");
  Guarded(main, [](Assembler& a) {
    // Position 12 is one past the last item and raises.
    a.Global(OP_GETGLOBAL, "a").Int(12).Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 1).Op(OP_POP);
  });
  RecordDepth(main, "depth0");
  main.ReturnNil();

  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalInt("r1"), 60);
  EXPECT_EQ(GlobalInt("r2"), 70);
  EXPECT_EQ(GlobalInt("r3"), 99);
  EXPECT_EQ(GlobalInt("local"), 5);
  EXPECT_EQ(GlobalInt("r4"), 123);
  EXPECT_EQ(GlobalText("errName"), "ERR_INDEX_OUT_OF_RANGE");
  EXPECT_EQ(GlobalText("errMessage"), "Array index out of range.");
  // The depth is 2 here because the local 5 still occupies slot 1.
  EXPECT_EQ(GlobalInt("depth0"), 2);
}

TEST_F(InterpreterTest, ArraysInsideListsAndIndicesComputedByCalls) {
  // pick(): catches an error of its own, then answers 2.
  Assembler pick("pick");
  // pick raises and catches an error of its own before it returns 2.
  Guarded(pick, [](Assembler& a) { a.Global(OP_GETGLOBAL, "missing").Op(OP_POP); });
  pick.Int(2).Return();
  Assembler main("<main>");
  main.Closure(pick.function()).Global(OP_DEFGLOBAL, "pick");
  // A 2 × 3 array in which flat position 5 gets 55.
  main.Int(2).Int(3).Op(OP_BUILD_ARRAY, 2).Global(OP_DEFGLOBAL, "a");
  main.Global(OP_GETGLOBAL, "a").Int(5).Int(55).Op(OP_SET_IN_ARRAY).Op(OP_POP);
  // The list holds a single item, the array, so xs[0] is that same object.
  main.Global(OP_GETGLOBAL, "a").Op(OP_BUILD_LIST).Short(1).Global(OP_DEFGLOBAL, "xs");
  // xs[0] is the array itself; xs[0][5] indexes it.
  main.Global(OP_GETGLOBAL, "xs").Int(0).Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 1).Global(OP_DEFGLOBAL, "r1");
  // Once xs[0] yields the array, the next index goes into it: position 5 holds 55.
  main.Global(OP_GETGLOBAL, "xs").Int(0).Op(OP_LOAD_INDEX).Int(5).Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 2);
  main.Global(OP_DEFGLOBAL, "r2");
  // a[1][pick()]: the call unwinds a try block of its own while a waits for indices.
  main.Global(OP_GETGLOBAL, "a").Int(1).Op(OP_LOAD_INDEX).Global(OP_GETGLOBAL, "pick").Call(0);
  main.Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 2).Global(OP_DEFGLOBAL, "r3");
  RecordDepth(main, "depth0");
  main.ReturnNil();
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalValue("r1"), GlobalValue("a"));
  EXPECT_EQ(GlobalInt("r2"), 55);
  EXPECT_EQ(GlobalInt("r3"), 55);
  EXPECT_EQ(GlobalInt("depth0"), 1);
}

// Each program runs `body` in a try block; the stack must be as before.
struct ErrorCase {
  // label names the case in failure output, body runs inside the try block, and name and message
  // are what the caught error must carry.
  const char* label;
  void (*body)(Assembler&);
  const char* name;
  const char* message;
};

TEST_F(InterpreterTest, LeftOpenCasesRaiseAndKeepTheStackBalanced) {
  const ErrorCase cases[] = {
      {"USEMODULE 25", [](Assembler& a) { a.Op(OP_USEMODULE, 25); }, "ERR_MODULE_NOT_FOUND",
       "Module '<unknown>' not found or not imported."},
      {"GETMODULE 20", [](Assembler& a) { a.Op(OP_GETMODULE, 20).Op(OP_POP); }, "ERR_MODULE_NOT_FOUND",
       "Module '<unknown>' not found or not imported."},
      {"GETMODULE 255", [](Assembler& a) { a.Op(OP_GETMODULE, 255).Op(OP_POP); }, "ERR_MODULE_NOT_FOUND",
       "Module '<unknown>' not found or not imported."},
      {"string item from an integer",
       [](Assembler& a) { a.Str("abc").Int(1).Int(5).Op(OP_STORE_INDEX).Op(OP_POP); }, "ERR_TYPE_MISMATCH",
       "String item assignment requires a string value."},
      {"string item from an empty string",
       [](Assembler& a) { a.Str("abc").Int(1).Str("").Op(OP_STORE_INDEX).Op(OP_POP); }, "ERR_INVALID_VALUE",
       "String item assignment requires a non-empty string value."},
      {"negative dimension", [](Assembler& a) { a.Int(-1).Op(OP_BUILD_ARRAY, 1).Op(OP_POP); }, "ERR_INVALID_VALUE",
       "Array dimension must be a non-negative integer."},
      {"double dimension", [](Assembler& a) { a.Int(2).Num(2.5).Op(OP_BUILD_ARRAY, 2).Op(OP_POP); },
       "ERR_INVALID_VALUE", "Array dimension must be a non-negative integer."},
      {"overflowing dimensions",
       [](Assembler& a) { a.Int(65536).Int(65536).Op(OP_BUILD_ARRAY, 2).Op(OP_POP); }, "ERR_INVALID_VALUE",
       "Array is too large."},
      {"module member of a non-module", [](Assembler& a) { a.Int(1).Named(OP_GETMODULPROP, "x").Op(OP_POP); },
       "ERR_TYPE_MISMATCH", "Only modules have members."},
      {"undefined global", [](Assembler& a) { a.Global(OP_GETGLOBAL, "nothing").Op(OP_POP); }, "ERR_NAME_NOT_FOUND",
       "Undefined variable 'nothing'."},
      {"list index type", [](Assembler& a) { a.Op(OP_BUILD_LIST).Short(0).Str("x").Op(OP_LOAD_INDEX).Op(OP_POP); },
       "ERR_TYPE_MISMATCH", "List index must be an integer."},
      {"negative list index",
       [](Assembler& a) { a.Int(1).Op(OP_BUILD_LIST).Short(1).Int(-1).Op(OP_LOAD_INDEX).Op(OP_POP); },
       "ERR_INDEX_OUT_OF_RANGE", "List index out of range."},
      {"missing map key",
       [](Assembler& a) { a.Op(OP_BUILD_MAP).Short(0).Str("k").Op(OP_LOAD_INDEX).Op(OP_POP); }, "ERR_KEY_NOT_FOUND",
       "The given key was not present in the map."},
      {"unhashable map literal key",
       [](Assembler& a) { a.Op(OP_BUILD_LIST).Short(0).Int(1).Op(OP_BUILD_MAP).Short(1).Op(OP_POP); }, "ERR_TYPE_MISMATCH",
       "A map key must be a hashable type (string, integer, bool, or nil)."},
      {"not indexable", [](Assembler& a) { a.Int(1).Int(0).Op(OP_LOAD_INDEX).Op(OP_POP); }, "ERR_TYPE_MISMATCH",
       "This object type is not indexable."},
      {"not iterable", [](Assembler& a) { a.Int(1).Op(OP_BUILD_ITER).Op(OP_POP); }, "ERR_TYPE_MISMATCH",
       "Object is not iterable."},
      {"call a number", [](Assembler& a) { a.Int(1).Call(0).Op(OP_POP); }, "ERR_TYPE_MISMATCH",
       "Can only call functions and classes."},
      {"list literal of 300 values",
       [](Assembler& a) {
         // 300 values pushed in one frame overflow the value stack; this is raised as a catchable
         // error, not as a fatal one.
         for (int i = 0; i < 300; i++) a.Int(i);
         a.Op(OP_BUILD_LIST).Short(300).Op(OP_POP);
       },
       "ERR_RECURSION_DEPTH_EXCEEDED", "Stack overflow."},
  };
  // Each case gets a fresh VM, so errName and errMessage come from that case alone.
  for (const ErrorCase& c : cases) {
    Restart();
    Assembler main("<main>");
    Guarded(main, c.body);
    RecordDepth(main, "depth0");
    main.ReturnNil();
    ASSERT_EQ(RunMain(main.function()), 0) << c.label;
    EXPECT_EQ(GlobalText("errName"), c.name) << c.label;
    EXPECT_EQ(GlobalText("errMessage"), c.message) << c.label;
    // Depth 1 after the handler shows that every value the body pushed was discarded by unwinding.
    EXPECT_EQ(GlobalInt("depth0"), 1) << c.label;
  }
}

TEST_F(InterpreterTest, TypeCodesAndItemCountsAnswerEveryValue) {
  struct Case {
    const char* label;
    // make builds the value the case pushes; type is what OP_TYPE answers and count is what
    // OP_VAL_ITEM_COUNT answers.
    Value (*make)();
    int type;
    int count;
  };
  const Case cases[] = {
      {"true", [] { return TRUE_VAL; }, 0, 1},
      {"nil", [] { return NIL_VAL; }, 1, 1},
      {"integer", [] { return IntValue(3); }, 2, 1},
      {"double", [] { return DoubleValue(1.5); }, 3, 1},
      {"error value", [] { return ErrorValue(3); }, 5, 1},
      {"string", [] { return ObjValue(CopyCString("abcd")); }, 12, 4},
      {"class", [] { return ObjValue(NewClass(CopyCString("K"))); }, 7, 1},
      {"enumeration", [] { return ObjValue(NewEnum(CopyCString("E"))); }, 22, 1},
      {"function", [] { return ObjValue(NewFunction()); }, 9, 1},
  };
  for (const Case& c : cases) {
    Restart();
    Assembler main("<main>");
    Value value = c.make();
    // TYPE and VAL_ITEM_COUNT each replace the value with their answer, so the value is pushed
    // again for each question.
    main.Push(value).Op(OP_TYPE).Global(OP_DEFGLOBAL, "type");
    main.Push(value).Op(OP_VAL_ITEM_COUNT).Global(OP_DEFGLOBAL, "count");
    // Counting an iterator over the value checks that the iterator reports the same number of
    // items as the value.
    main.Push(value).Op(OP_BUILD_ITER).Op(OP_VAL_ITEM_COUNT).Global(OP_DEFGLOBAL, "iteratorCount");
    RecordDepth(main, "depth0");
    main.ReturnNil();
    // BUILD_ITER refuses what is not a collection, which ends this run unhandled.
    testing::internal::CaptureStderr();
    // The result goes unchecked: for every case but the string, BUILD_ITER raises an error no try
    // block catches, and that ends the run after type and count were stored.
    RunMain(main.function());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(GlobalInt("type"), c.type) << c.label;
    EXPECT_EQ(GlobalInt("count"), c.count) << c.label;
    // Only the string gets past BUILD_ITER, so only its iterator count and final depth exist.
    if (IsString(value)) {
      EXPECT_EQ(GlobalInt("iteratorCount"), c.count) << c.label;
      EXPECT_EQ(GlobalInt("depth0"), 1) << c.label;
    }
  }
}

TEST_F(InterpreterTest, StoreIndexOnAStringMakesANewString) {
  Assembler main("<main>");
  main.Str("abc").Global(OP_DEFGLOBAL, "old");
  // Replacing index 1 with X yields a new string aXc, while old still holds abc.
  main.Global(OP_GETGLOBAL, "old").Int(1).Str("X").Op(OP_STORE_INDEX).Global(OP_DEFGLOBAL, "new");
  main.ReturnNil();
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalText("old"), "abc");
  EXPECT_EQ(GlobalText("new"), "aXc");
}

TEST_F(InterpreterTest, SetGlobalOnAnUndefinedNameLeavesNoGlobal) {
  Assembler main("<main>");
  // SETGLOBAL on a name never defined raises instead of creating the global.
  Guarded(main, [](Assembler& a) { a.Int(1).Global(OP_SETGLOBAL, "ghost").Op(OP_POP); });
  main.ReturnNil();
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalText("errMessage"), "Undefined variable 'ghost'.");
  // The failed assignment leaves no entry for ghost in the table.
  EXPECT_TRUE(IsEmptySlot(GlobalValue("ghost")));
}

// A name remembers where the globals table held it: after the table grows, or
// in a VM made again, the entry is elsewhere and each use must still find it.
TEST_F(InterpreterTest, GlobalsAreFoundAfterTheTableGrowsAndInAVMMadeAgain) {
  // The second round runs in the VM made again by Restart at the end of the first.
  for (int round = 0; round < 2; round++) {
    Assembler main("<main>");
    main.Int(1).Global(OP_DEFGLOBAL, "x");
    main.Global(OP_GETGLOBAL, "x").Global(OP_DEFGLOBAL, "before");
    // 300 more definitions make the globals table grow, which moves the entries defined before
    // them.
    for (int i = 0; i < 300; i++) main.Int(i).Global(OP_DEFGLOBAL, ("g" + std::to_string(i)).c_str());
    main.Int(2).Global(OP_SETGLOBAL, "x").Op(OP_POP);
    main.Global(OP_GETGLOBAL, "x").Global(OP_DEFGLOBAL, "after");
    // Defining x again reuses its entry, so the count grows by 304: x, before, after, last, and g0
    // to g299.
    main.Int(3).Global(OP_DEFGLOBAL, "x");  // defined again: the same entry
    main.Global(OP_GETGLOBAL, "g299").Global(OP_DEFGLOBAL, "last");
    main.ReturnNil();
    const int32_t globalsBefore = TableLiveCount(&vm.globals);
    ASSERT_EQ(RunMain(main.function()), 0);
    EXPECT_EQ(GlobalInt("before"), 1);
    EXPECT_EQ(GlobalInt("after"), 2);
    EXPECT_EQ(GlobalInt("x"), 3);
    EXPECT_EQ(GlobalInt("last"), 299);
    EXPECT_EQ(TableLiveCount(&vm.globals), globalsBefore + 304);
    Restart();
  }
}

TEST_F(InterpreterTest, IteratorsWalkStringsListsMapsAndArrays) {
  // sum of the items of the list [1, 2, 3] and the characters of "xy"
  Assembler main("<main>");
  main.Int(0).Global(OP_DEFGLOBAL, "sum");
  // The iterator stays in slot 1 for the whole loop.
  main.Int(1).Int(2).Int(3).Op(OP_BUILD_LIST).Short(3).Op(OP_BUILD_ITER);  // slot 1: iterator
  int top = main.Here();
  // ITER_CHECK leaves the iterator in place and pushes whether an item remains; JUMP_IF_FALSE_POP
  // takes that answer off.
  main.Op(OP_ITER_CHECK);
  int done = main.Jump(OP_JUMP_IF_FALSE_POP);
  // ITER_GET turns the copy of the iterator into the current item, which is added to sum: 1 + 2 +
  // 3 = 6.
  main.GetLocal(1).Op(OP_ITER_GET).Global(OP_GETGLOBAL, "sum").Op(OP_ADD).Global(OP_SETGLOBAL, "sum").Op(OP_POP);
  // ITER_INC pushes an extra value above the iterator; popping it keeps slot 1 on top.
  main.Op(OP_ITER_INC).Op(OP_POP);
  main.Loop(top);
  main.Patch(done);
  // The iterator is dropped once the loop ends.
  main.Op(OP_POP);
  // Iterating a map yields its values, so the first item is 5, not the key k.
  main.Str("k").Int(5).Op(OP_BUILD_MAP).Short(1).Op(OP_BUILD_ITER).Op(OP_ITER_GET).Global(OP_DEFGLOBAL, "mapItem");
  // One step over xy reaches its second character, given as the one-character string y.
  main.Str("xy").Op(OP_BUILD_ITER).Op(OP_ITER_INC).Op(OP_POP).Op(OP_ITER_GET).Global(OP_DEFGLOBAL, "charItem");
  RecordDepth(main, "depth0");
  main.ReturnNil();
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalInt("sum"), 6);
  EXPECT_EQ(GlobalInt("mapItem"), 5);
  EXPECT_EQ(GlobalText("charItem"), "y");
  EXPECT_EQ(GlobalInt("depth0"), 1);
}

// A class C with constructors for one and two arguments that record which ran.
static void DefineConstructor(Assembler& main, const char* name, int arity, const char* tag) {
  Assembler init(name, arity);
  // The constructor stores its tag on the receiver in slot 0 and returns the receiver, so the call
  // yields the new object.
  init.GetLocal(0).Str(tag).Named(OP_SET_PROPERTY, "tag").Op(OP_POP).GetLocal(0).Return();
  // The closure becomes a method of the class that is still on main's stack.
  main.Closure(init.function()).Named(OP_METHOD, name);
}

TEST_F(InterpreterTest, ConstructorIsChosenByArityAndTheCacheResets) {
  Assembler main("<main>");
  main.Named(OP_CLASS, "C");
  DefineConstructor(main, "init@1", 1, "one");
  DefineConstructor(main, "init@2", 2, "two");
  DefineConstructor(main, "init@9", 9, "nine");
  main.Global(OP_DEFGLOBAL, "C");
  // One argument selects the one-argument constructor, and two arguments select the two-argument
  // one.
  main.Global(OP_GETGLOBAL, "C").Int(1).Call(1).Named(OP_GET_PROPERTY, "tag").Global(OP_DEFGLOBAL, "r1");
  main.Global(OP_GETGLOBAL, "C").Int(1).Int(2).Call(2).Named(OP_GET_PROPERTY, "tag").Global(OP_DEFGLOBAL, "r2");
  // With no argument there is no matching constructor, yet the call still gives a value, whose
  // type code is 10.
  main.Global(OP_GETGLOBAL, "C").Call(0).Op(OP_TYPE).Global(OP_DEFGLOBAL, "bare");
  // The nine-argument call runs twice, so the second call comes after the first has already looked
  // the constructor up.
  for (int round = 0; round < 2; round++) {
    main.Global(OP_GETGLOBAL, "C");
    for (int i = 0; i < 9; i++) main.Int(i);
    main.Call(9).Named(OP_GET_PROPERTY, "tag").Global(OP_DEFGLOBAL, "r9");
  }
  // Redefining the one-argument constructor after a call clears the cache.
  main.Global(OP_GETGLOBAL, "C");
  DefineConstructor(main, "init@1", 1, "one again");
  main.Op(OP_POP);
  // After the redefinition, the one-argument call must run the new constructor, not the one found
  // earlier.
  main.Global(OP_GETGLOBAL, "C").Int(1).Call(1).Named(OP_GET_PROPERTY, "tag").Global(OP_DEFGLOBAL, "r3");
  // No constructor takes three arguments.
  Guarded(main, [](Assembler& a) { a.Global(OP_GETGLOBAL, "C").Int(1).Int(2).Int(3).Call(3).Op(OP_POP); });
  RecordDepth(main, "depth0");
  main.ReturnNil();

  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalText("r1"), "one");
  EXPECT_EQ(GlobalText("r2"), "two");
  EXPECT_EQ(GlobalInt("bare"), 10);
  EXPECT_EQ(GlobalText("r9"), "nine");
  EXPECT_EQ(GlobalText("r3"), "one again");
  EXPECT_EQ(GlobalText("errName"), "ERR_INVALID_ARG_NUMBER");
  EXPECT_EQ(GlobalText("errMessage"), "No constructor found for class 'C' that takes 3 arguments.");
  EXPECT_EQ(GlobalInt("depth0"), 1);
  ObjClass* klass = AsClass(GlobalValue("C"));
  // initCache is indexed by argument count: slot 1 holds the constructor found again, slot 3 holds
  // nil after the failed lookup, and slot 4, never asked for, still holds raw zero.
  EXPECT_TRUE(IsObjKind(OBJ_CLOSURE, klass->initCache[1]));
  EXPECT_EQ(klass->initCache[3], NIL_VAL);
  EXPECT_EQ(klass->initCache[4], (Value)0);
}

TEST_F(InterpreterTest, TwoClosuresShareOneUpvalue) {
  Assembler setter("setX", 1);
  setter.GetLocal(1).Op(OP_SET_UPVALUE, 0).Op(OP_POP).ReturnNil();
  Assembler getter("getX", 0);
  getter.Op(OP_GET_UPVALUE, 0).Return();
  Assembler outer("outer", 0);
  outer.Int(1);  // x in slot 1
  // Both closures capture slot 1 of outer, so they must share one upvalue object.
  outer.Closure(setter.function(), {{true, 1}}).Closure(getter.function(), {{true, 1}});
  outer.Op(OP_BUILD_LIST).Short(2);
  // Writing 7 into slot 1 after the closures exist is seen by both through the open upvalue.
  outer.Int(7).SetLocal(1).Op(OP_POP);  // seen by both closures
  // Returning the list ends outer's frame, which closes the shared upvalue over its last value 7.
  outer.Return();

  Assembler main("<main>");
  main.Closure(outer.function()).Call(0).Global(OP_DEFGLOBAL, "fs");
  main.Global(OP_GETGLOBAL, "fs").Int(1).Op(OP_LOAD_INDEX).Call(0).Global(OP_DEFGLOBAL, "r1");
  // The setter writes 42 into the shared upvalue, and the getter then reads 42.
  main.Global(OP_GETGLOBAL, "fs").Int(0).Op(OP_LOAD_INDEX).Int(42).Call(1).Op(OP_POP);
  main.Global(OP_GETGLOBAL, "fs").Int(1).Op(OP_LOAD_INDEX).Call(0).Global(OP_DEFGLOBAL, "r2");
  RecordDepth(main, "depth0");
  main.ReturnNil();

  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalInt("r1"), 7);
  EXPECT_EQ(GlobalInt("r2"), 42);
  EXPECT_EQ(GlobalInt("depth0"), 1);
  ObjList* fs = AsList(GlobalValue("fs"));
  EXPECT_EQ(AsClosure(fs->items[0])->upvalues[0], AsClosure(fs->items[1])->upvalues[0]);
  EXPECT_EQ(vm.openUpvalues, nullptr);
}

TEST_F(InterpreterTest, PrivateMethodsAreReachableOnlyFromInside) {
  Assembler secret("secret", 0, 1);
  secret.Str("from inside").Return();
  Assembler reveal("reveal", 0);
  // reveal calls secret on its own receiver from inside the class, which is allowed.
  reveal.GetLocal(0).Named(OP_INVOKE_INSIDE, "secret", 0).Return();

  Assembler main("<main>");
  main.Named(OP_CLASS, "C").Closure(secret.function()).Named(OP_METHOD, "secret");
  main.Closure(reveal.function()).Named(OP_METHOD, "reveal").Global(OP_DEFGLOBAL, "C");
  main.Named(OP_CLASS, "D").Global(OP_DEFGLOBAL, "D");
  main.Global(OP_GETGLOBAL, "C").Global(OP_GETGLOBAL, "D").Op(OP_INHERIT).Op(OP_POP);
  main.Global(OP_GETGLOBAL, "C").Call(0).Named(OP_INVOKE, "reveal", 0).Global(OP_DEFGLOBAL, "r1");
  // Calling secret on a C instance from top-level code is refused with a permission error.
  Guarded(main, [](Assembler& a) { a.Global(OP_GETGLOBAL, "C").Call(0).Named(OP_INVOKE, "secret", 0).Op(OP_POP); });
  // The message and name are copied out before the next Guarded overwrites them.
  main.Global(OP_GETGLOBAL, "errMessage").Global(OP_DEFGLOBAL, "outside");
  main.Global(OP_GETGLOBAL, "errName").Global(OP_DEFGLOBAL, "outsideName");
  // A D instance does not find secret at all, so this error reports an undefined method instead.
  Guarded(main, [](Assembler& a) { a.Global(OP_GETGLOBAL, "D").Call(0).Named(OP_INVOKE, "secret", 0).Op(OP_POP); });
  RecordDepth(main, "depth0");
  main.ReturnNil();

  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalText("r1"), "from inside");
  EXPECT_EQ(GlobalText("outsideName"), "ERR_PERMISSION_DENIED");
  EXPECT_EQ(GlobalText("outside"), "Cannot access private method 'secret' from class 'C'.");
  EXPECT_EQ(GlobalText("errMessage"), "Undefined method 'secret' for class 'D'.");
  EXPECT_EQ(GlobalInt("depth0"), 1);
}

TEST_F(InterpreterTest, FieldHoldingAClosureIsCalledBeforeAMethod) {
  Assembler field("field", 1);
  // The closure in the field adds 100 to its argument.
  field.GetLocal(1).Int(100).Op(OP_ADD).Return();
  Assembler method("f", 1);
  method.Str("method").Return();
  Assembler main("<main>");
  // The class is called with no arguments right after its method f is defined, and the result is
  // stored as o.
  main.Named(OP_CLASS, "C").Closure(method.function()).Named(OP_METHOD, "f").Call(0).Global(OP_DEFGLOBAL, "o");
  main.Global(OP_GETGLOBAL, "o").Closure(field.function()).Named(OP_SET_PROPERTY, "f").Op(OP_POP);
  // INVOKE f finds the field first, so the result is 1 + 100 = 101 and not the string method.
  main.Global(OP_GETGLOBAL, "o").Int(1).Named(OP_INVOKE, "f", 1).Global(OP_DEFGLOBAL, "r");
  main.ReturnNil();
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalInt("r"), 101);
}

TEST_F(InterpreterTest, StructuresKeepDefaultsAndRefuseExtraArguments) {
  Assembler main("<main>");
  // STRUCT 2 takes two name-and-default pairs: x with 1 and y with 2.
  main.Str("x").Int(1).Str("y").Int(2).Named(OP_STRUCT, "P", 2).Global(OP_DEFGLOBAL, "P");
  // One argument fills x, and y keeps its default 2.
  main.Global(OP_GETGLOBAL, "P").Int(10).Call(1).Global(OP_DEFGLOBAL, "p");
  main.Global(OP_GETGLOBAL, "p").Named(OP_GET_PROPERTY, "x").Global(OP_DEFGLOBAL, "x");
  main.Global(OP_GETGLOBAL, "p").Named(OP_GET_PROPERTY, "y").Global(OP_DEFGLOBAL, "y");
  // Three arguments for two fields raise.
  Guarded(main, [](Assembler& a) { a.Global(OP_GETGLOBAL, "P").Int(1).Int(2).Int(3).Call(3).Op(OP_POP); });
  main.Global(OP_GETGLOBAL, "errMessage").Global(OP_DEFGLOBAL, "tooMany");
  // An unknown field raises, and the message lists the fields that do exist.
  Guarded(main, [](Assembler& a) { a.Global(OP_GETGLOBAL, "p").Named(OP_GET_PROPERTY, "z").Op(OP_POP); });
  RecordDepth(main, "depth0");
  main.ReturnNil();
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalInt("x"), 10);
  EXPECT_EQ(GlobalInt("y"), 2);
  EXPECT_EQ(GlobalText("tooMany"), "Struct 'P' has 2 fields but got 3 arguments.");
  EXPECT_EQ(GlobalText("errMessage"), "Struct 'P' has no field 'z' (fields: x, y).");
  EXPECT_EQ(GlobalInt("depth0"), 1);
}

// g(n): the global g called with n - 1 until n is 0 (n + 1 frames).
static ObjFunction* CountDown() {
  Assembler g("g", 1);
  // n is compared with 0; when they are equal, g returns 0 without recursing.
  g.GetLocal(1).Int(0).Op(OP_EQU);
  int recurse = g.Jump(OP_JUMP_IF_FALSE_POP);
  g.Int(0).Return();
  g.Patch(recurse);
  // Otherwise g calls the global g with n - 1 and returns that result.
  g.Global(OP_GETGLOBAL, "g").GetLocal(1).Op(OP_DEC).Call(1).Return();
  return g.function();
}

TEST_F(InterpreterTest, DeepRecursionRaisesACatchableError) {
  // f(n) calls f(n + 1) for ever, from a try block at the top level.
  Assembler f("f", 1);
  // f has no base case, so its recursion ends only with the depth error.
  f.Global(OP_GETGLOBAL, "f").GetLocal(1).Op(OP_INC).Call(1).Return();
  ObjFunction* g = CountDown();

  Assembler main("<main>");
  main.Closure(f.function()).Global(OP_DEFGLOBAL, "f").Closure(g).Global(OP_DEFGLOBAL, "g");
  // g(40) needs 41 frames above main's, which grows the frame array beyond 32 before f starts.
  main.Global(OP_GETGLOBAL, "g").Int(40).Call(1).Op(OP_POP);
  Guarded(main, [](Assembler& a) { a.Global(OP_GETGLOBAL, "f").Int(0).Call(1).Op(OP_POP); });
  RecordDepth(main, "depth0");
  main.ReturnNil();

  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalText("errName"), "ERR_RECURSION_DEPTH_EXCEEDED");
  EXPECT_EQ(GlobalInt("depth0"), 1);
  EXPECT_EQ(vm.frameCapacity, 128);  // grown 32 -> 64 -> 128 on the way
  // Unwinding to the top-level handler and then the return from main leave no frames.
  EXPECT_EQ(vm.frameCount, 0);
}

TEST_F(InterpreterTest, FrameArrayGrowsFrom32To64) {
  Assembler main("<main>");
  // g(32) needs 33 frames above main's, 34 in all, two more than 32, so the array doubles to 64.
  main.Closure(CountDown()).Global(OP_DEFGLOBAL, "g").Global(OP_GETGLOBAL, "g").Int(32).Call(1).Op(OP_POP);
  main.ReturnNil();
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(vm.frameCapacity, 64);
}

TEST_F(InterpreterTest, FatalConditionsEndTheRunWithTwo) {
  struct Case {
    const char* label;
    void (*body)(Assembler&);
    const char* type;
  };
  const Case cases[] = {
      {"HALT", [](Assembler& a) { a.Op(OP_HALT); }, "Type       : System Halt requested by script.\n"},
      {"opcode 25", [](Assembler& a) { a.Byte(25); }, "Type       : Unknown Opcode encountered.\n"},
      {"opcode 250", [](Assembler& a) { a.Byte(250); }, "Type       : Unknown Opcode encountered.\n"},
      {"SWAP with one value", [](Assembler& a) { a.Op(OP_SWAP); },
       "Type       : Stack underflow on oSWAP instruction.\n"},
      {"local above the stack top", [](Assembler& a) { a.GetLocal(5); }, "Type       : Local slot out of range.\n"},
      {"call with missing arguments", [](Assembler& a) { a.Call(9); }, "Type       : Stack underflow.\n"},
      {"POP below the stack", [](Assembler& a) { a.Op(OP_POP).Op(OP_POP).Op(OP_NIL).Op(OP_NIL); },
       "Type       : Stack underflow.\n"},
      {"ADD with one value", [](Assembler& a) { a.Op(OP_ADD); }, "Type       : Stack underflow.\n"},
      {"RETURN on an empty stack", [](Assembler& a) { a.Op(OP_POP).Op(OP_RETURN); }, "Type       : Stack underflow.\n"},
      {"POP_CATCH without a try", [](Assembler& a) { a.Op(OP_POP_CATCH); },
       "Type       : No active try-catch blocks to close.\n"},
      {"17 nested try blocks",
       [](Assembler& a) {
         // Seventeen SETUP_CATCH instructions with no POP_CATCH go past the allowed nesting.
         for (int i = 0; i < 17; i++) a.Jump(OP_SETUP_CATCH);
       },
       "Type       : Too many nested try-catch blocks.\n"},
  };
  for (const Case& c : cases) {
    Restart();
    Assembler main("<main>");
    c.body(main);
    main.ReturnNil();
    testing::internal::CaptureStderr();
    // Each of these conditions ends the run with 2 and a fatal report, not with a catchable
    // exception.
    int32_t result = RunMain(main.function());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 2) << c.label;
    EXPECT_NE(err.find(c.type), std::string::npos) << c.label << "\n" << err;
    // Even a fatal end leaves no frames.
    EXPECT_EQ(vm.frameCount, 0) << c.label;
  }
}

// A module installed by the test at an unused index.
static Value AnswerNative(int, Value*) { return IntValue(42); }
static ObjModule* RegisterTestModule() {
  ObjModule* module = NewModule(CopyCString("TestModule"));
  DefineNative(&module->members, "answer", AnswerNative);
  DefineConstant(&module->members, "seven", IntValue(7));
  return module;
}

TEST_F(InterpreterTest, ModulesRegisterOnceAndAnswerMembers) {
  const int index = kNativeModuleCount - 1;
  // Only this one index of the zeroed opener table has an opener.
  ModuleOpenFn openers[kNativeModuleCount] = {};
  openers[index] = RegisterTestModule;
  vm.moduleOpeners = openers;
  Assembler main("<main>");
  // USEMODULE runs twice on the same index, while the module is registered only once.
  main.Op(OP_USEMODULE, index).Op(OP_USEMODULE, index);
  main.Op(OP_GETMODULE, index).Named(OP_INVOKE, "answer", 0).Global(OP_DEFGLOBAL, "answer");
  main.Op(OP_GETMODULE, index).Named(OP_GETMODULPROP, "seven").Global(OP_DEFGLOBAL, "seven");
  // SETMODULE leaves the module's index on the stack, and it is stored as index.
  main.Op(OP_SETMODULE, index).Global(OP_DEFGLOBAL, "index");
  // Asking the module for a member it does not define raises, with the module's name in the
  // message.
  Guarded(main, [](Assembler& a) { a.Op(OP_GETMODULE, kNativeModuleCount - 1).Named(OP_GETMODULPROP, "nope").Op(OP_POP); });
  RecordDepth(main, "depth0");
  main.ReturnNil();
  int32_t result = RunMain(main.function());
  ASSERT_EQ(result, 0);
  EXPECT_EQ(GlobalInt("answer"), 42);
  EXPECT_EQ(GlobalInt("seven"), 7);
  EXPECT_EQ(GlobalInt("index"), index);
  EXPECT_EQ(GlobalText("errMessage"), "Module 'TestModule' has no property or method 'nope'.");
  EXPECT_EQ(GlobalInt("depth0"), 1);
  // The cached module stays marked after the run.
  EXPECT_EQ(vm.moduleCache[index]->obj.mark, 1);  // permanent
}

// Events: a timer handler that calls the global "cb" with the timer id.
static std::vector<int> g_recorded;
// How many of the two prepared arguments the handler passes to cb.
static int g_callbackArgCount = 1;
static bool TestTimerHandler() {
  PendingEvent event;
  // Without a pending timer event, the handler reports false and calls nothing.
  if (!TakePendingEvent(EVENT_TIMER, &event)) return false;
  // Both arguments carry the timer id, so cb gets it whether one or two are passed.
  Value args[2] = {IntValue((int32_t)event.a), IntValue((int32_t)event.a)};
  // The callback is looked up by the name cb, which MainLoop defines as a global.
  return CallScriptCallback(args, g_callbackArgCount, ObjValue(CopyCString("cb")));
}
static Value RecordNative(int argCount, Value* args) {
  // A native's first argument is args[1]; only a single integer is recorded.
  if (argCount == 1 && IsInt(args[1])) g_recorded.push_back(AsInt(args[1]));
  return NIL_VAL;
}
static void PushTimer(int id) {
  PendingEvent event{};
  event.type = EVENT_TIMER;
  event.a = (uint32_t)id;
  PushEvent(event);
}
static Value PushTimerNative(int argCount, Value* args) {
  if (argCount == 1 && IsInt(args[1])) PushTimer(AsInt(args[1]));
  return NIL_VAL;
}

class EventTest : public VMTest {
 protected:
  void SetUp() override {
    VMTest::SetUp();
    // The static state is reset here because it outlives each test.
    g_recorded.clear();
    g_callbackArgCount = 1;
    // Timer events go to TestTimerHandler for the length of each test.
    SetEventHandler(EVENT_TIMER, TestTimerHandler);
    DefineNative(&vm.globals, "record", RecordNative);
    DefineNative(&vm.globals, "pushTimer", PushTimerNative);
  }
  void TearDown() override {
    // The handler is removed so that later tests do not dispatch timer events to it.
    SetEventHandler(EVENT_TIMER, nullptr);
    VMTest::TearDown();
  }
  // main defines cb, then loops `rounds` times (each LOOP is an event check).
  static void MainLoop(Assembler& main, ObjFunction* callback, int rounds) {
    main.Closure(callback).Global(OP_DEFGLOBAL, "cb");
    main.Int(0);  // slot 1: i
    int top = main.Here();
    // Each pass compares the counter in slot 1 with rounds; the LOOP back gives pending events a
    // chance to run.
    main.GetLocal(1).Int(rounds).Op(OP_LES);
    int done = main.Jump(OP_JUMP_IF_FALSE_POP);
    main.GetLocal(1).Op(OP_INC).SetLocal(1).Op(OP_POP);
    main.Loop(top);
    main.Patch(done);
    // The depth is 2 at the end because the counter still sits in slot 1.
    RecordDepth(main, "depth0");
    main.ReturnNil();
  }
};

TEST_F(EventTest, CallbackOfTheWrongArityIsSkipped) {
  Assembler cb("cb", 2);
  cb.Global(OP_GETGLOBAL, "record").GetLocal(1).Call(1).Op(OP_POP).Int(99).Return();
  Assembler main("<main>");
  MainLoop(main, cb.function(), 5);
  PushTimer(1);  // cb takes two arguments; the event gives one
  ASSERT_EQ(RunMain(main.function()), 0);
  // cb never ran, so nothing was recorded, yet the event was still consumed and dispatch went back
  // to idle.
  EXPECT_TRUE(g_recorded.empty());
  EXPECT_EQ(GlobalInt("depth0"), 2);
  EXPECT_FALSE(HasPendingEvents());
  EXPECT_EQ(vm.dispatchState, DISPATCH_IDLE);

}

TEST_F(EventTest, CallbackOfTheRightArityRunsAndItsResultIsDiscarded) {
  // Now both arguments are passed, matching cb's arity of two.
  g_callbackArgCount = 2;
  Assembler cb("cb", 2);
  // cb records its second argument, the timer id 4, and returns 99, which is dropped: main's depth
  // stays unchanged.
  cb.Global(OP_GETGLOBAL, "record").GetLocal(2).Call(1).Op(OP_POP).Int(99).Return();
  Assembler main("<main>");
  MainLoop(main, cb.function(), 5);
  PushTimer(4);
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(g_recorded, std::vector<int>({4}));
  EXPECT_EQ(GlobalInt("depth0"), 2);
}

TEST_F(EventTest, RecursiveCallbackReturnsThroughItsOwnFrames) {
  // cb(n): if n == 0 { last = 0; return 0 } last = cb(n - 1) + 1; return last
  Assembler cb("cb", 1);
  cb.GetLocal(1).Int(0).Op(OP_EQU);
  int recurse = cb.Jump(OP_JUMP_IF_FALSE_POP);
  cb.Int(0).Global(OP_SETGLOBAL, "last").Return();
  cb.Patch(recurse);
  // cb(n) calls itself through the global with n - 1 and sets last to the result plus 1, so cb(3)
  // ends with last = 3.
  cb.Global(OP_GETGLOBAL, "cb").GetLocal(1).Op(OP_DEC).Call(1).Int(1).Op(OP_ADD).Global(OP_SETGLOBAL, "last").Return();
  Assembler main("<main>");
  main.Int(-1).Global(OP_DEFGLOBAL, "last");
  MainLoop(main, cb.function(), 5);
  PushTimer(3);
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalInt("last"), 3);
  EXPECT_EQ(GlobalInt("depth0"), 2);
  EXPECT_EQ(vm.dispatchState, DISPATCH_IDLE);
  // After the callback has returned, dispatch is idle and no callback frame is recorded.
  EXPECT_EQ(vm.callbackFrame, -1);
}

TEST_F(EventTest, EventPushedDuringACallbackWaitsForItsReturn) {
  // cb(id): record(id); if id == 1 { pushTimer(2) }; loop a few times; record(id + 100)
  Assembler cb("cb", 1);
  cb.Global(OP_GETGLOBAL, "record").GetLocal(1).Call(1).Op(OP_POP);
  cb.GetLocal(1).Int(1).Op(OP_EQU);
  int skip = cb.Jump(OP_JUMP_IF_FALSE_POP);
  // The first callback pushes a second timer event while it is still running.
  cb.Global(OP_GETGLOBAL, "pushTimer").Int(2).Call(1).Op(OP_POP);
  cb.Patch(skip);
  cb.Int(0);  // slot 2
  int top = cb.Here();
  cb.GetLocal(2).Int(3).Op(OP_LES);
  int done = cb.Jump(OP_JUMP_IF_FALSE_POP);
  // The loop inside cb does not dispatch the new event; it waits until cb returns, which gives 1,
  // 101, 2, 102.
  cb.GetLocal(2).Op(OP_INC).SetLocal(2).Op(OP_POP).Loop(top);
  cb.Patch(done);
  cb.Global(OP_GETGLOBAL, "record").GetLocal(1).Int(100).Op(OP_ADD).Call(1).Op(OP_POP).ReturnNil();
  Assembler main("<main>");
  MainLoop(main, cb.function(), 10);
  PushTimer(1);
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(g_recorded, std::vector<int>({1, 101, 2, 102}));
  EXPECT_EQ(GlobalInt("depth0"), 2);
}

TEST_F(EventTest, ExceptionInACallbackCaughtOutsideResetsTheDispatchState) {
  // cb raises; main's try block around the loop catches it; a second event still runs.
  Assembler cb("cb", 1);
  cb.Global(OP_GETGLOBAL, "record").GetLocal(1).Call(1).Op(OP_POP);
  cb.GetLocal(1).Int(1).Op(OP_EQU);
  int fine = cb.Jump(OP_JUMP_IF_FALSE_POP);
  // Only the callback for id 1 reads an undefined global and raises.
  cb.Global(OP_GETGLOBAL, "undefinedThing").Op(OP_POP);
  cb.Patch(fine);
  cb.ReturnNil();
  Assembler loop("loop", 0);
  loop.Int(0);
  int top = loop.Here();
  loop.GetLocal(1).Int(5).Op(OP_LES);
  int done = loop.Jump(OP_JUMP_IF_FALSE_POP);
  loop.GetLocal(1).Op(OP_INC).SetLocal(1).Op(OP_POP).Loop(top);
  loop.Patch(done);
  loop.ReturnNil();
  Assembler main("<main>");
  main.Closure(cb.function()).Global(OP_DEFGLOBAL, "cb").Closure(loop.function()).Global(OP_DEFGLOBAL, "loop");
  // The exception leaves the callback, then leaves loop, and is caught by main's try block.
  Guarded(main, [](Assembler& a) { a.Global(OP_GETGLOBAL, "loop").Call(0).Op(OP_POP); });
  // A second event is pushed after the catch and runs during the second call of loop, so dispatch
  // must have been reset.
  main.Global(OP_GETGLOBAL, "pushTimer").Int(2).Call(1).Op(OP_POP);
  main.Global(OP_GETGLOBAL, "loop").Call(0).Op(OP_POP);
  RecordDepth(main, "depth0");
  main.ReturnNil();
  PushTimer(1);
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalText("errMessage"), "Undefined variable 'undefinedThing'.");
  // Both callbacks recorded their id; the first one raised only after recording.
  EXPECT_EQ(g_recorded, std::vector<int>({1, 2}));
  EXPECT_EQ(GlobalInt("depth0"), 1);
  EXPECT_EQ(vm.dispatchState, DISPATCH_IDLE);
}

// The debugger's call sites: the line hook before instructions, source paths in traces.
static int g_hookCalls = 0;
static bool g_refuseOnce = false;
static bool CountingLineHook(CallFrame* frame) {
  g_hookCalls++;
  // The hook is handed the frame that is currently running.
  EXPECT_EQ(frame, &vm.frames[vm.frameCount - 1]);
  if (g_refuseOnce) {
    g_refuseOnce = false;
    return false;  // called again before the instruction runs
  }
  return true;
}
static const char* FakeSourceFile(const ObjFunction* function, int) {
  // Only main has a source file; every other function gets nullptr.
  return std::string(function->name->chars) == "<main>" ? "main.zrv" : nullptr;
}

class DebuggerHookTest : public VMTest {
 protected:
  void TearDown() override {
    // The debugger state is cleared so that later tests run without hooks.
    vm.debugger = DebuggerState{false, DEBUG_RUN, 0, false, nullptr, nullptr, 0, nullptr};
    VMTest::TearDown();
  }
};

TEST_F(DebuggerHookTest, LineHookRunsBeforeEachInstructionOnlyWhenWanted) {
  struct Case {
    bool debugMode;
    int32_t runMode;
    int32_t breakpoints;
    int expectedCalls;
  };
  // The program runs 4 instructions: CONSTANT, DEFGLOBAL, NIL, RETURN; one refusal adds a call.
  for (const Case& c : {Case{false, DEBUG_STEP_INTO, 1, 0}, Case{true, DEBUG_RUN, 0, 0},
                        Case{true, DEBUG_STEP_INTO, 0, 5}, Case{true, DEBUG_RUN, 2, 5}}) {
    Restart();
    // With debug mode off, or in plain run mode with no breakpoints, the hook is never called.
    // Stepping or any breakpoint calls it before each of the 4 instructions, plus one repeat for
    // the refusal, giving 5.
    vm.debugger = DebuggerState{c.debugMode, c.runMode, c.breakpoints, false, CountingLineHook, nullptr, 0, nullptr};
    g_hookCalls = 0;
    g_refuseOnce = true;
    Assembler main("<main>");
    main.Int(1).Global(OP_DEFGLOBAL, "r").ReturnNil();
    ASSERT_EQ(RunMain(main.function()), 0);
    EXPECT_EQ(g_hookCalls, c.expectedCalls) << c.debugMode << " " << c.runMode << " " << c.breakpoints;
    EXPECT_EQ(GlobalInt("r"), 1);
  }
}

TEST_F(DebuggerHookTest, TraceNamesTheSourceFileWhenDebugInformationIsLoaded) {
  vm.debugger = DebuggerState{true, DEBUG_RUN, 0, true, nullptr, FakeSourceFile, 0, nullptr};
  Assembler main("<main>");
  // The handler starts where SETUP_CATCH points, with the exception on top.
  int handler = main.Jump(OP_SETUP_CATCH);
  main.Line(3).Global(OP_GETGLOBAL, "missing").Op(OP_POP_CATCH);
  main.Patch(handler);
  // The first traceback entry is taken from the caught exception.
  main.Named(OP_GET_PROPERTY, "traceback").Int(0).Op(OP_LOAD_INDEX).Global(OP_DEFGLOBAL, "entry").ReturnNil();
  ASSERT_EQ(RunMain(main.function()), 0);
  // With a source file, the entry names the file before the line and the function, instead of
  // using the plain line form.
  EXPECT_EQ(GlobalText("entry"), "File \"main.zrv\", line 3, in <main>()");
}
