// Argument helpers shared by the Timer, GPIO and LED modules.
#pragma once

#include <cmath>
#include <cstdint>

#include "vm/object.h"

// A callback handed to a system module: a global function's name, a closure or a bound method.
inline bool IsScriptCallback(Value value) {
  if (!IsObj(value)) return false;
  ObjKind kind = ObjKindOf(value);
  return kind == OBJ_STRING || kind == OBJ_CLOSURE || kind == OBJ_BOUND_METHOD;
}

// A double truncated towards zero, saturated to the 64-bit range (NaN gives 0).
inline int64_t TruncateToInt64(double number) {
  if (std::isnan(number)) return 0;
  if (number >= 9223372036854775807.0) return INT64_MAX;
  if (number <= -9223372036854775808.0) return INT64_MIN;
  return (int64_t)number;
}

// An integer unchanged, a double truncated (as above). Callers check IsNumber first.
inline int64_t NumberToInt64(Value value) {
  return IsInt(value) ? (int64_t)AsInt(value) : TruncateToInt64(AsDouble(value));
}

// Truncated and saturated to 32 bits.
inline int32_t NumberToInt32(Value value) {
  int64_t number = NumberToInt64(value);
  if (number > INT32_MAX) return INT32_MAX;
  if (number < INT32_MIN) return INT32_MIN;
  return (int32_t)number;
}
