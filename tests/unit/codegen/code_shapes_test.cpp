// Instruction sequences that the firmware VM relies on, and the mended shapes
// (break, continue and return leaving scopes and try blocks; calls of values).
#include <algorithm>
#include <string>
#include <vector>

#include "codegen_fixture.h"
#include "vm/opcodes.h"

namespace {

// One parameterized case: the source compiled on its own, the name of the function whose code is
// searched, and the bytes that must appear in that code as one unbroken run.
struct ShapeCase {
  const char* name;
  const char* source;
  const char* function;  // whose code holds the sequence
  std::vector<uint8_t> sequence;
};

// Test listings show the case by name.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

// Joins the CodegenTest fixture (compile, temporary output directory, VM setup) with the ShapeCase
// parameters.
class CodeShapeTest : public CodegenTest, public ::testing::WithParamInterface<ShapeCase> {};

// Renders bytes as decimal numbers, each followed by a space, for failure messages; {1, 20}
// becomes "1 20 ".
std::string bytes(const std::vector<uint8_t>& code) {
  std::string text;
  for (uint8_t b : code) text += std::to_string(b) + " ";
  return text;
}

}  // namespace

// The text after << is built only when the assertion fails, so errors[0] exists whenever it is
// read. Functions are looked up by their own name, with "<main>" for the top level.
TEST_P(CodeShapeTest, EmitsTheSequence) {
  const ShapeCase& c = GetParam();
  CompileOutcome out = compile(c.source);
  ASSERT_TRUE(out.errors.empty()) << out.errors[0].message;
  ASSERT_TRUE(out.functions.count(c.function)) << c.function;
  const std::vector<uint8_t>& code = out.functions[c.function];
  // std::search accepts the sequence anywhere in the code, so the instructions before and after it
  // are free to change.
  EXPECT_NE(std::search(code.begin(), code.end(), c.sequence.begin(), c.sequence.end()), code.end())
      << "code: " << bytes(code) << "\nwanted: " << bytes(c.sequence);
}

