// Operators through compiled chunks: one table of (left, operator, right) ->
// value or error message, then operator methods of classes.
#include <cmath>
#include <cstdio>
#include <string>

#include "tests/unit/interpreter/test_support.h"

using OperatorTest = VMTest;

namespace {

// Operand descriptions, turned into values inside the VM under test.
enum Kind { INT, DBL, BOOL, NIL, STR, LIST };
// Each operand uses only the fields its kind needs: number holds INT, DBL and BOOL values (BOOL as
// 0 or 1), text is read only for STR, and NIL and LIST read neither.
struct Operand {
  Kind kind;
  double number;
  const char* text;
};
// I(int32_t) keeps the integer in a double, which holds every 32-bit value exactly, so Emit's cast
// back to int32_t gives the same number.
Operand I(int32_t i) { return {INT, (double)i, nullptr}; }
Operand D(double d) { return {DBL, d, nullptr}; }
Operand B(bool b) { return {BOOL, b ? 1.0 : 0.0, nullptr}; }
Operand N() { return {NIL, 0, nullptr}; }
Operand S(const char* text) { return {STR, 0, text}; }
Operand L() { return {LIST, 0, nullptr}; }

// Emit pushes exactly one value for each operand. A LIST operand is a fresh empty list, built by
// OP_BUILD_LIST with a count of 0, so two L() operands are two distinct objects.
void Emit(Assembler& a, const Operand& operand) {
  switch (operand.kind) {
    case INT: a.Int((int32_t)operand.number); break;
    case DBL: a.Num(operand.number); break;
    case BOOL: a.Op(operand.number != 0 ? OP_TRUE : OP_FALSE); break;
    case NIL: a.Op(OP_NIL); break;
    case STR: a.Str(operand.text); break;
    case LIST: a.Op(OP_BUILD_LIST).Short(0); break;
  }
}

// "I:2", "D:3.5", "B:true", "N", "S:text"; errors as "E:" and the message.
std::string Describe(Value value) {
  // The buffer holds "D:" plus a %.17g double with sign and exponent, which is well under 64
  // bytes.
  char text[64];
  if (IsInt(value)) {
    snprintf(text, sizeof text, "I:%d", AsInt(value));
  } else if (IsDouble(value)) {
    // %.17g prints enough digits to tell doubles apart. So the single-precision quotient 1/3 shows
    // as 0.3333333432674408, not as the 0.3333333333333333 a double division would give.
    snprintf(text, sizeof text, "D:%.17g", AsDouble(value));
  } else if (IsBool(value)) {
    return AsBool(value) ? "B:true" : "B:false";
  } else if (IsNil(value)) {
    return "N";
  } else if (IsString(value)) {
    return std::string("S:") + AsCString(value);
  } else {
    return "?";
  }
  return text;
}

// The expected field is either a Describe string such as "I:3", or "E:" followed by the exact
// runtime error message.
struct Case {
  Operand left;
  OpCode op;
  Operand right;  // ignored by unary operators
  const char* expected;
};

// The opcodes listed here pop one operand, so the loop emits only the left operand for them. Any
// new unary opcode added to the table must be added here too, or a stray right operand is pushed.
bool IsUnary(OpCode op) {
  return op == OP_NEGATE || op == OP_NOT || op == OP_NOTB || op == OP_INC || op == OP_DEC;
}

}  // namespace

