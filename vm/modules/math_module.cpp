// The Math module: fifteen functions and seven constants.
#include <cmath>

#include "vm/errors.h"
#include "vm/modules/module_openers.h"
#include "vm/native_args.h"
#include "vm/native_modules.h"
#include "vm/string.h"

namespace {

// The one number argument of a unary function (0 when the check fails).
Value OneNumber(const char* name, int argCount, Value* args, double* out) {
  *out = 0;
  // Arguments start at args[1], so only args[1] is read here; callers compare the result with
  // kArgsOk and return any other value as their own.
  if (argCount != 1) return ArgCountError("Function '%s' expects 1 argument, but got %d.", name, argCount);
  if (!CheckNumber(args[1], out)) return ArgTypeError("Argument for '%s' must be a number.", name);
  return kArgsOk;
}

// Ints stay ints and doubles stay doubles. abs(-5) negates in unsigned arithmetic, 0u - 0xFFFFFFFB
// giving 5, with no signed overflow, and abs(-2.5) goes through fabs to 2.5.
Value Abs(int argCount, Value* args) {
  double x;
  Value failure = OneNumber("abs", argCount, args, &x);
  if (failure != kArgsOk) return failure;
  if (IsInt(args[1])) {
    int32_t i = AsInt(args[1]);
    return IntValue(i < 0 ? (int32_t)(0u - (uint32_t)i) : i);  // abs(INT_MIN) wraps to INT_MIN
  }
  return DoubleValue(std::fabs(x));
}

Value Sqrt(int argCount, Value* args) {
  double x;
  Value failure = OneNumber("sqrt", argCount, args, &x);
  if (failure != kArgsOk) return failure;
  // This is checked before std::sqrt, so a negative input raises an error instead of giving NaN;
  // -0.0 and NaN pass the test and give -0.0 and NaN.
  if (x < 0) return ArgValueError("Cannot calculate the square root of a negative number.");
  return DoubleValue(std::sqrt(x));
}

Value Floor(int argCount, Value* args) {
  double x;
  Value failure = OneNumber("floor", argCount, args, &x);
  if (failure != kArgsOk) return failure;
  // The result is an int even for a double input: floor(-2.5) is -3.0, which WrapToInt32 converts
  // before IntValue.
  return IntValue(WrapToInt32(std::floor(x)));
}

Value Ceil(int argCount, Value* args) {
  double x;
  Value failure = OneNumber("ceil", argCount, args, &x);
  if (failure != kArgsOk) return failure;
  return IntValue(WrapToInt32(std::ceil(x)));
}

Value Round(int argCount, Value* args) {
  double x;
  Value failure = OneNumber("round", argCount, args, &x);
  if (failure != kArgsOk) return failure;
  // An int is returned unchanged, and a double stays a double. std::round takes halves away from
  // zero, so round(2.5) is 3.0 and round(-2.5) is -3.0.
  if (IsInt(args[1])) return args[1];
  return DoubleValue(std::round(x));
}

// Each expansion defines a one-argument native that checks its input through OneNumber and returns
// the named function of it as a double.
#define ZORV_MATH_UNARY(Name, text, function)            \
  Value Name(int argCount, Value* args) {                \
    double x;                                            \
    Value failure = OneNumber(text, argCount, args, &x); \
    if (failure != kArgsOk) return failure;              \
    return DoubleValue(function(x));                     \
  }
ZORV_MATH_UNARY(Sin, "sin", std::sin)
ZORV_MATH_UNARY(Cos, "cos", std::cos)
ZORV_MATH_UNARY(Tan, "tan", std::tan)
#undef ZORV_MATH_UNARY

Value Sign(int argCount, Value* args) {
  double x;
  Value failure = OneNumber("sign", argCount, args, &x);
  if (failure != kArgsOk) return failure;
  // NaN fails both comparisons and gives 0, as -0.0 does; every other number gives the int 1 or
  // -1.
  return IntValue(x > 0 ? 1 : (x < 0 ? -1 : 0));
}

// The two number arguments of a binary function; `first` and `second` name them in the texts.
Value TwoNumbers(const char* name, const char* first, const char* second, int argCount, Value* args, double* x,
                 double* y) {
  *x = *y = 0;
  // The suffixes follow the argument number directly. With ' (base)' the text reads "Argument 1
  // (base) for 'pow' ...", and with an empty suffix it reads "Argument 1 for ...".
  if (argCount != 2) return ArgCountError("Function '%s' expects 2 arguments, but got %d.", name, argCount);
  if (!CheckNumber(args[1], x)) return ArgTypeError("Argument 1%s for '%s' must be a number.", first, name);
  if (!CheckNumber(args[2], y)) return ArgTypeError("Argument 2%s for '%s' must be a number.", second, name);
  return kArgsOk;
}

Value Pow(int argCount, Value* args) {
  double base, power;
  Value failure = TwoNumbers("pow", " (base)", " (power)", argCount, args, &base, &power);
  if (failure != kArgsOk) return failure;
  return DoubleValue(std::pow(base, power));
}

Value SignCopy(int argCount, Value* args) {
  double x, y;
  Value failure = TwoNumbers("signCopy", "", "", argCount, args, &x, &y);
  if (failure != kArgsOk) return failure;
  // The magnitude comes from the first argument and the sign from the raw second value, not from
  // y. The strict < 0 test counts -0.0 as positive, so signCopy(3, -0.0) gives 3.0, and the result
  // is always a double.
  double magnitude = std::fabs(x);
  bool negative = IsInt(args[2]) ? AsInt(args[2]) < 0 : AsDouble(args[2]) < 0.0;
  return DoubleValue(negative ? -magnitude : magnitude);
}

enum class Reduce { Average, Max, Min };

// Takes either separate number arguments or a single list of numbers. No arguments or an empty
// list give the int 0, and a single non-list number reduces to itself as a double.
Value ReduceNumbers(Reduce mode, const char* name, int argCount, Value* args) {
  if (argCount == 0) return IntValue(0);
  const Value* inputs = args + 1;
  int count = argCount;
  bool fromList = argCount == 1 && IsList(args[1]);
  if (fromList) {
    ObjList* list = AsList(args[1]);
    if (list->count == 0) return IntValue(0);
    inputs = list->items;
    count = list->count;
  }
  // Every input is checked before any arithmetic, so one non-number fails the whole call; the
  // message names list items or arguments to match the form used.
  for (int i = 0; i < count; i++) {
    if (!IsNumber(inputs[i])) {
      return fromList ? ArgTypeError("All items in the list for '%s' must be numbers.", name)
                      : ArgTypeError("All arguments for '%s' must be numbers.", name);
    }
  }
  double result = AsNumber(inputs[0]);
  if (mode == Reduce::Average) {
    double sum = 0;
    for (int i = 0; i < count; i++) sum += AsNumber(inputs[i]);
    // average(1, 2) sums to 3 and divides by 2, giving 1.5; the result is a double even when every
    // input is an int.
    return DoubleValue(sum / count);
  }
  for (int i = 1; i < count; i++) {
    double x = AsNumber(inputs[i]);
    // Strict comparisons keep the running value on ties and on NaN. max(3, 7, 5) goes 3, then 7,
    // and keeps 7, returning 7.0. A NaN after the first input is never taken, while a NaN first
    // stays.
    if (mode == Reduce::Max ? x > result : x < result) result = x;
  }
  return DoubleValue(result);
}

Value Average(int argCount, Value* args) { return ReduceNumbers(Reduce::Average, "average", argCount, args); }
Value Max(int argCount, Value* args) { return ReduceNumbers(Reduce::Max, "max", argCount, args); }
Value Min(int argCount, Value* args) { return ReduceNumbers(Reduce::Min, "min", argCount, args); }

Value RotateBatch(int argCount, Value* args) {
  if (argCount != 2) {
    return ArgCountError("Function 'rotateBatch' expects 2 arguments (mat, points), but got %d.", argCount);
  }
  if (!IsObjKind(OBJ_ARRAY, args[1])) {
    return ArgTypeError("Argument 1 (mat) for 'rotateBatch' must be an array.");
  }
  ObjArray* mat = AsArray(args[1]);
  if (mat->count < 9) {
    return ArgValueError("Argument 1 (mat) for 'rotateBatch' must have at least 9 elements, got %d.", mat->count);
  }
  double m[9];
  for (int i = 0; i < 9; i++) {
    if (!IsNumber(mat->items[i])) return ArgTypeError("Element %d of mat must be a number.", i);
    m[i] = AsNumber(mat->items[i]);
  }
  if (!IsObjKind(OBJ_ARRAY, args[2])) {
    return ArgTypeError("Argument 2 (points) for 'rotateBatch' must be an array.");
  }
  ObjArray* points = AsArray(args[2]);
  // points is read as flat storage of three rows of n values: x at [0, n), y at [n, 2n), z at [2n,
  // 3n). Rows past the third are left alone.
  if (points->dimCount < 2) {
    return ArgValueError("Argument 2 (points) for 'rotateBatch' must be a 2D array [3][N].");
  }
  int32_t rows = AsInt(points->dims[0]);
  if (rows < 3) {
    return ArgValueError("Argument 2 (points) first dimension must be >= 3, got %d.", rows);
  }
  int32_t n = AsInt(points->dims[1]);
  if (n <= 0) return NIL_VAL;
  // The product is formed in 64 bits so that a large n cannot overflow the comparison.
  if ((int64_t)n * 3 > points->count) return NIL_VAL;  // dimensions beyond the storage: nothing to touch
  Value* items = points->items;
  // Points are rotated in place by the row-major 3×3 from mat's first nine items, and each point's
  // coordinates are all read before any is written. With m = [0,-1,0, 1,0,0, 0,0,1], the point (1,
  // 2, 3) becomes (-2, 1, 3).
  for (int32_t j = 0; j < n; j++) {
    // Non-number elements read as 0.
    double x = IsNumber(items[j]) ? AsNumber(items[j]) : 0.0;
    double y = IsNumber(items[n + j]) ? AsNumber(items[n + j]) : 0.0;
    double z = IsNumber(items[2 * n + j]) ? AsNumber(items[2 * n + j]) : 0.0;
    items[j] = DoubleValue(m[0] * x + m[1] * y + m[2] * z);
    items[n + j] = DoubleValue(m[3] * x + m[4] * y + m[5] * z);
    items[2 * n + j] = DoubleValue(m[6] * x + m[7] * y + m[8] * z);
  }
  return NIL_VAL;
}

const NativeEntry kMathFunctions[] = {
    {"abs", Abs},   {"sqrt", Sqrt}, {"average", Average}, {"floor", Floor}, {"round", Round},
    {"ceil", Ceil}, {"max", Max},   {"min", Min},         {"sin", Sin},     {"cos", Cos},
    {"tan", Tan},   {"pow", Pow},   {"signCopy", SignCopy}, {"sign", Sign}, {"rotateBatch", RotateBatch},
};

const struct {
  const char* name;
  double value;
} kMathConstants[] = {
    {"PI", 3.141592653589793},     {"E", 2.718281828459045},   {"LOG2E", 1.4426950408889634},
    {"LOG10E", 0.4342944819032518}, {"SQRT2", 1.4142135623730951}, {"LN2", 0.6931471805599453},
    {"LN10", 2.302585092994046},
};

}  // namespace

ObjModule* OpenMathModule() {
  ObjModule* module = BeginModule("Math");
  DefineNatives(&module->members, kMathFunctions);
  // Constants are defined after the functions, each as a double member, before EndModule closes
  // the module.
  for (const auto& entry : kMathConstants) DefineConstant(&module->members, entry.name, DoubleValue(entry.value));
  EndModule();
  return module;
}
