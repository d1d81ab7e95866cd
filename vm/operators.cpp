// Operators. Integer arithmetic of the language is 32-bit wrapping: it is done
// in uint32_t, never through signed overflow.
#include "vm/operators.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "vm/calls.h"
#include "vm/errors.h"
#include "vm/memory.h"
#include "vm/string.h"

// Method names of the overloadable operators, at position i for operator index i; OperatorName and
// OperatorIndexOf both read this order, so it must match the OPERATOR_ constants.
static const char* const kOperatorTexts[kOperatorCount] = {
    "@opEQU", "@opGRT", "@opLES", "@opLEQ", "@opNEQ", "@opGEQ", "@opADD",      "@opSUB",
    "@opMUL", "@opDIV", "@opNOT", "@opORB", "@opANDB", "@opNEGATION", "@opMOD",
};

ObjString* OperatorName(int index) {
  // Interned once on first use and cached in vm.operatorNames, so later calls return the same
  // string.
  if (vm.operatorNames[index] == nullptr) vm.operatorNames[index] = CopyCString(kOperatorTexts[index]);
  return vm.operatorNames[index];
}

int OperatorIndexOf(const char* name) {
  // Exact byte comparison against every name; -1 for anything else. Example: "@opMOD" gives 14.
  for (int i = 0; i < kOperatorCount; i++) {
    if (strcmp(name, kOperatorTexts[i]) == 0) return i;
  }
  return -1;
}

// Integers, doubles and booleans take part in arithmetic.
static bool IsNumeric(Value v) { return IsInt(v) || IsDouble(v) || IsBool(v); }
static bool IsInstance(Value v) { return IsObjKind(OBJ_INSTANCE, v); }
// Booleans count as 0 and 1, so true + 2 gives 3.
static int32_t IntOf(Value v) { return IsBool(v) ? (int32_t)AsBool(v) : AsInt(v); }
static double DoubleOf(Value v) {
  if (IsBool(v)) return AsBool(v) ? 1.0 : 0.0;
  return AsNumber(v);
}

// Falsey values are false, nil, integer 0, a double equal to 0.0 (so also -0.0), and an empty
// string, list, map or array; every other value, including any instance, is truthy.
bool IsFalsey(Value value) {
  if (value == FALSE_VAL || value == NIL_VAL) return true;
  if (value == TRUE_VAL) return false;
  if (IsInt(value)) return AsInt(value) == 0;
  if (IsDouble(value)) return AsDouble(value) == 0.0;
  if (!IsObj(value)) return false;
  switch (ObjKindOf(value)) {
    case OBJ_STRING: return AsString(value)->length == 0;
    case OBJ_LIST: return AsList(value)->count == 0;
    case OBJ_MAP: return TableLiveCount(&AsMap(value)->entries) == 0;
    case OBJ_ARRAY: return AsArray(value)->count == 0;
    default: return false;
  }
}

bool ValuesEqual(Value a, Value b) {
  // Identical values are equal at once; objects are equal only by this identity test.
  if (a == b) return true;
  if (IsInt(a) && IsInt(b)) return false;
  if (IsDouble(a) && IsDouble(b)) return false;
  // Mixed integer and double compare by value, so 1 == 1.0 holds; a number against a boolean
  // compares its truth, so 2 == true and 0.0 == false hold.
  if (IsNumber(a) && IsNumber(b)) return AsNumber(a) == AsNumber(b);
  if (IsNumber(a) && IsBool(b)) return (AsNumber(a) != 0.0) == AsBool(b);
  if (IsBool(a) && IsNumber(b)) return (AsNumber(b) != 0.0) == AsBool(a);
  return false;
}

// Decides on its own rather than negating ValuesEqual: nil differs from any other value, numeric
// pairs including booleans compare as doubles, and any other non-identical pair differs. Example:
// 1 != true gives false.
static bool ValuesNotEqual(Value a, Value b) {
  if (a == b) return false;
  if (IsNil(a) || IsNil(b)) return true;
  if (IsNumeric(a) && IsNumeric(b)) return !(DoubleOf(a) == DoubleOf(b));
  return true;
}

