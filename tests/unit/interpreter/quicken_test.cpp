// Superinstructions: what quickening rewrites, and that the original code
// still runs wherever execution enters it.
#include <string>
#include <vector>

#include "tests/unit/interpreter/test_support.h"
#include "vm/program_verifier.h"
#include "vm/quicken.h"

using QuickenTest = VMTest;

TEST_F(QuickenTest, OnlyFirstOpcodesChangeAndAJumpIntoARunRunsTheOriginal) {
  Assembler main("<main>");
  const uint8_t ten = (uint8_t)main.Constant(IntValue(10));
  main.Int(5);    // slot 1
  main.Int(100);  // what the run's first instruction would have pushed
  const int skip = main.Jump(OP_JUMP);
  const int run = main.Here();
  main.GetLocal(1);
  main.Patch(skip);  // lands on the run's second instruction
  main.Op(OP_CONSTANT8, ten).Op(OP_ADD).Global(OP_DEFGLOBAL, "entered");
  const int whole = main.Here();
  main.GetLocal(1).Op(OP_CONSTANT8, ten).Op(OP_ADD).Global(OP_DEFGLOBAL, "whole");
  main.ReturnNil();

  const Chunk& chunk = main.function()->chunk;
  const std::vector<uint8_t> before(chunk.code, chunk.code + chunk.count);
  QuickenFunction(main.function());
  std::vector<int> changed;
  for (int i = 0; i < chunk.count; i++) {
    if (chunk.code[i] != before[i]) changed.push_back(i);
  }
  // Each run's first opcode; the constant's own run (CONSTANT8, ADD) starts
  // inside it; then NIL, RETURN.
  EXPECT_EQ(changed, (std::vector<int>{run, run + 2, whole, whole + 2, whole + 8}));
  EXPECT_EQ(chunk.code[run], OP_LK_ADD);
  EXPECT_EQ(chunk.code[run + 2], OP_K_ADD);
  EXPECT_EQ(OriginalOpCode(OP_LK_ADD), OP_GETLOCAL8);

  const std::vector<uint8_t> once(chunk.code, chunk.code + chunk.count);
  QuickenFunction(main.function());
  EXPECT_EQ(std::vector<uint8_t>(chunk.code, chunk.code + chunk.count), once);

  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalInt("entered"), 110);
  EXPECT_EQ(GlobalInt("whole"), 15);
}

TEST_F(QuickenTest, RunsThatOverlapAreEachRewritten) {
  // GETLOCAL8 i, GETLOCAL8 n, LES, JUMP_IF_FALSE_POP: the comparison starts a run of its own.
  Assembler main("<main>");
  main.Int(0).Int(3);  // slots 1 (i) and 2 (n)
  const int top = main.Here();
  main.GetLocal(1).GetLocal(2).Op(OP_LES);
  const int done = main.Jump(OP_JUMP_IF_FALSE_POP);
  main.IncrementLocal(1);
  main.Loop(top);
  main.Patch(done);
  main.GetLocal(1).Global(OP_DEFGLOBAL, "i").ReturnNil();
  QuickenFunction(main.function());
  const uint8_t* code = main.function()->chunk.code;
  EXPECT_EQ(code[top], OP_LL_LES_JUMP);
  EXPECT_EQ(code[top + 4], OP_LES_JUMP);
  EXPECT_EQ(code[top + 8], OP_INC_LOCAL_LOOP);  // no body: nothing LOOPs back to the step
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalInt("i"), 3);
}

