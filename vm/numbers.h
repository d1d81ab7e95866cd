// The number rules of vm/number_rules.h for a number value: an integer
// unchanged, a double converted by the rule. The caller has checked IsNumber.
#pragma once

#include <cstdint>

#include "vm/number_rules.h"
#include "vm/value.h"

inline int32_t NumberWrapToInt32(Value number) { return IsInt(number) ? AsInt(number) : WrapToInt32(AsDouble(number)); }
inline int32_t NumberSaturateToInt32(Value number) {
  return IsInt(number) ? AsInt(number) : SaturateToInt32(AsDouble(number));
}
inline int64_t NumberSaturateToInt64(Value number) {
  return IsInt(number) ? (int64_t)AsInt(number) : SaturateToInt64(AsDouble(number));
}