TEST_F(OperatorTest, EveryOperandPairGivesItsValueOrError) {
  // A single NaN value is reused, so the NaN cases compare a value with a bit-identical copy of
  // itself.
  const double nan = std::nan("");
  // The minimum int is written as -2147483647 - 1 because the literal 2147483648 does not fit in
  // an int. Its negation, division by -1 and increment from the maximum all show the 32-bit wrap.
  const Case cases[] = {
      // Integers wrap at 32 bits; the division of two integers is single precision.
      {I(2147483647), OP_ADD, I(1), "I:-2147483648"},
      {I(-2147483647 - 1), OP_SUB, I(1), "I:2147483647"},
      {I(65536), OP_MULT, I(65536), "I:0"},
      {I(7), OP_DIV, I(2), "D:3.5"},
      {I(1), OP_DIV, I(3), "D:0.3333333432674408"},
      {I(-2147483647 - 1), OP_DIV, I(-1), "D:2147483648"},
      {I(7), OP_IDIV, I(2), "I:3"},
      {I(-7), OP_IDIV, I(2), "I:-3"},
      {I(-2147483647 - 1), OP_IDIV, I(-1), "I:-2147483648"},
      {D(7.9), OP_IDIV, I(2), "I:3"},
      {D(1e30), OP_IDIV, I(1), "I:0"},
      {I(7), OP_MOD, I(-2), "I:1"},
      {I(-7), OP_MOD, I(2), "I:-1"},
      {D(7.5), OP_MOD, I(2), "D:1.5"},
      {I(-2147483647 - 1), OP_MOD, I(-1), "I:0"},
      // Zero divisors.
      {I(5), OP_DIV, I(0), "E:Division by zero"},
      {I(5), OP_DIV, B(false), "E:Division by zero"},
      {D(5.0), OP_DIV, D(0.0), "E:Division by zero"},
      {D(5.0), OP_DIV, D(-0.0), "E:Division by zero"},
      {I(5), OP_IDIV, D(0.0), "E:Division by zero"},
      {I(5), OP_MOD, I(0), "E:Modulo by zero."},
      {I(5), OP_MOD, B(false), "E:Modulo by zero."},
      // Booleans count as 0 and 1; two booleans give a boolean.
      {B(true), OP_ADD, I(1), "I:2"},
      {B(true), OP_ADD, B(true), "B:true"},
      {B(true), OP_SUB, B(true), "B:false"},
      {B(true), OP_MULT, B(false), "B:false"},
      {B(true), OP_ADD, D(0.5), "D:1.5"},
      {I(5), OP_DIV, B(true), "I:5"},
      {B(true), OP_DIV, I(2), "I:0"},
      {B(true), OP_DIV, B(true), "B:true"},
      {B(true), OP_MOD, I(2), "E:Unsupported operand types for operator '%'."},
      {D(1.5), OP_MOD, B(true), "E:Unsupported operand types for operator '%'."},
      // Strings.
      {S("ab"), OP_ADD, S("cd"), "S:abcd"},
      {S("a"), OP_ADD, I(1), "E:Unsupported operand types for operator '+'."},
      {I(1), OP_ADD, S("a"), "E:Unsupported operand types for operator '+'."},
      {N(), OP_ADD, I(1), "E:Unsupported operand types for operator '+'."},
      {I(1), OP_SUB, N(), "E:Unsupported operand types for operator '-'."},
      {L(), OP_MULT, I(2), "E:Unsupported operand types for operator '*'."},
      {S("a"), OP_DIV, I(2), "E:Unsupported operand types for operator '/'."},
      {S("a"), OP_IDIV, I(2), "E:Unsupported operand types for operator 'div'."},
      // Equality.
      {I(1), OP_EQU, D(1.0), "B:true"},
      {I(1), OP_EQU, B(true), "B:true"},
      {I(2), OP_EQU, B(true), "B:true"},
      {I(0), OP_EQU, B(false), "B:true"},
      {I(2), OP_NEQ, B(true), "B:true"},
      {D(0.0), OP_EQU, D(-0.0), "B:false"},
      {D(0.0), OP_NEQ, D(-0.0), "B:false"},
      {D(nan), OP_EQU, D(nan), "B:true"},
      {D(nan), OP_NEQ, I(1), "B:true"},
      {N(), OP_EQU, B(false), "B:false"},
      {N(), OP_NEQ, I(0), "B:true"},
      {S("x"), OP_EQU, S("x"), "B:true"},
      {S("x"), OP_NEQ, S("y"), "B:true"},
      {L(), OP_EQU, L(), "B:false"},
      // Ordering: nil below everything, strings and objects compare false.
      {N(), OP_LES, I(0), "B:true"},
      {N(), OP_GRT, N(), "B:false"},
      {N(), OP_GEQ, N(), "B:true"},
      {I(0), OP_GEQ, N(), "B:true"},
      {S("a"), OP_LES, S("b"), "B:false"},
      {S("b"), OP_GRT, S("a"), "B:false"},
      {D(nan), OP_LES, I(1), "B:false"},
      {D(nan), OP_GEQ, I(1), "B:false"},
      {B(true), OP_GRT, I(0), "B:true"},
      {D(2.5), OP_LEQ, I(3), "B:true"},
      {I(3), OP_GRT, I(2), "B:true"},
      // Bitwise and shifts.
      {I(1), OP_SHL, I(33), "I:2"},
      {I(1), OP_SHL, I(32), "I:1"},
      {I(-1), OP_SHR, I(28), "I:15"},
      {I(1), OP_SHL, I(-1), "I:-2147483648"},
      {I(1), OP_SHL, D(1.0), "E:Both operands for the '<<' operator must be integers."},
      {B(true), OP_SHR, I(1), "E:Both operands for the '>>' operator must be integers."},
      {I(6), OP_ANDB, I(3), "I:2"},
      {I(6), OP_ORB, I(3), "I:7"},
      {I(6), OP_XOR, I(3), "I:5"},
      {B(true), OP_ANDB, B(false), "B:false"},
      {B(true), OP_ORB, B(false), "B:true"},
      {B(true), OP_XOR, B(true), "B:false"},
      {D(2.9), OP_ORB, I(0), "I:2"},
      {D(1e20), OP_ORB, I(0), "I:-2147483648"},
      {I(1), OP_ANDB, S("a"), "E:Unsupported operand types for operator '&'."},
      {S("a"), OP_ORB, I(1), "E:Unsupported operand types for operator '|'."},
      {S("a"), OP_XOR, I(1), "E:Unsupported operand types for operator '^'."},
      // Unary operators.
      {I(-2147483647 - 1), OP_NEGATE, {}, "I:-2147483648"},
      {D(1.5), OP_NEGATE, {}, "D:-1.5"},
      {B(true), OP_NEGATE, {}, "E:Unsupported operand type for unary operator '-'."},
      {I(2147483647), OP_INC, {}, "I:-2147483648"},
      {D(0.5), OP_DEC, {}, "D:-0.5"},
      {S("a"), OP_INC, {}, "E:Operand for increment operator must be a number."},
      {N(), OP_DEC, {}, "E:Operand for decrement operator must be a number."},
      {I(5), OP_NOTB, {}, "I:-6"},
      {B(true), OP_NOTB, {}, "I:-2"},
      {S("a"), OP_NOTB, {}, "E:Unsupported operand type for unary operator '~'."},
      {S(""), OP_NOT, {}, "B:true"},
      {L(), OP_NOT, {}, "B:true"},
      {D(nan), OP_NOT, {}, "B:false"},
      {D(-0.0), OP_NOT, {}, "B:true"},
      {I(0), OP_NOT, {}, "B:true"},
      {S("0"), OP_NOT, {}, "B:false"},
  };
  // Restart gives each case a fresh VM. Without it, an errMessage left by an earlier error case
  // would make every later case report that error.
  for (const Case& c : cases) {
    Restart();
    Assembler main("<main>");
    // Errors raised inside the guarded body end up in the global errMessage, which is read below.
    // They do not fail RunMain.
    Guarded(main, [&c](Assembler& a) {
      Emit(a, c.left);
      if (!IsUnary(c.op)) Emit(a, c.right);
      // The operator's result is stored in the global "r", so it can be read after the run.
      a.Op(c.op).Global(OP_DEFGLOBAL, "r");
    });
    // The depth is recorded after the guarded block, and the test expects it to be 1. So an
    // operator error must unwind the stack back to main's level and leave no operands behind.
    RecordDepth(main, "depth0");
    main.ReturnNil();
    // The label names the opcode and the expected text, so a failure shows which table row broke.
    const std::string label = std::string(kOpCodeInfo[c.op].name) + " -> " + c.expected;
    // RunMain must return 0 even for the error rows, because the guard catches the error.
    ASSERT_EQ(RunMain(main.function()), 0) << label;
    Value error = GlobalValue("errMessage");
    // A string errMessage takes precedence. The outcome is then "E:" plus the message, and r is
    // ignored, since it was never defined.
    std::string actual = IsString(error) ? std::string("E:") + AsCString(error) : Describe(GlobalValue("r"));
    EXPECT_EQ(actual, c.expected) << label;
    EXPECT_EQ(GlobalInt("depth0"), 1) << label;
  }
}