static bool OrderValues(OpCode op, Value a, Value b) {
  // Identical operands satisfy only the inclusive tests; nil sorts below every other value, so nil
  // < 5 and 5 > nil hold.
  if (a == b) return op == OP_GEQ || op == OP_LEQ;
  if (IsNil(a)) return op == OP_LES || op == OP_LEQ;
  if (IsNil(b)) return op == OP_GRT || op == OP_GEQ;
  // Any other non-numeric pair, such as two strings, gives false for all four orderings.
  if (!IsNumeric(a) || !IsNumeric(b)) return false;
  double x = DoubleOf(a), y = DoubleOf(b);
  switch (op) {
    case OP_GRT: return x > y;
    case OP_GEQ: return x >= y;
    case OP_LES: return x < y;
    case OP_LEQ: return x <= y;
    default: return false;
  }
}

// Expects two strings at the stack top, left under right, and replaces them with their
// concatenation or with the too-long error value.
void ConcatenateStrings() {
  ObjString* a = AsString(Peek(1));
  ObjString* b = AsString(Peek(0));
  int64_t length = (int64_t)a->length + b->length;
  if (!FitsInString(length)) {
    vm.stackTop -= 2;
    Push(StringTooLongError());
    return;
  }
  // Only b's bytes are hashed: the result's hash goes on from a's. Both
  // operands stay on the stack while the buffer and the string are allocated.
  const uint32_t hash = HashStringFrom(a->hash, b->chars, b->length);
  ObjString* result;
  char small[256];
  // Results under 256 bytes are assembled in a stack buffer for TakeStringCopyHashed; longer ones
  // get a heap buffer of length + 1 bytes handed to TakeStringHashed.
  if (length < (int64_t)sizeof small) {
    memcpy(small, a->chars, a->length);
    memcpy(small + a->length, b->chars, b->length);
    result = TakeStringCopyHashed(small, (int32_t)length, hash);
  } else {
    char* chars = (char*)ReallocAlloc(nullptr, 0, (size_t)length + 1);
    memcpy(chars, a->chars, a->length);
    memcpy(chars + a->length, b->chars, b->length);
    result = TakeStringHashed(chars, (int32_t)length, hash);
  }
  vm.stackTop -= 2;
  Push(ObjValue(result));
}

// Pushes [receiver, args...] and calls the receiver's operator method when its
// class defines one. The values are pushed before the name is interned, so a
// collection during interning keeps them.
static bool CallOperatorMethod(int index, Value receiver, const Value* args, int argCount) {
  // Returns false with the stack as it was when the receiver is not an instance, its class's mask
  // lacks the operator, or the method is missing; true means the call was started with argCount
  // arguments.
  if (!IsInstance(receiver)) return false;
  ObjClass* klass = AsInstance(receiver)->klass;
  if ((klass->operatorMask & (1u << index)) == 0) return false;
  if (!StackHasRoom(argCount + 1)) return !StackOverflowError();
  Push(receiver);
  for (int i = 0; i < argCount; i++) Push(args[i]);
  Value method;
  if (!TableGet(&klass->methods, ObjValue(OperatorName(index)), &method)) {
    vm.stackTop -= argCount + 1;
    return false;
  }
  CallValue(argCount, method);
  return true;
}

// The receiver is whichever operand's class is asked, and both operands go as arguments: for a +
// obj the stack holds [obj, a, obj] and the method gets 2 arguments.
bool CallBinaryOperator(int index, Value receiver, Value left, Value right) {
  const Value args[2] = {left, right};
  return CallOperatorMethod(index, receiver, args, 2);
}

