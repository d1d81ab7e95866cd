// Value: a NaN-boxed 64-bit word.
//
// double      any pattern with (v & 0x7FFC000000000000) != 0x7FFC000000000000
// nil         0x7FFC000000000001
// false/true  0x7FFC000000000002 / 0x7FFC000000000003
// integer i   0x7FFC000000000000 | ((uint64_t)(uint32_t)i << 3) | 4
// error c     0x7FFC000000000000 | (c << 3) | 5
// empty slot  0x7FFC000000000006 (key of a free table entry only)
// object      0xFFFC000000000000 | address (addresses fit in 48 bits)
#pragma once

#include <cstdint>
#include <cstring>

typedef uint64_t Value;

struct Obj;

constexpr uint64_t kBoxPrefix = 0x7FFC000000000000ULL;
constexpr uint64_t kObjPrefix = 0xFFFC000000000000ULL;
constexpr uint64_t kAddressMask = 0x0000FFFFFFFFFFFFULL;

constexpr Value NIL_VAL = kBoxPrefix | 1;
constexpr Value FALSE_VAL = kBoxPrefix | 2;
constexpr Value TRUE_VAL = kBoxPrefix | 3;
constexpr Value EMPTY_VAL = kBoxPrefix | 6;

inline bool IsDouble(Value v) { return (v & kBoxPrefix) != kBoxPrefix; }
inline bool IsNil(Value v) { return v == NIL_VAL; }
inline bool IsBool(Value v) { return (v | 1) == TRUE_VAL; }
inline bool IsTrue(Value v) { return v == TRUE_VAL; }
inline bool IsFalse(Value v) { return v == FALSE_VAL; }
inline bool IsInt(Value v) { return (v & 7) == 4 && (v & kObjPrefix) == kBoxPrefix; }
inline bool IsErrorCode(Value v) { return (v & 7) == 5 && (v & kObjPrefix) == kBoxPrefix; }
inline bool IsObj(Value v) { return (v & kObjPrefix) == kObjPrefix; }
inline bool IsEmptySlot(Value v) { return v == EMPTY_VAL; }
// Integer or double.
inline bool IsNumber(Value v) { return IsDouble(v) || IsInt(v); }
// All integers, in one test: each carries the integer tag under the mask.
template <typename... Values>
inline bool AllInts(Values... values) {
  constexpr uint64_t kIntMask = kObjPrefix | 7, kIntTag = kBoxPrefix | 4;
  return ((... | (values ^ kIntTag)) & kIntMask) == 0;
}

constexpr Value IntValue(int32_t i) {
  return kBoxPrefix | ((uint64_t)(uint32_t)i << 3) | 4;
}
inline int32_t AsInt(Value v) { return (int32_t)(uint32_t)(v >> 3); }

inline Value DoubleValue(double d) {
  Value v;
  std::memcpy(&v, &d, sizeof v);
  return v;
}
inline double AsDouble(Value v) {
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}

constexpr Value BoolValue(bool b) { return b ? TRUE_VAL : FALSE_VAL; }
inline bool AsBool(Value v) { return v == TRUE_VAL; }

constexpr Value ErrorValue(uint32_t code) { return kBoxPrefix | ((uint64_t)code << 3) | 5; }
inline uint32_t AsErrorCode(Value v) { return (uint32_t)(v >> 3) & 0x1FFFFFFFu; }

inline Value ObjValue(const void* o) { return kObjPrefix | ((uint64_t)(uintptr_t)o & kAddressMask); }
inline Obj* AsObj(Value v) { return (Obj*)(uintptr_t)(v & kAddressMask); }

// Numeric value of an integer or a double.
inline double AsNumber(Value v) { return IsInt(v) ? (double)AsInt(v) : AsDouble(v); }