TEST_F(QuickenTest, RemaindersBySmallDivisorsMatchTheDivision) {
  // MOD takes a shortcut for divisors 2..255 and non-negative dividends.
  Assembler main("<main>");
  const std::vector<int32_t> dividends = {0, 1, 6, 7, 254, 255, 256, 65535, 1000003, 2147483646, 2147483647, -1, -7,
                                          -2147483647 - 1};
  const std::vector<int32_t> divisors = {1, 2, 3, 7, 10, 128, 191, 254, 255, 256, 1000, -7};
  const uint16_t results = main.Name("r");
  main.Op(OP_BUILD_LIST).Short(0).Op(OP_DEFGLOBAL).Short(results);
  for (int32_t a : dividends) {
    for (int32_t b : divisors) {
      main.Op(OP_GETGLOBAL).Short(results).Int(a).Int(b).Op(OP_MOD).Named(OP_INVOKE, "append", 1).Op(OP_POP);
    }
  }
  main.ReturnNil();
  ASSERT_EQ(RunMain(main.function()), 0);
  const ObjList* list = AsList(GlobalValue("r"));
  int at = 0;
  for (int32_t a : dividends) {
    for (int32_t b : divisors) {
      SCOPED_TRACE(testing::Message() << a << " % " << b);
      ASSERT_TRUE(IsInt(list->items[at]));
      EXPECT_EQ(AsInt(list->items[at++]), (int32_t)((int64_t)a % b));
    }
  }
}

TEST_F(QuickenTest, GlobalRunsUseTheGlobalAndAMissingOneRaisesAsWritten) {
  // for (i = 0; i < n; i++) last = i, with n and last globals; then the same
  // runs, and a lone read, on names that were never defined.
  Assembler main("<main>");
  main.Int(3).Global(OP_DEFGLOBAL, "n").Int(-1).Global(OP_DEFGLOBAL, "last");
  main.Int(0);  // slot 1 (i)
  const int top = main.Here();
  main.GetLocal(1).Global(OP_GETGLOBAL, "n").Op(OP_LES);
  const int done = main.Jump(OP_JUMP_IF_FALSE_POP);
  const int store = main.Here() + 2;
  main.GetLocal(1).Global(OP_SETGLOBAL, "last").Op(OP_POP);
  main.IncrementLocal(1);
  main.Loop(top);
  main.Patch(done);
  Guarded(main, [](Assembler& a) { a.Int(1).Global(OP_SETGLOBAL, "ghost").Op(OP_POP); });
  main.Global(OP_GETGLOBAL, "errMessage").Global(OP_DEFGLOBAL, "setMissing");
  Guarded(main, [](Assembler& a) {
    a.GetLocal(1).Global(OP_GETGLOBAL, "nothing").Op(OP_GRT);
    a.Patch(a.Jump(OP_JUMP_IF_FALSE_POP));
  });
  main.Global(OP_GETGLOBAL, "errMessage").Global(OP_DEFGLOBAL, "compareMissing");
  Guarded(main, [](Assembler& a) { a.Global(OP_GETGLOBAL, "absent").Op(OP_POP); });
  main.ReturnNil();
  QuickenFunction(main.function());
  const uint8_t* code = main.function()->chunk.code;
  EXPECT_EQ(code[top], OP_LG_LES_JUMP);
  EXPECT_EQ(code[store], OP_SETGLOBAL_POP);
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalInt("last"), 2);
  EXPECT_EQ(GlobalText("setMissing"), "Undefined variable 'ghost'.");
  EXPECT_EQ(GlobalText("compareMissing"), "Undefined variable 'nothing'.");
  EXPECT_EQ(GlobalText("errMessage"), "Undefined variable 'absent'.");
  EXPECT_TRUE(IsEmptySlot(GlobalValue("ghost")));
}

// grow(): defines ten new globals, so the globals table grows under the caller.
static Value GrowNative(int, Value*) {
  for (int i = 0; i < 10; i++) {
    const std::string name = "made" + std::to_string(TableLiveCount(&vm.globals));
    Push(ObjValue(CopyCString(name.c_str())));  // reachable while the table grows
    TableSet(&vm.globals, Peek(0), IntValue(TableLiveCount(&vm.globals)));
    Pop();
  }
  return NIL_VAL;
}

