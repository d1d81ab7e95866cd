// The depth the verifier proves for a function's frame, and frames that run
// without their checks behaving as those that keep them.
#include <functional>
#include <string>

#include "tests/unit/interpreter/test_support.h"
#include "vm/program_verifier.h"
#include "vm/quicken.h"

using StackDepthTest = VMTest;

// ProvenStackDepth returns a frame's greatest height, counting the callee's slot 0, or 0 when some
// path cannot be proven; each case below gives a body and the height it expects. For "straight
// code", slot 0 plus the constants 1 and 2 gives 3; with arity 2, slot 0 and the two arguments
// plus two more reads gives 5; for a call, slot 0, the callee and two arguments gives 4.
TEST_F(StackDepthTest, ProvesTheDeepestPointOrNothing) {
  struct Case {
    const char* name;
    int arity;
    std::function<void(Assembler&)> body;
    // A depth of 0 is never proven, because slot 0 alone already counts one, so 0 can stand for
    // every case the verifier rejects.
    int depth;  // 0: not proven
  };
  const Case cases[] = {
      {"straight code", 0, [](Assembler& a) { a.Int(1).Int(2).Op(OP_ADD).Global(OP_DEFGLOBAL, "r").ReturnNil(); }, 3},
      {"arguments count from the callee's slot", 2,
       [](Assembler& a) { a.GetLocal(1).GetLocal(2).Op(OP_ADD).Return(); }, 5},
      {"a call takes its callee and arguments", 0,
       [](Assembler& a) { a.Global(OP_GETGLOBAL, "f").Int(1).Int(2).Call(2).Op(OP_POP).ReturnNil(); }, 4},
      {"a loop that keeps its height", 0,
       [](Assembler& a) {
         // The counter at slot 1, then a read of it and the constant 10, takes the height to 4;
         // each round ends at the height it started from, so the loop is provable.
         a.Int(0);
         const int top = a.Here();
         a.GetLocal(1).Int(10).Op(OP_LES);
         const int done = a.Jump(OP_JUMP_IF_FALSE_POP);
         a.GetLocal(1).Op(OP_INC).SetLocal(1).Op(OP_POP);
         a.Loop(top);
         a.Patch(done);
         a.ReturnNil();
       },
       4},
      {"a handler starts with the exception", 0,
       [](Assembler& a) {
         // The handler is entered with the exception pushed above slot 0, giving 2; its POP brings
         // that path back to the height of the path that skips it, so the two paths agree at end.
         const int handler = a.Jump(OP_SETUP_CATCH);
         a.Op(OP_POP_CATCH);
         const int end = a.Jump(OP_JUMP);
         a.Patch(handler);
         a.Op(OP_POP);
         a.Patch(end);
         a.ReturnNil();
       },
       2},
      {"a list literal is pushed above its items", 0,
       [](Assembler& a) { a.Int(1).Int(2).Op(OP_BUILD_LIST).Short(2).Op(OP_POP).ReturnNil(); }, 4},
      {"an array is pushed above its sizes", 0,
       [](Assembler& a) { a.Int(2).Int(3).Op(OP_BUILD_ARRAY, 2).Op(OP_POP).ReturnNil(); }, 4},
      {"paths that meet at different heights", 0,
       [](Assembler& a) {
         // One path reaches the patch with the extra 1 pushed and the other without it, so the
         // heights meet unequal and nothing is proven.
         a.Op(OP_TRUE);
         const int skip = a.Jump(OP_JUMP_IF_FALSE_POP);
         a.Int(1);
         a.Patch(skip);
         a.ReturnNil();
       },
       0},
      {"a loop that grows the stack", 0,
       [](Assembler& a) {
         // Each round pushes one more value and nothing pops it, so the height has no bound.
         const int top = a.Here();
         a.Int(1);
         a.Loop(top);
       },
       0},
      {"a local above the top", 0, [](Assembler& a) { a.GetLocal(1).Return(); }, 0},
      {"more pops than values", 0, [](Assembler& a) { a.Op(OP_POP).Op(OP_POP).ReturnNil(); }, 0},
      {"indexing that may leave an array's indices", 0,
       [](Assembler& a) { a.Op(OP_BUILD_LIST).Short(0).Int(0).Op(OP_LOAD_INDEX).Return(); }, 0},
      {"a[i] ends where its container was", 0,
       [](Assembler& a) {
         a.Op(OP_BUILD_LIST).Short(0).Int(0).Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 1).Op(OP_POP).ReturnNil();
       },
       3},
      {"c[i] = v leaves its container", 0,
       [](Assembler& a) { a.Global(OP_GETGLOBAL, "c").Int(0).Int(1).Op(OP_STORE_INDEX).Op(OP_POP).ReturnNil(); }, 4},
      {"a[i][j] = v after an access kept open", 0,
       [](Assembler& a) {
         a.Global(OP_GETGLOBAL, "a").Int(0).Op(OP_LOAD_INDEX).Int(1).Int(2).Op(OP_STORE_INDEX).Return();
       },
       0},
      {"a[i][j] may keep both indices below an array", 2,
       [](Assembler& a) {
         a.GetLocal(1).GetLocal(2).Op(OP_LOAD_INDEX).GetLocal(2).Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 2).Return();
       },
       6},
      {"a[i][j][k] with constant and global indices", 0,
       [](Assembler& a) {
         a.Global(OP_GETGLOBAL, "a").Int(0).Op(OP_LOAD_INDEX).Op(OP_CONSTANT8, 0).Op(OP_LOAD_INDEX);
         a.Global(OP_GETGLOBAL, "k").Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 3).Return();
       },
       5},
      {"an access that names fewer indices than it has", 0,
       [](Assembler& a) {
         a.Global(OP_GETGLOBAL, "a").Int(0).Op(OP_LOAD_INDEX).Int(1).Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 1).Return();
       },
       0},
      {"an access that names more indices than it has", 0,
       [](Assembler& a) { a.Global(OP_GETGLOBAL, "a").Int(0).Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 2).Return(); },
       0},
      {"an index computed inside an access", 0,
       [](Assembler& a) {
         a.Global(OP_GETGLOBAL, "a").Int(0).Op(OP_LOAD_INDEX).Int(1).Int(1).Op(OP_ADD).Op(OP_LOAD_INDEX);
         a.Op(OP_LOAD_INDEX_END, 2).Return();
       },
       0},
      {"an index in a local that only an array's kept index would fill", 0,
       [](Assembler& a) {
         a.Global(OP_GETGLOBAL, "a").Int(0).Op(OP_LOAD_INDEX).GetLocal(2).Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 2);
         a.Return();
       },
       0},
      {"a jump into an access", 0,
       [](Assembler& a) {
         a.Global(OP_GETGLOBAL, "a").Int(0).Op(OP_FALSE);
         const int skip = a.Jump(OP_JUMP_IF_FALSE_POP);
         a.Op(OP_LOAD_INDEX);
         a.Patch(skip);
         a.Op(OP_LOAD_INDEX_END, 1).Return();
       },
       0},
      {"an access cut short by the end of the code", 0,
       [](Assembler& a) { a.Global(OP_GETGLOBAL, "a").Int(0).Op(OP_LOAD_INDEX).Op(OP_CONSTANT8, 0); }, 0},
      {"an access with only one value below it", 0,
       [](Assembler& a) { a.Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 1).Return(); }, 0},
      {"more values than the stack holds", 0,
       [](Assembler& a) {
         // Together with slot 0, kStackSlots constants are one more value than the stack can hold.
         for (int i = 0; i < kStackSlots; i++) a.Int(i);
         a.ReturnNil();
       },
       0},
  };
  // Each case is assembled as a function named f with the case's arity and checked on its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Assembler a("f", c.arity);
    c.body(a);
    EXPECT_EQ(ProvenStackDepth(a.function()), c.depth);
  }
}