// Each case's name becomes its test name through the last lambda. So names must be unique and use
// only letters, digits and underscores, which is why they use underscores.
INSTANTIATE_TEST_SUITE_P(
    Shapes, CodeShapeTest,
    ::testing::Values(
        ShapeCase{"postfix_increment_of_local", "func f()\nvar x = 1\nx++\nend\n", "f",
                  {OP_GETLOCAL8, 1, OP_DUPTOP, OP_INC, OP_SETLOCAL8, 1, OP_POP, OP_POP}},
        ShapeCase{"prefix_increment_of_local", "func f()\nvar x = 1\n++x\nend\n", "f",
                  {OP_GETLOCAL8, 1, OP_INC, OP_SETLOCAL8, 1, OP_POP}},
        ShapeCase{"index_store_writes_back", "func f()\nvar a = [1]\na[0] = 5\nend\n", "f",
                  {OP_GETLOCAL8, 1, OP_CONSTANT8, 1, OP_CONSTANT8, 2, OP_STORE_INDEX, OP_SETLOCAL8, 1, OP_POP}},
        ShapeCase{"println_without_arguments", "println()\nprint()\n", "<main>",
                  {OP_PRINTLN, OP_NIL, OP_POP, OP_NIL, OP_POP}},
        ShapeCase{"class_with_method_and_initializer",
                  "class A\ndef m()\nend\ndef init(x)\nend\nend\n", "<main>",
                  {OP_CLASS, 0, 0, OP_DEFGLOBAL, 0, 0, OP_GETGLOBAL, 0, 1, OP_CLOSURE, 0, 3, OP_METHOD, 0, 2,
                   OP_CLOSURE, 0, 5, OP_METHOD, 0, 4, OP_POP}},
        ShapeCase{"initializer_returns_the_instance", "class A\ndef init(x)\nend\nend\n", "init@1",
                  {OP_GETLOCAL8, 0, OP_RETURN, OP_HALT}},
        ShapeCase{"invoke_inside_on_this", "class A\ndef m(a)\nthis.m(1)\nend\nend\n", "m",
                  {OP_GETLOCAL8, 0, OP_CONSTANT8, 1, OP_INVOKE_INSIDE, 0, 0, 1}},
        ShapeCase{"module_function", "use Math\nMath.sqrt(2)\n", "<main>",
                  {OP_USEMODULE, 0, OP_GETMODULE, 0, OP_CONSTANT8, 1, OP_INVOKE, 0, 0, 1}},
        ShapeCase{"while_loop", "var x = 0\nwhile (x)\nx = 1\nend\n", "<main>",
                  {OP_GETGLOBAL, 0, 2, OP_JUMP_IF_FALSE_POP, 0, 9, OP_CONSTANT8, 3, OP_SETGLOBAL, 0, 4, OP_POP,
                   OP_LOOP, 0, 15}},
        ShapeCase{"if_without_else_ends_with_jump_zero", "var x = 0\nif (x) then\nend\n", "<main>",
                  {OP_JUMP_IF_FALSE_POP, 0, 3, OP_JUMP, 0, 0}},
        ShapeCase{"switch_two_value_case", "switch (1)\ncase 2, 3:\nprint(1)\nend\n", "<main>",
                  {OP_CONSTANT8, 1, OP_CONSTANT8, 2, OP_SWCASE, 2, OP_JUMP_CMP}},
        ShapeCase{"call_of_a_call_result", "func f()\nend\nf()(7)\n", "<main>",
                  {OP_GETGLOBAL, 0, 2, OP_CALL, 0, OP_CONSTANT8, 3, OP_CALL, 1, OP_POP}},
        ShapeCase{"break_closes_captured_local",
                  "func f()\nwhile (true)\nvar a = 1\nvar g = fn (): return a end\nbreak\nend\nend\n", "f",
                  {OP_POP, OP_CLOSE_UPVALUE, OP_JUMP}},
        ShapeCase{"continue_closes_captured_local",
                  "func f()\nwhile (true)\nvar a = 1\nvar g = fn (): return a end\ncontinue\nend\nend\n", "f",
                  {OP_POP, OP_CLOSE_UPVALUE, OP_LOOP}},
        ShapeCase{"break_out_of_try_pops_its_handler", "func f()\nwhile (true)\ntry\nbreak\ncatch (var e)\nend\nend\nend\n",
                  "f", {OP_POP_CATCH, OP_JUMP}},
        ShapeCase{"return_from_try_pops_its_handler", "func f()\ntry\nreturn 1\ncatch (var e)\nend\nend\n", "f",
                  {OP_CONSTANT8, 0, OP_POP_CATCH, OP_RETURN}},
        ShapeCase{"catch_stores_the_exception", "try\nprint(1)\ncatch (var e)\nend\n", "<main>",
                  {OP_POP_CATCH, OP_JUMP, 0, 7, OP_CONSTANT8, 1, OP_SWAP, OP_SETLOCAL8, 1, OP_POP, OP_POP}}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// A function literal starts its own loop context, so a break inside it cannot target the loop
// around the literal and is reported as outside a loop.
TEST_F(CodegenTest, NestedFunctionsBreakNeverJumpAcrossFunctions) {
  CompileOutcome out = compile("while (true)\nvar f = fn (): break end\nend\n");
  EXPECT_TRUE(out.hasError("Compiler", "Cannot use 'break' outside of a loop."));
}

// random(3) is accepted, while len(1, 2) and random(1, 2, 3) each give one arity error, in source
// order. The messages are compared exactly, leading space included.
TEST_F(CodegenTest, ArityOfBuiltinsIsChecked) {
  CompileOutcome out = compile("len(1, 2)\nrandom(3)\nrandom(1, 2, 3)\n");
  ASSERT_EQ(out.errors.size(), 2u);
  EXPECT_EQ(out.errors[0].message, " Numero de parametros incorrecto en funcion :len");
  EXPECT_EQ(out.errors[1].message, " Numero de parametros incorrecto en funcion :random");
}

// Each source only has to produce at least one error; the tests do not pin down which error.
TEST_F(CodegenTest, UnbalancedFormsAreCompileErrors) {
  EXPECT_FALSE(compile("var a = [1]\n++a[0]\n").errors.empty());
  EXPECT_FALSE(compile("var r = 1..3\n").errors.empty());
  EXPECT_FALSE(compile("Math = 1\n").errors.empty());
}