TEST_F(QuickenTest, StatementsOnAGlobalAreOneRunAndFollowTheTableAsItGrows) {
  // while (k < limit): grow(); total = total + step; total = total - step % 3;
  // other = total + step; k++. Then limit is defined again. Only k++ is one
  // run; the others read their first global alone and run on as written, on
  // the same globals.
  DefineNative(&vm.globals, "grow", GrowNative);
  Assembler main("<main>");
  const uint8_t three = (uint8_t)main.Constant(IntValue(3));
  main.Int(3).Global(OP_DEFGLOBAL, "limit").Int(0).Global(OP_DEFGLOBAL, "k");
  main.Int(0).Global(OP_DEFGLOBAL, "total").Int(0).Global(OP_DEFGLOBAL, "other");
  main.Int(5);  // slot 1 (step)
  const int top = main.Here();
  main.Global(OP_GETGLOBAL, "k").Global(OP_GETGLOBAL, "limit").Op(OP_LES);
  const int done = main.Jump(OP_JUMP_IF_FALSE_POP);
  main.Global(OP_GETGLOBAL, "grow").Call(0).Op(OP_POP);
  const int add = main.Here();
  main.Global(OP_GETGLOBAL, "total").GetLocal(1).Op(OP_ADD).Global(OP_SETGLOBAL, "total").Op(OP_POP);
  const int subtract = main.Here();
  main.Global(OP_GETGLOBAL, "total").GetLocal(1).Op(OP_CONSTANT8, three).Op(OP_MOD).Op(OP_SUB);
  main.Global(OP_SETGLOBAL, "total").Op(OP_POP);
  const int copy = main.Here();
  main.Global(OP_GETGLOBAL, "total").GetLocal(1).Op(OP_ADD).Global(OP_SETGLOBAL, "other").Op(OP_POP);
  const int step = main.Here();
  main.Global(OP_GETGLOBAL, "k").Op(OP_DUPTOP).Op(OP_INC).Global(OP_SETGLOBAL, "k").Op(OP_POP).Op(OP_POP);
  main.Loop(top);
  main.Patch(done);
  main.Int(100).Global(OP_DEFGLOBAL, "limit");
  main.ReturnNil();
  QuickenFunction(main.function());
  const uint8_t* code = main.function()->chunk.code;
  EXPECT_EQ(code[top], OP_G_PUSH);
  EXPECT_EQ(code[add], OP_G_PUSH);
  EXPECT_EQ(code[subtract], OP_G_PUSH);
  EXPECT_EQ(code[copy], OP_G_PUSH);
  EXPECT_EQ(code[step], OP_GLOBAL_STEP);

  const int32_t before = TableLiveCount(&vm.globals);
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalInt("total"), 9);
  EXPECT_EQ(GlobalInt("other"), 14);
  EXPECT_EQ(GlobalInt("k"), 3);
  EXPECT_EQ(GlobalInt("limit"), 100);
  EXPECT_EQ(TableLiveCount(&vm.globals), before + 4 + 30);
  const int32_t last = before + 4 + 29;  // the last name grow() made
  EXPECT_EQ(GlobalInt(("made" + std::to_string(last)).c_str()), last);
}