// EXPECT_EQ on two Values compares them as values, so the string built by OP_ADD must be the same
// object as the literal "abcd" pushed afterwards. In other words, concatenation results are
// interned.
TEST_F(OperatorTest, JoinedStringIsTheInternedLiteral) {
  Assembler main("<main>");
  main.Str("ab").Str("cd").Op(OP_ADD).Global(OP_DEFGLOBAL, "joined").Str("abcd").Global(OP_DEFGLOBAL, "literal");
  main.ReturnNil();
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalValue("joined"), GlobalValue("literal"));
}

TEST_F(OperatorTest, ConcatenationStopsAtTheStringLimit) {
  // With an 8-byte limit, "abcd"+"efgh" is exactly 8 bytes and succeeds, while "abcd"+"efghi" is 9
  // bytes and must raise ERR_OUT_OF_MEMORY.
  ScopedStringLengthLimit limit(8);
  Assembler main("<main>");
  main.Str("abcd").Str("efgh").Op(OP_ADD).Global(OP_DEFGLOBAL, "fits");
  // The failing concatenation never produces a value, so the pop only matters if the limit is not
  // enforced.
  Guarded(main, [](Assembler& a) { a.Str("abcd").Str("efghi").Op(OP_ADD).Op(OP_POP); });
  main.ReturnNil();
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalText("fits"), "abcdefgh");
  EXPECT_EQ(GlobalText("errName"), "ERR_OUT_OF_MEMORY");
  EXPECT_EQ(GlobalText("errMessage"), "String too long: the limit is 8 bytes.");
}