// The operand is both receiver and single argument: [v, v].
bool CallNotOperator(Value value) { return CallOperatorMethod(OPERATOR_NOT, value, &value, 1); }
bool CallNegationOperator(Value value) { return CallOperatorMethod(OPERATOR_NEGATION, value, &value, 1); }

// Pushes the value ThrowRuntimeError returns in place of the popped operands and reports false to
// the caller.
static bool Raise(ErrorCode code, const char* format, const char* symbol) {
  Push(ThrowRuntimeError(code, format, symbol));
  return false;
}

static bool Unsupported(const char* symbol) {
  return Raise(ERR_TYPE_MISMATCH, "Unsupported operand types for operator '%s'.", symbol);
}

// Overloading with the right operand's class asked first (operands already popped).
static bool OverloadRightFirst(int index, const char* symbol, Value a, Value b) {
  if (IsInstance(b)) {
    if (CallBinaryOperator(index, b, a, b)) return true;
    return Raise(ERR_INVALID_OPERATION, "Operator '%s' is not defined for the right-hand operand's type.", symbol);
  }
  if (IsInstance(a)) {
    if (CallBinaryOperator(index, a, a, b)) return true;
    return Raise(ERR_INVALID_OPERATION, "Operator '%s' is not defined for the left-hand operand's type.", symbol);
  }
  return Unsupported(symbol);
}

static bool Result(Value value) {
  Push(value);
  return true;
}

static bool Arithmetic(OpCode op, Value a, Value b) {
  const int index = op == OP_ADD ? OPERATOR_ADD : op == OP_SUB ? OPERATOR_SUB : OPERATOR_MUL;
  const char* symbol = op == OP_ADD ? "+" : op == OP_SUB ? "-" : "*";
  if (!IsNumeric(a)) {
    // Concatenation needs both operands still on the stack, so this test comes before the pop
    // below.
    if (op == OP_ADD && IsString(a) && IsString(b)) {
      ConcatenateStrings();
      return true;
    }
    vm.stackTop -= 2;
    return OverloadRightFirst(index, symbol, a, b);
  }
  vm.stackTop -= 2;
  if (!IsNumeric(b)) return Unsupported(symbol);
  if (IsDouble(a) || IsDouble(b)) {
    double x = DoubleOf(a), y = DoubleOf(b);
    return Result(DoubleValue(op == OP_ADD ? x + y : op == OP_SUB ? x - y : x * y));
  }
  int32_t x = IntOf(a), y = IntOf(b);
  int32_t r = op == OP_ADD ? WrapAdd(x, y) : op == OP_SUB ? WrapSub(x, y) : WrapMul(x, y);
  // Two booleans give a boolean of the wrapped result: true + true is 2, hence true; true - true
  // is 0, hence false.
  if (IsBool(a) && IsBool(b)) return Result(BoolValue(r != 0));
  return Result(IntValue(r));
}

static bool IsZeroDivisor(Value b) {
  return (IsInt(b) && AsInt(b) == 0) || b == FALSE_VAL || (IsDouble(b) && AsDouble(b) == 0.0);
}

// DIV and IDIV share everything but the I/I and double results.
static bool Divide(OpCode op, Value a, Value b) {
  const char* symbol = op == OP_DIV ? "/" : "div";
  // Zero is tested before any type, so an instance divided by 0 raises division by zero without
  // trying its operator.
  vm.stackTop -= 2;
  if (IsZeroDivisor(b)) return Raise(ERR_DIVISION_BY_ZERO, "%s", "Division by zero");
  if (!IsNumeric(a)) return OverloadRightFirst(OPERATOR_DIV, symbol, a, b);
  if (!IsNumeric(b)) return Unsupported(symbol);
  if (IsDouble(a) || IsDouble(b)) {
    double q = DoubleOf(a) / DoubleOf(b);
    return Result(op == OP_DIV ? DoubleValue(q) : IntValue(WrapToInt32(q)));
  }
  // Only true reaches here, false having counted as zero, so the result keeps a's type: 7 / true
  // gives integer 7.
  if (IsBool(b)) {  // b is true: the quotient is a itself
    return Result(a);
  }
  // Integer quotients are computed in float: 7 / 2 gives 3.5, while div passes 3.5 to WrapToInt32,
  // as / does for a boolean left operand.
  float q = (float)IntOf(a) / (float)AsInt(b);
  if (op == OP_DIV && IsInt(a)) return Result(DoubleValue((double)q));
  return Result(IntValue(WrapToInt32((double)q)));
}