TEST_F(QuickenTest, ForLoopsTakeTheirStepAndConditionAtTheEndOfTheBody) {
  // for (i = 0; i < n; i++) total = total + i, as for loops are laid out:
  // condition, JUMP into the body, step, body. Only `i < n` on the counter
  // runs step and condition at the body's LOOP, with n a local or a global;
  // the others loop as written.
  struct Case {
    OpCode comparison;
    uint8_t compared;  // the condition's first local
    bool globalBound;  // n is the global "n", not slot 2
    uint8_t expected;  // the body's LOOP
    int32_t total;
  };
  const Case cases[] = {
      {OP_LES, 1, false, OP_LOOP_LL_LES, 0 + 1 + 2 + 3},
      {OP_LEQ, 1, false, OP_LOOP_STEP, 0 + 1 + 2 + 3 + 4},
      {OP_LES, 3, false, OP_LOOP_STEP, 0 + 1 + 2 + 3},  // total < n
      {OP_LES, 1, true, OP_LOOP_LG_LES, 0 + 1 + 2 + 3},
      {OP_LEQ, 1, true, OP_LOOP_STEP, 0 + 1 + 2 + 3 + 4},
      {OP_LES, 3, true, OP_LOOP_STEP, 0 + 1 + 2 + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kOpCodeInfo[c.comparison].name) + (c.globalBound ? " global" : " local"));
    Assembler main("<main>");
    main.Int(4).Global(OP_DEFGLOBAL, "n");
    main.Int(0).Int(4).Int(0);  // slots 1 (i), 2 (n), 3 (total)
    const int condition = main.Here();
    main.GetLocal(c.compared);
    if (c.globalBound) {
      main.Global(OP_GETGLOBAL, "n");
    } else {
      main.GetLocal(2);
    }
    main.Op(c.comparison);
    const int done = main.Jump(OP_JUMP_IF_FALSE_POP);
    const int toBody = main.Jump(OP_JUMP);
    const int step = main.Here();
    main.IncrementLocal(1);
    main.Loop(condition);
    main.Patch(toBody);
    main.GetLocal(3).GetLocal(1).Op(OP_ADD).SetLocal(3).Op(OP_POP);
    const int loop = main.Here();
    main.Loop(step);
    main.Patch(done);
    main.GetLocal(3).Global(OP_DEFGLOBAL, "total").ReturnNil();
    QuickenFunction(main.function());
    EXPECT_EQ(main.function()->chunk.code[loop], c.expected);
    ASSERT_EQ(RunMain(main.function()), 0);
    EXPECT_EQ(GlobalInt("total"), c.total);
  }
}

// drop(): deletes the global "n".
static Value DropNative(int, Value*) {
  Value name = ObjValue(CopyCString("n"));
  Push(name);
  TableDelete(&vm.globals, name);
  Pop();
  return NIL_VAL;
}

TEST_F(QuickenTest, ACountingLoopReadsItsGlobalBoundEachRound) {
  // for (i = 0; i < n; i++) { grow(); n = n - 1 when i is 1; drop() when i is
  // 3 }: the bound moves with the table, follows its new value, and its
  // deletion raises at the condition.
  DefineNative(&vm.globals, "grow", GrowNative);
  DefineNative(&vm.globals, "drop", DropNative);
  Assembler main("<main>");
  const uint8_t one = (uint8_t)main.Constant(IntValue(1));
  const uint8_t three = (uint8_t)main.Constant(IntValue(3));
  main.Int(10).Global(OP_DEFGLOBAL, "n").Int(0).Global(OP_DEFGLOBAL, "rounds");
  main.Int(0);  // slot 1 (i)
  int loop = -1;
  Guarded(main, [&](Assembler& a) {
    const int condition = a.Here();
    a.GetLocal(1).Global(OP_GETGLOBAL, "n").Op(OP_LES);
    const int done = a.Jump(OP_JUMP_IF_FALSE_POP);
    const int toBody = a.Jump(OP_JUMP);
    const int step = a.Here();
    a.IncrementLocal(1);
    a.Loop(condition);
    a.Patch(toBody);
    a.Global(OP_GETGLOBAL, "grow").Call(0).Op(OP_POP);
    a.Global(OP_GETGLOBAL, "rounds").Op(OP_CONSTANT8, one).Op(OP_ADD).Global(OP_SETGLOBAL, "rounds").Op(OP_POP);
    a.GetLocal(1).Op(OP_CONSTANT8, one).Op(OP_EQU);
    const int notOne = a.Jump(OP_JUMP_IF_FALSE_POP);
    a.Global(OP_GETGLOBAL, "n").Op(OP_CONSTANT8, one).Op(OP_SUB).Global(OP_SETGLOBAL, "n").Op(OP_POP);
    a.Patch(notOne);
    a.GetLocal(1).Op(OP_CONSTANT8, three).Op(OP_EQU);
    const int notThree = a.Jump(OP_JUMP_IF_FALSE_POP);
    a.Global(OP_GETGLOBAL, "drop").Call(0).Op(OP_POP);
    a.Patch(notThree);
    loop = a.Here();
    a.Loop(step);
    a.Patch(done);
  });
  main.GetLocal(1).Global(OP_DEFGLOBAL, "last").ReturnNil();
  QuickenFunction(main.function());
  EXPECT_EQ(main.function()->chunk.code[loop], OP_LOOP_LG_LES);
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalText("errMessage"), "Undefined variable 'n'.");
  EXPECT_EQ(GlobalInt("rounds"), 4);
  EXPECT_EQ(GlobalInt("last"), 4);
  EXPECT_TRUE(IsEmptySlot(GlobalValue("n")));
}