// Operator methods that return [this, left, right] so the test sees who ran with what.
static ObjFunction* RecordingOperator(const char* name) {
  // The method has arity 2, so slot 0 is the receiver and slots 1 and 2 are the left and right
  // operands. It returns them as the list [this, left, right].
  Assembler method(name, 2);
  method.GetLocal(0).GetLocal(1).GetLocal(2).Op(OP_BUILD_LIST).Short(3).Return();
  return method.function();
}

TEST_F(OperatorTest, OperatorMethodsTakeOverForInstances) {
  Assembler main("<main>");
  // OP_CLASS leaves the class on the stack, so each Closure plus OP_METHOD pair attaches one more
  // method to it. V gets @opADD and @opMOD before OP_DEFGLOBAL stores it.
  main.Named(OP_CLASS, "V").Closure(RecordingOperator("@opADD")).Named(OP_METHOD, "@opADD");
  main.Closure(RecordingOperator("@opMOD")).Named(OP_METHOD, "@opMOD").Global(OP_DEFGLOBAL, "V");
  main.Named(OP_CLASS, "W").Closure(RecordingOperator("@opEQU")).Named(OP_METHOD, "@opEQU").Global(OP_DEFGLOBAL, "W");
  // X inherits @opEQU from W.
  main.Named(OP_CLASS, "X").Global(OP_DEFGLOBAL, "X");
  // The stack holds W and then X when OP_INHERIT runs. The pop afterwards discards the class left
  // on the stack.
  main.Global(OP_GETGLOBAL, "W").Global(OP_GETGLOBAL, "X").Op(OP_INHERIT).Op(OP_POP);
  // Calling a class with no arguments makes an instance. x and y are both V instances, and z is an
  // X instance.
  main.Global(OP_GETGLOBAL, "V").Call(0).Global(OP_DEFGLOBAL, "x");
  main.Global(OP_GETGLOBAL, "V").Call(0).Global(OP_DEFGLOBAL, "y");
  main.Global(OP_GETGLOBAL, "X").Call(0).Global(OP_DEFGLOBAL, "z");
  main.Global(OP_GETGLOBAL, "x").Int(1).Op(OP_ADD).Global(OP_DEFGLOBAL, "xPlus1");
  // nil has no operator methods, so x's @opADD runs with nil as the left operand and x as self.
  main.Op(OP_NIL).Global(OP_GETGLOBAL, "x").Op(OP_ADD).Global(OP_DEFGLOBAL, "nilPlusX");
  main.Global(OP_GETGLOBAL, "x").Global(OP_GETGLOBAL, "y").Op(OP_ADD).Global(OP_DEFGLOBAL, "xPlusY");
  // The method is found on the right operand, yet it still receives 1 as left and x as right, so
  // operand order is preserved.
  main.Int(1).Global(OP_GETGLOBAL, "x").Op(OP_MOD).Global(OP_DEFGLOBAL, "oneModX");
  main.Global(OP_GETGLOBAL, "z").Int(3).Op(OP_EQU).Global(OP_DEFGLOBAL, "zEq3");
  main.Global(OP_GETGLOBAL, "z").Global(OP_GETGLOBAL, "z").Op(OP_EQU).Global(OP_DEFGLOBAL, "zEqZ");
  // V defines no @opEQU, so x == x falls back to the built-in equality and gives true, as the
  // check further down expects.
  main.Global(OP_GETGLOBAL, "x").Global(OP_GETGLOBAL, "x").Op(OP_EQU).Global(OP_DEFGLOBAL, "xEqX");
  Guarded(main, [](Assembler& a) { a.Int(1).Global(OP_GETGLOBAL, "x").Op(OP_ADD).Op(OP_POP); });
  // errMessage is copied to onePlusX here, because the next guarded block overwrites it.
  main.Global(OP_GETGLOBAL, "errMessage").Global(OP_DEFGLOBAL, "onePlusX");
  // V has @opADD and @opMOD but no @opSUB, so x - 1 raises the left-hand-operand error checked
  // below.
  Guarded(main, [](Assembler& a) { a.Global(OP_GETGLOBAL, "x").Int(1).Op(OP_SUB).Op(OP_POP); });
  RecordDepth(main, "depth0");
  main.ReturnNil();
  ASSERT_EQ(RunMain(main.function()), 0);

  Value x = GlobalValue("x"), y = GlobalValue("y"), z = GlobalValue("z");
  // Each recorded call must be a 3-item list whose items are identical to the expected receiver
  // and operands.
  auto expectCall = [](const char* global, Value self, Value left, Value right) {
    Value result = GlobalValue(global);
    ASSERT_TRUE(IsList(result)) << global;
    ObjList* list = AsList(result);
    ASSERT_EQ(list->count, 3) << global;
    EXPECT_EQ(list->items[0], self) << global;
    EXPECT_EQ(list->items[1], left) << global;
    EXPECT_EQ(list->items[2], right) << global;
  };
  expectCall("xPlus1", x, x, IntValue(1));
  expectCall("nilPlusX", x, NIL_VAL, x);
  expectCall("xPlusY", y, x, y);  // the right operand's class is asked first
  expectCall("oneModX", x, IntValue(1), x);
  expectCall("zEq3", z, z, IntValue(3));
  expectCall("zEqZ", z, z, z);  // identical instances still ask the method
  EXPECT_EQ(GlobalValue("xEqX"), TRUE_VAL);
  EXPECT_EQ(GlobalText("onePlusX"), "Unsupported operand types for operator '+'.");
  EXPECT_EQ(GlobalText("errMessage"), "Operator '-' is not defined for the left-hand operand's type.");
  EXPECT_EQ(GlobalInt("depth0"), 1);
  // X defines no methods of its own, so its mask must be exactly the one bit inherited from W's
  // @opEQU.
  EXPECT_EQ(AsClass(GlobalValue("X"))->operatorMask, 1u << OPERATOR_EQU);
}