static bool Modulo(Value a, Value b) {
  vm.stackTop -= 2;
  if (IsZeroDivisor(b)) return Raise(ERR_DIVISION_BY_ZERO, "%s", "Modulo by zero.");
  if (IsInt(a) && IsInt(b)) return Result(IntValue(IntRemainder(AsInt(a), AsInt(b))));
  // Without a double, overloading asks the left operand first, the reverse of OverloadRightFirst;
  // a boolean with an integer, as in 5 % true, is unsupported.
  if (!IsDouble(a) && !IsDouble(b)) {
    if (IsInstance(a)) {
      if (CallBinaryOperator(OPERATOR_MOD, a, a, b)) return true;
      return Raise(ERR_INVALID_OPERATION, "Operator '%s' is not defined for the left-hand operand's type.", "%");
    }
    if (IsInstance(b)) {
      if (CallBinaryOperator(OPERATOR_MOD, b, a, b)) return true;
      return Raise(ERR_INVALID_OPERATION, "Operator '%s' is not defined for the right-hand operand's type.", "%");
    }
    return Unsupported("%");
  }
  // With a double, fmod keeps the dividend's sign: 5.5 % 2 gives 1.5, -5.5 % 2 gives -1.5.
  if (!IsNumber(a) || !IsNumber(b)) return Unsupported("%");
  return Result(DoubleValue(std::fmod(AsNumber(a), AsNumber(b))));
}

static int32_t BitsOf(Value v) {
  if (IsDouble(v)) return TruncateToInt32OrMin(AsDouble(v));
  return IntOf(v);
}

static bool Bitwise(OpCode op, Value a, Value b) {
  const char* symbol = op == OP_ANDB ? "&" : op == OP_ORB ? "|" : "^";
  vm.stackTop -= 2;
  if (!IsNumeric(a)) {
    // XOR has no operator method, so a non-numeric left operand is always an error; & and | try
    // overloading, right operand first.
    if (op == OP_XOR) return Unsupported(symbol);
    return OverloadRightFirst(op == OP_ANDB ? OPERATOR_ANDB : OPERATOR_ORB, symbol, a, b);
  }
  if (!IsNumeric(b)) return Unsupported(symbol);
  // Two booleans give a boolean, so true & false is false, while true | 2 gives integer 3.
  uint32_t x = (uint32_t)BitsOf(a), y = (uint32_t)BitsOf(b);
  uint32_t r = op == OP_ANDB ? (x & y) : op == OP_ORB ? (x | y) : (x ^ y);
  if (IsBool(a) && IsBool(b)) return Result(BoolValue(r != 0));
  return Result(IntValue((int32_t)r));
}

static bool Shift(OpCode op, Value a, Value b) {
  vm.stackTop -= 2;
  if (!IsInt(a) || !IsInt(b)) {
    return Raise(ERR_TYPE_MISMATCH, "Both operands for the '%s' operator must be integers.", op == OP_SHL ? "<<" : ">>");
  }
  // The count keeps its low five bits, and >> is logical on the unsigned value: 1 << 33 gives 2,
  // -8 >> 1 gives 2147483644.
  uint32_t x = (uint32_t)AsInt(a), count = (uint32_t)AsInt(b) & 31u;
  return Result(IntValue((int32_t)(op == OP_SHL ? x << count : x >> count)));
}

