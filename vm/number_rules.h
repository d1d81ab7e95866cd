// Number conversions, one name per rule, so that two callers can never mean
// different things by the same call. Every rule truncates a double towards
// zero; they differ outside the target range:
//   Wrap...      the low 32 bits of the 64-bit result (the language's int() and
//                integer division); NaN and doubles beyond 64 bits give 0
//   Saturate...  the nearest end of the range; NaN gives 0
//   ...OrMin     INT32_MIN for anything outside 32 bits or NaN (the bitwise operators)
// Plain doubles only: the physics and media engines use these rules without
// knowing the runtime's values (vm/numbers.h adds the forms that take a Value).
#pragma once

#include <cmath>
#include <cstdint>

inline int32_t WrapToInt32(double number) {
  if (!(number < 9223372036854775808.0 && number >= -9223372036854775808.0)) return 0;
  return (int32_t)(uint32_t)(uint64_t)(int64_t)number;
}

inline int32_t SaturateToInt32(double number) {
  if (std::isnan(number)) return 0;
  if (number >= 2147483647.0) return INT32_MAX;
  if (number <= -2147483648.0) return INT32_MIN;
  return (int32_t)number;
}

inline int64_t SaturateToInt64(double number) {
  if (std::isnan(number)) return 0;
  if (number >= 9223372036854775807.0) return INT64_MAX;
  if (number <= -9223372036854775808.0) return INT64_MIN;
  return (int64_t)number;
}

inline int32_t TruncateToInt32OrMin(double number) {
  if (!(number < 2147483648.0 && number > -2147483649.0)) return INT32_MIN;
  return (int32_t)number;
}