TEST_F(OperatorTest, UnaryOperatorMethods) {
  // A unary operator method has arity 1. Slot 1 holds the operand, and its field v is negated with
  // the built-in OP_NEGATE, so n.v = 5 gives -5.
  Assembler negation("@opNEGATION", 1);
  negation.GetLocal(1).Named(OP_GET_PROPERTY, "v").Op(OP_NEGATE).Return();
  Assembler logicalNot("@opNOT", 1);
  // Returning a fixed string proves that OP_NOT called the method instead of computing truthiness
  // itself.
  logicalNot.Str("not called").Return();
  Assembler main("<main>");
  main.Named(OP_CLASS, "N").Closure(negation.function()).Named(OP_METHOD, "@opNEGATION");
  // The class is still on the stack after its methods are attached, so Call(0) makes the instance
  // stored as n.
  main.Closure(logicalNot.function()).Named(OP_METHOD, "@opNOT").Call(0).Global(OP_DEFGLOBAL, "n");
  main.Global(OP_GETGLOBAL, "n").Int(5).Named(OP_SET_PROPERTY, "v").Op(OP_POP);
  main.Global(OP_GETGLOBAL, "n").Op(OP_NEGATE).Global(OP_DEFGLOBAL, "negated");
  main.Global(OP_GETGLOBAL, "n").Op(OP_NOT).Global(OP_DEFGLOBAL, "notted");
  // Plain has no operator methods. OP_NOT on its instance gives false, and OP_NEGATE on it raises
  // the error checked below.
  main.Named(OP_CLASS, "Plain").Call(0).Global(OP_DEFGLOBAL, "p");
  main.Global(OP_GETGLOBAL, "p").Op(OP_NOT).Global(OP_DEFGLOBAL, "plainNot");
  Guarded(main, [](Assembler& a) { a.Global(OP_GETGLOBAL, "p").Op(OP_NEGATE).Op(OP_POP); });
  main.ReturnNil();
  ASSERT_EQ(RunMain(main.function()), 0);
  EXPECT_EQ(GlobalInt("negated"), -5);
  EXPECT_EQ(GlobalText("notted"), "not called");
  EXPECT_EQ(GlobalValue("plainNot"), FALSE_VAL);
  EXPECT_EQ(GlobalText("errMessage"), "Unary operator '-' is not defined for this object's type.");
}
