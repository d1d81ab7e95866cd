// Runtime errors: the exception object, try blocks, unwinding and the reports.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/unit/interpreter/test_support.h"
#include "vm/errors.h"

using ErrorsTest = VMTest;

// main (line 2) calls f (line 4), which calls g (line 7), which reads an undefined global.
static ObjFunction* ThreeDeep() {
  Assembler g("g");
  g.Line(7).Global(OP_GETGLOBAL, "missing").Return();
  Assembler f("f");
  f.Line(4).Global(OP_GETGLOBAL, "g").Call(0).Return();
  Assembler main("<main>");
  // The closures for g and f are stored as globals first, since f finds g and main finds f by name
  // only when they run.
  main.Line(1).Closure(g.function()).Global(OP_DEFGLOBAL, "g").Closure(f.function()).Global(OP_DEFGLOBAL, "f");
  main.Line(2).Global(OP_GETGLOBAL, "f").Call(0).Op(OP_POP);
  main.Line(3).ReturnNil();
  return main.function();
}

TEST_F(ErrorsTest, UnhandledExceptionReportWithThreeTraceEntries) {
  testing::internal::CaptureStderr();
  // No try block exists anywhere, so the error raised in g unwinds all three frames and prints the
  // report on standard error.
  int32_t result = RunMain(ThreeDeep());
  std::string err = testing::internal::GetCapturedStderr();
  // 2 is the result of a run ended by an error; a normal end gives 0, as the other tests expect.
  EXPECT_EQ(result, 2);
  EXPECT_EQ(err,
            "\n"
            "====================================================================\n"
            "  UNHANDLED EXCEPTION\n"
            "====================================================================\n"
            "Type       : Unhandled exception.\n"
            "Exception  : ERR_NAME_NOT_FOUND\n"
            "Message    : Undefined variable 'missing'.\n"
            "Location   : line 7 in g()\n"
            "\n"
            "----------------------  EXECUTION TRACE  ----------------------\n"
            "   1. line 7 in g()\n"
            "   2. line 4 in f()\n"
            "   3. line 2 in <main>()\n"
            "------------------------------=====----------------------------\n"
            "\n"
            "[ ZORV VM terminated execution due to a critical error ]\n"
            "====================================================================\n");
  // Unwinding leaves no frames and puts the stack top back at the stack base.
  EXPECT_EQ(vm.frameCount, 0);
  EXPECT_EQ(vm.stackTop, vm.stack);
}

TEST_F(ErrorsTest, FatalReportTracesTheFrames) {
  Assembler f("f");
  f.Line(9).Op(OP_HALT);
  Assembler main("<main>");
  main.Line(1).Closure(f.function()).Line(2).Call(0).ReturnNil();
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunMain(main.function()), 2);
  std::string err = testing::internal::GetCapturedStderr();
  // Only this part of the fatal report is checked. It has its own layout, with function names
  // wrapped in angle brackets, so <main> prints as <<main>>.
  EXPECT_NE(err.find("Type       : System Halt requested by script.\n"
                     "Location   : line 9, function <f>\n"
                     "\n----------------------  EXECUTION TRACE  ----------------------\n"
                     "   1. line 9   | in function <f>\n"
                     "   2. line 2   | in function <<main>>\n"
                     "------------------------------=====----------------------------\n"),
            std::string::npos)
      << err;
}

TEST_F(ErrorsTest, TryBlockCatchesARuntimeErrorWithItsCodeAndMessage) {
  // The error happens two calls deep; the callee's captured local is closed on the way.
  Assembler reader("reader");
  reader.Op(OP_GET_UPVALUE, 0).Return();
  Assembler inner("inner", 1);
  // GetLocal(1) copies the argument 31 into slot 2, and the closure made here captures that slot
  // while it is still open on the stack.
  inner.GetLocal(1).Closure(reader.function(), {{true, 2}}).Global(OP_DEFGLOBAL, "reader");
  // Dividing by zero raises before inner returns, so unwinding drops inner's frame; reader can
  // still answer 31 only because the open upvalue was closed on the way.
  inner.Int(1).Int(0).Op(OP_DIV).Return();
  Assembler main("<main>");
  main.Closure(inner.function()).Global(OP_DEFGLOBAL, "inner");
  // Guarded wraps the call in a try block; the caught error's name and message land in the globals
  // errName and errMessage.
  Guarded(main, [](Assembler& a) { a.Global(OP_GETGLOBAL, "inner").Int(31).Call(1).Op(OP_POP); });
  main.Global(OP_GETGLOBAL, "reader").Call(0).Global(OP_DEFGLOBAL, "captured");
  RecordDepth(main, "depth0");
  main.ReturnNil();
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalText("errName"), "ERR_DIVISION_BY_ZERO");
  EXPECT_EQ(GlobalText("errMessage"), "Division by zero");
  EXPECT_EQ(GlobalInt("captured"), 31);
  // A depth of 1 means only slot 0 is left: the try block and the dropped call left no values
  // behind.
  EXPECT_EQ(GlobalInt("depth0"), 1);
  EXPECT_EQ(vm.openUpvalues, nullptr);
}