static int ComparisonOperator(OpCode op) {
  switch (op) {
    case OP_EQU: return OPERATOR_EQU;
    case OP_GRT: return OPERATOR_GRT;
    case OP_LES: return OPERATOR_LES;
    case OP_LEQ: return OPERATOR_LEQ;
    case OP_NEQ: return OPERATOR_NEQ;
    default: return OPERATOR_GEQ;
  }
}

static bool Compare(OpCode op, Value a, Value b) {
  vm.stackTop -= 2;
  int index = ComparisonOperator(op);
  // The left operand is asked only when the right is not an instance. Without a method the
  // built-in comparison decides, never an error: instances compare by identity, and two distinct
  // instances order as false.
  if (IsInstance(b)) {
    if (CallBinaryOperator(index, b, a, b)) return true;
  } else if (IsInstance(a)) {
    if (CallBinaryOperator(index, a, a, b)) return true;
  }
  if (op == OP_EQU) return Result(BoolValue(ValuesEqual(a, b)));
  if (op == OP_NEQ) return Result(BoolValue(ValuesNotEqual(a, b)));
  return Result(BoolValue(OrderValues(op, a, b)));
}

bool BinaryOperation(OpCode op) {
  // Read in place, not popped: each handler pops them itself, since concatenation needs them still
  // on the stack.
  Value b = Peek(0);
  Value a = Peek(1);
  switch (op) {
    case OP_ADD:
    case OP_SUB:
    case OP_MULT: return Arithmetic(op, a, b);
    case OP_DIV:
    case OP_IDIV: return Divide(op, a, b);
    case OP_MOD: return Modulo(a, b);
    case OP_ANDB:
    case OP_ORB:
    case OP_XOR: return Bitwise(op, a, b);
    case OP_SHL:
    case OP_SHR: return Shift(op, a, b);
    case OP_EQU:
    case OP_GRT:
    case OP_GEQ:
    case OP_LES:
    case OP_LEQ:
    case OP_NEQ: return Compare(op, a, b);
    default: break;
  }
  vm.stackTop -= 2;
  return Raise(ERR_INVALID_OPERATION, "%s", "Not a binary operator.");
}

bool UnaryOperation(OpCode op) {
  // Popped first, so the result or raised error takes its place.
  Value v = Pop();
  switch (op) {
    case OP_NEGATE:
      if (IsInt(v)) return Result(IntValue(WrapNegate(AsInt(v))));
      if (IsDouble(v)) return Result(DoubleValue(-AsDouble(v)));
      if (IsInstance(v)) {
        if (CallNegationOperator(v)) return true;
        return Raise(ERR_INVALID_OPERATION, "%s", "Unary operator '-' is not defined for this object's type.");
      }
      return Raise(ERR_TYPE_MISMATCH, "%s", "Unsupported operand type for unary operator '-'.");
    case OP_NOT:
      // An instance without a NOT method falls back to truthiness, and instances are truthy, so
      // !obj gives false.
      if (IsInstance(v) && CallNotOperator(v)) return true;
      return Result(BoolValue(IsFalsey(v)));
    case OP_NOTB:
      // Doubles and booleans are accepted: ~true gives -2, ~0 gives -1.
      if (IsNumeric(v)) return Result(IntValue((int32_t)~(uint32_t)BitsOf(v)));
      return Raise(ERR_TYPE_MISMATCH, "%s", "Unsupported operand type for unary operator '~'.");
    case OP_INC:
    case OP_DEC: {
      const bool inc = op == OP_INC;
      if (IsInt(v)) return Result(IntValue(inc ? WrapAdd(AsInt(v), 1) : WrapSub(AsInt(v), 1)));
      if (IsDouble(v)) return Result(DoubleValue(AsDouble(v) + (inc ? 1.0 : -1.0)));
      return Raise(ERR_TYPE_MISMATCH, "Operand for %s operator must be a number.", inc ? "increment" : "decrement");
    }
    default: break;
  }
  return Raise(ERR_INVALID_OPERATION, "%s", "Not a unary operator.");
}