TEST_F(QuickenTest, SumsOfProductsAndElementsOfRowsAreOneInstruction) {
  // total = total + a * b; pushed = total + a * b; element = c[i][j]; the same
  // element of rows, a global; r = c[i]; difference = a - r[j]: in a frame
  // that keeps its checks and in one whose depth is proven.
  for (const bool proven : {false, true}) {
    SCOPED_TRACE(proven ? "proven" : "checked");
    Restart();
    Assembler main("<main>");
    main.Int(1).Int(6).Int(7);  // slots 1 (total), 2 (a), 3 (b)
    main.Int(10).Int(20).Op(OP_BUILD_LIST).Short(2);
    main.Int(30).Int(40).Op(OP_BUILD_LIST).Short(2);
    main.Op(OP_BUILD_LIST).Short(2);  // slot 4 (c)
    main.Int(1).Int(0);              // slots 5 (i), 6 (j)
    main.GetLocal(1).GetLocal(2).GetLocal(3);
    const int stored = main.Here();
    main.Op(OP_MULT).Op(OP_ADD).SetLocal(1).Op(OP_POP);
    main.GetLocal(1).GetLocal(2).GetLocal(3);
    const int pushed = main.Here();
    main.Op(OP_MULT).Op(OP_ADD).Global(OP_DEFGLOBAL, "pushed");
    const int element = main.Here();
    main.GetLocal(4).GetLocal(5).Op(OP_LOAD_INDEX).GetLocal(6).Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 2);
    main.Global(OP_DEFGLOBAL, "element");
    main.GetLocal(4).Global(OP_DEFGLOBAL, "rows");
    const int globalElement = main.Here();
    main.Global(OP_GETGLOBAL, "rows").GetLocal(5).Op(OP_LOAD_INDEX).GetLocal(6).Op(OP_LOAD_INDEX);
    main.Op(OP_LOAD_INDEX_END, 2).Global(OP_DEFGLOBAL, "globalElement");
    main.GetLocal(4).GetLocal(5).Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 1);  // slot 7 (r)
    const int localAndElement = main.Here();
    main.GetLocal(2).GetLocal(7).GetLocal(6).Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 1).Op(OP_SUB);
    main.Global(OP_DEFGLOBAL, "difference");
    main.GetLocal(1).Global(OP_DEFGLOBAL, "total").ReturnNil();
    if (proven) {
      main.function()->stackDepth = ProvenStackDepth(main.function());
      ASSERT_GT(main.function()->stackDepth, 0);
    }
    QuickenFunction(main.function());
    const uint8_t* code = main.function()->chunk.code;
    EXPECT_EQ(code[stored], OP_MULT_ADD_STORE);
    EXPECT_EQ(code[pushed], OP_MULT_ADD);
    EXPECT_EQ(code[element], OP_LLL_INDEX_END);
    EXPECT_EQ(code[globalElement], OP_GLL_INDEX_END);
    EXPECT_EQ(code[localAndElement], OP_L_LL_INDEX_END);
    ASSERT_EQ(RunMain(main.function()), 0);
    EXPECT_EQ(GlobalInt("total"), 43);
    EXPECT_EQ(GlobalInt("pushed"), 85);
    EXPECT_EQ(GlobalInt("element"), 30);
    EXPECT_EQ(GlobalInt("globalElement"), 30);
    EXPECT_EQ(GlobalInt("difference"), 6 - 30);
  }
}