TEST_F(ErrorsTest, ExceptionPropertiesAndTrace) {
  Assembler main("<main>");
  int handler = main.Jump(OP_SETUP_CATCH);
  main.Line(5).Int(1).Int(0).Op(OP_MOD).Op(OP_POP).Op(OP_POP_CATCH);
  int end = main.Jump(OP_JUMP);
  main.Patch(handler);
  // The handler starts with the exception on top; DUPTOP keeps a copy so that both its traceback
  // and the object itself can be stored.
  main.Op(OP_DUPTOP).Named(OP_GET_PROPERTY, "traceback").Global(OP_DEFGLOBAL, "trace");
  main.Global(OP_DEFGLOBAL, "exception");
  main.Patch(end);
  // Exception objects refuse unknown properties; reading line raises again, and the message names
  // the property.
  Guarded(main, [](Assembler& a) { a.Global(OP_GETGLOBAL, "exception").Named(OP_GET_PROPERTY, "line").Op(OP_POP); });
  main.ReturnNil();
  ASSERT_EQ(RunMain(main.function()), 0);
  ObjList* trace = AsList(GlobalValue("trace"));
  // The error happened in main itself, so the trace has a single entry.
  ASSERT_EQ(trace->count, 1);
  EXPECT_STREQ(AsCString(trace->items[0]), "line 5 in <main>()");
  EXPECT_EQ(GlobalText("errMessage"), "The Exception object does not have the property 'line'.");
}

TEST_F(ErrorsTest, RaisingOutsideAndInsideTheCodeTable) {
  // A message longer than 1023 characters is cut; a code of 30 has no name.
  // The frame has not run yet: its position is the start of its code, offset -1.
  Assembler main("<main>");
  main.Line(4).ReturnNil();
  // Pushing the function and calling its closure sets up frame 0 without running any of its
  // instructions.
  Push(ObjValue(main.function()));
  CallClosure(NewClosure(main.function()), 0);
  std::string longText(2000, 'x');
  // ThrowRuntimeError is called outside the dispatch loop here and returns the exception value it
  // built.
  Value exception = ThrowRuntimeError((ErrorCode)30, "%s", longText.c_str());
  ASSERT_TRUE(IsObjKind(OBJ_EXCEPTION, exception));
  EXPECT_STREQ(AsException(exception)->name->chars, "InvalidErrorCode");
  EXPECT_EQ(AsException(exception)->message->length, 1023);
  EXPECT_STREQ(AsCString(AsException(exception)->trace->items[0]), "line 4 in <main>()");
  EXPECT_EQ(vm.frames[0].ip, ThrowCodeAddress());
}

TEST_F(ErrorsTest, TryBlockOfAReturnedFrameIsDropped) {
  // f opens a try block and returns without closing it; a later error in main
  // must not resume at f's handler.
  Assembler f("f");
  // The jump's offset is never patched; all the test needs is a try block still open when f
  // returns.
  f.Jump(OP_SETUP_CATCH);
  f.ReturnNil();
  Assembler main("<main>");
  main.Closure(f.function()).Call(0).Op(OP_POP);
  // This error must find no handler: the try record f left open was dropped with f's frame, so the
  // run ends unhandled.
  main.Global(OP_GETGLOBAL, "missing").ReturnNil();
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunMain(main.function()), 2);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Type       : Unhandled exception.\n"), std::string::npos) << err;
  EXPECT_EQ(vm.tryCount, 0);
}

TEST_F(ErrorsTest, ExitPrintsOneLinePerFrameAndEndsWithZero) {
  Assembler h("h");
  // EXIT with code 3 in h prints one line per frame, from h outward to main.
  h.Line(5).Int(3).Op(OP_EXIT);
  Assembler main("<main>");
  main.Line(1).Closure(h.function()).Global(OP_DEFGLOBAL, "h");
  main.Line(2).Global(OP_GETGLOBAL, "h").Call(0).ReturnNil();
  testing::internal::CaptureStderr();
  // The exit ends the run with 0, not with the script's code 3.
  EXPECT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "> Exit :[line 5] in h() with code 3 <\n"
            "> Exit :[line 2] in <main>() with code 3 <\n");
  EXPECT_EQ(vm.frameCount, 0);
}

TEST_F(ErrorsTest, StandardOutputIsFlushedBeforeTheReport) {
  // Both streams into one file, standard output fully buffered.
  char path[] = "/tmp/zorv-errors-XXXXXX";
  // mkstemp replaces the Xs with a unique name and opens the file.
  int file = mkstemp(path);
  ASSERT_GE(file, 0);
  fflush(stdout);
  fflush(stderr);
  // The original descriptors are saved so they can be restored once the run is over.
  int savedOut = dup(1), savedErr = dup(2);
  dup2(file, 1);
  // Both descriptors now write into the same file, so the order of bytes there shows the order of
  // the writes.
  dup2(file, 2);
  char buffer[BUFSIZ];
  // With full buffering, printed text stays in the buffer until it is flushed; the report must
  // flush it first or it would land after the report.
  setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

  Assembler main("<main>");
  main.Str("printed first").Op(OP_PRINT).Global(OP_GETGLOBAL, "missing").ReturnNil();
  int32_t result = RunMain(main.function());
  ErrorPrint("%s", "after");

  // The buffer is a local array, so stdout is flushed and given its own buffering back before the
  // array goes out of scope.
  fflush(stdout);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  FILE* in = fdopen(file, "r");
  // The shared file offset sits at the end after the writes, so reading starts again from the
  // beginning.
  rewind(in);
  std::string text;
  char chunk[256];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, in)) > 0) text.append(chunk, n);
  fclose(in);
  unlink(path);

  EXPECT_EQ(result, 2);
  // rfind at position 0 tests for a prefix: the printed line comes first, followed directly by the
  // report's rule.
  EXPECT_EQ(text.rfind("printed first\n====", 0), 0u) << text;
  // ErrorPrint's own text follows the report's closing rule.
  EXPECT_NE(text.find("====\n\n[ ERROR ] after"), std::string::npos) << text;
}