// f(n) records n and calls f(n + 1) until the stack is full: the frames that
// fit run without checks, the last ones with them, and the overflow comes at
// the same call with the same error either way.
TEST_F(StackDepthTest, AProvenFunctionOverflowsWhereAnUncheckedOneWould) {
  // Index 0 holds the run without a proven depth and index 1 the proven run, so the two can be
  // compared after the loop.
  std::string message[2];
  int reached[2];
  for (int proven = 0; proven < 2; proven++) {
    // A fresh VM for each run keeps the globals and the stack of the first run out of the second.
    Restart();
    Assembler f("f", 1);
    f.GetLocal(1).Global(OP_SETGLOBAL, "reached").Op(OP_POP);
    const uint8_t one = (uint8_t)f.Constant(IntValue(1));
    // The local read, the constant and ADD form the run that quickening rewrites, so the proven
    // frame also runs a superinstruction.
    f.Global(OP_GETGLOBAL, "f").GetLocal(1).Op(OP_CONSTANT8, one).Op(OP_ADD).Call(1).Return();  // LK_ADD
    if (proven) {  // as the loader does: proven, then quickened
      f.function()->stackDepth = ProvenStackDepth(f.function());
      // Slot 0, the argument, the callee f, the argument read again and the constant give 5.
      ASSERT_EQ(f.function()->stackDepth, 5);
    }
    QuickenFunction(f.function());
    Assembler main("<main>");
    main.Int(0).Global(OP_DEFGLOBAL, "reached");
    main.Closure(f.function()).Global(OP_DEFGLOBAL, "f");
    // The overflow is caught by the guard, so RunMain still returns 0 and errMessage holds the
    // message.
    Guarded(main, [](Assembler& a) { a.Global(OP_GETGLOBAL, "f").Int(0).Call(1).Op(OP_POP); });
    main.ReturnNil();
    ASSERT_EQ(RunMain(main.function()), 0);
    message[proven] = GlobalText("errMessage");
    reached[proven] = GlobalInt("reached");
  }
  EXPECT_EQ(message[0], "Stack overflow.");
  EXPECT_EQ(message[1], message[0]);
  // More than ten frames must have run, so the overflow comes from deep recursion and not from the
  // first call.
  EXPECT_GT(reached[0], 10);
  EXPECT_EQ(reached[1], reached[0]);
}

