// Number conversions shared by the natives.
#pragma once

#include <cmath>
#include <cstdint>

#include "vm/value.h"

// Truncates toward zero to 64 bits and keeps the low 32 bits; NaN, infinities
// and doubles beyond the 64-bit range give 0 instead of undefined behaviour.
inline int32_t TruncateToInt32(double d) {
  if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
  return (int32_t)(uint32_t)(uint64_t)(int64_t)d;
}

// The integer bits of an integer, or the truncated double.
inline int32_t NumberToInt32(Value v) { return IsInt(v) ? AsInt(v) : TruncateToInt32(AsDouble(v)); }