// g drops below its own frame and leaves an array at f's next slot waiting for
// indices, f's access reads that very array at that slot (or its store writes
// it), a hundred times. Were the access or the store to take the indices g
// left, f would sink one value deeper each time, below its locals and the
// stack: each must end where it started.
TEST_F(StackDepthTest, AProvenAccessEndsWhereItStartedWhateverIndicesAProgramLeft) {
  struct Case {
    const char* name;
    std::function<void(Assembler&)> statement;
    int depth;
  };
  const Case cases[] = {
      {"arr[0]", [](Assembler& f) { f.Global(OP_GETGLOBAL, "arr").Int(0).Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 1); },
       5},
      {"list[0]", [](Assembler& f) { f.Global(OP_GETGLOBAL, "list").Int(0).Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 1); },
       5},
      {"arr[0] = counter", [](Assembler& f) { f.Global(OP_GETGLOBAL, "arr").Int(0).GetLocal(1).Op(OP_STORE_INDEX); },
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Assembler g("g");
    // g pops two values, reaching below its own frame, then starts an access it never finishes;
    // the verifier must reject it, so g runs with its checks.
    g.Op(OP_POP).Op(OP_POP).Global(OP_GETGLOBAL, "arr").Int(0).Op(OP_LOAD_INDEX).ReturnNil();
    ASSERT_EQ(ProvenStackDepth(g.function()), 0);
    Assembler f("f");
    // Slot 1 is the counter and slot 2 the slot that g's leftover array lands on.
    f.Int(0).Op(OP_NIL);  // a counter, and the slot g writes over
    const int top = f.Here();
    f.GetLocal(1).Int(100).Op(OP_LES);
    const int done = f.Jump(OP_JUMP_IF_FALSE_POP);
    f.Global(OP_GETGLOBAL, "g").Call(0).Op(OP_POP);
    c.statement(f);
    f.Op(OP_POP);
    f.GetLocal(1).Op(OP_INC).SetLocal(1).Op(OP_POP);
    f.Loop(top);
    f.Patch(done);
    f.GetLocal(1).Return();
    f.function()->stackDepth = ProvenStackDepth(f.function());
    // For a load, slot 0, the two locals, the container and the index 0 give 5; the store pushes
    // the counter as a value as well, giving 6.
    ASSERT_EQ(f.function()->stackDepth, c.depth);
    QuickenFunction(f.function());
    Assembler main("<main>");
    // A one-dimensional array of size 2; it and the list holding it give the loads two kinds of
    // container.
    main.Int(2).Op(OP_BUILD_ARRAY, 1).Global(OP_DEFGLOBAL, "arr");
    main.Global(OP_GETGLOBAL, "arr").Op(OP_BUILD_LIST).Short(1).Global(OP_DEFGLOBAL, "list");
    main.Closure(g.function()).Global(OP_DEFGLOBAL, "g");
    main.Closure(f.function()).Global(OP_DEFGLOBAL, "f");
    main.Global(OP_GETGLOBAL, "f").Call(0).Global(OP_DEFGLOBAL, "result");
    main.Global(OP_GETGLOBAL, "arr").Int(0).Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 1).Global(OP_DEFGLOBAL, "first");
    main.ReturnNil();
    ASSERT_EQ(RunMain(main.function()), 0);
    // A result of 100 shows the counter at slot 1 survived all hundred rounds, so no access sank
    // into f's locals.
    EXPECT_EQ(GlobalInt("result"), 100);
    // The store writes the counter each round, so arr[0] ends at 99; the loads leave arr[0] as it
    // was built, which reads back as 0.
    EXPECT_EQ(GlobalInt("first"), c.depth == 6 ? 99 : 0);
  }
}

// Arrays still waiting for indices fill the records; an access started after
// them still takes its element.
TEST_F(StackDepthTest, AnAccessTakesItsElementAfterManyArraysWaitForIndices) {
  // f reads arr[1] with a proven depth, so its access runs without checks.
  Assembler f("f");
  f.Global(OP_GETGLOBAL, "arr").Int(1).Op(OP_LOAD_INDEX).Op(OP_LOAD_INDEX_END, 1).Return();
  f.function()->stackDepth = ProvenStackDepth(f.function());
  ASSERT_GT(f.function()->stackDepth, 0);
  Assembler main("<main>");
  main.Int(2).Op(OP_BUILD_ARRAY, 1).Global(OP_DEFGLOBAL, "arr");
  // arr[1] is set to 5, so the result can only be 5 if f's access reads the right array and index.
  main.Global(OP_GETGLOBAL, "arr").Int(1).Int(5).Op(OP_SET_IN_ARRAY).Op(OP_POP);
  main.Closure(f.function()).Global(OP_DEFGLOBAL, "f");
  // Two more unfinished accesses than there are records for pending arrays, all left on main's
  // stack before f is called.
  for (int i = 0; i < kMaxPendingArrays + 2; i++) main.Global(OP_GETGLOBAL, "arr").Int(0).Op(OP_LOAD_INDEX);
  main.Global(OP_GETGLOBAL, "f").Call(0).Global(OP_DEFGLOBAL, "result");
  main.ReturnNil();
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalInt("result"), 5);
}
