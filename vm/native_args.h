// Argument checks and conversions for every native: built-in functions,
// built-in methods and module members.
//
// One calling convention: a native gets (argCount, args) with args[0] the
// receiver (the object of a method, the module of a module member, the native
// itself for a global function) and the arguments in args[1] .. args[argCount].
// Getters get (0, [object]); setters get (1, [object, value]).
//
// A check returns true and stores the converted argument, or returns false and
// stores nothing. The native then returns its failure at once, built by the
// Arg...Error functions below (raised: the exception takes over) or by
// ErrorValue(code) (returned: the script tests the result), whichever the
// native's description asks for. The texts are the native's own:
//
//   Value GpioRead(int argCount, Value* args) {
//     if (argCount != 1) return ArgCountError("read() expects 1 argument (pin).");
//     int64_t pin;
//     if (!CheckNumber(args[1], &pin)) return ArgTypeError("Argument (pin) must be a number.");
//     ...
//   }
//
// The number conversions with one name per rule are in vm/numbers.h.
#pragma once

#include <cmath>
#include <cstdint>

#include "vm/error_codes.h"
#include "vm/numbers.h"
#include "vm/object.h"

// ---- Checks ------------------------------------------------------------------

// An integer; doubles are refused.
inline bool CheckInt(Value arg, int32_t* out) {
  if (!IsInt(arg)) return false;
  *out = AsInt(arg);
  return true;
}

// An integer or a double, as a double.
inline bool CheckNumber(Value arg, double* out) {
  if (!IsNumber(arg)) return false;
  *out = AsNumber(arg);
  return true;
}

// An integer or a double truncated towards zero: saturated to 64 bits.
inline bool CheckNumber(Value arg, int64_t* out) {
  if (!IsNumber(arg)) return false;
  *out = NumberSaturateToInt64(arg);
  return true;
}

// An integer or a double truncated towards zero and saturated to 32 bits.
inline bool CheckNumberSaturated(Value arg, int32_t* out) {
  if (!IsNumber(arg)) return false;
  *out = NumberSaturateToInt32(arg);
  return true;
}

// An integer or a double truncated towards zero, wrapped to 32 bits.
inline bool CheckNumberWrapped(Value arg, int32_t* out) {
  if (!IsNumber(arg)) return false;
  *out = NumberWrapToInt32(arg);
  return true;
}

inline bool CheckBool(Value arg, bool* out) {
  if (!IsBool(arg)) return false;
  *out = AsBool(arg);
  return true;
}

inline bool CheckString(Value arg, ObjString** out) {
  if (!IsString(arg)) return false;
  *out = AsString(arg);
  return true;
}

// A string's bytes up to its first zero byte.
inline bool CheckString(Value arg, const char** out) {
  if (!IsString(arg)) return false;
  *out = AsCString(arg);
  return true;
}

inline bool CheckList(Value arg, ObjList** out) {
  if (!IsList(arg)) return false;
  *out = AsList(arg);
  return true;
}

inline bool CheckMap(Value arg, ObjMap** out) {
  if (!IsMap(arg)) return false;
  *out = AsMap(arg);
  return true;
}

// A callback handed to a native: a global function's name, a closure or a bound method.
inline bool IsScriptCallback(Value value) {
  if (!IsObj(value)) return false;
  ObjKind kind = ObjKindOf(value);
  return kind == OBJ_STRING || kind == OBJ_CLOSURE || kind == OBJ_BOUND_METHOD;
}

// Optional arguments: argument `index` absent (beyond argCount) stores the
// fallback and passes; present, it is checked as above.
inline bool OptInt(int argCount, const Value* args, int index, int32_t fallback, int32_t* out) {
  if (index > argCount) {
    *out = fallback;
    return true;
  }
  return CheckInt(args[index], out);
}

inline bool OptNumber(int argCount, const Value* args, int index, int64_t fallback, int64_t* out) {
  if (index > argCount) {
    *out = fallback;
    return true;
  }
  return CheckNumber(args[index], out);
}

inline bool OptNumber(int argCount, const Value* args, int index, double fallback, double* out) {
  if (index > argCount) {
    *out = fallback;
    return true;
  }
  return CheckNumber(args[index], out);
}

inline bool OptString(int argCount, const Value* args, int index, const char* fallback, const char** out) {
  if (index > argCount) {
    *out = fallback;
    return true;
  }
  return CheckString(args[index], out);
}

// A helper that checks several arguments for its natives returns their failure,
// or kArgsOk when every check passed (a failure is never nil):
//   Value failure = CheckPinAndMode(argCount, args, &pin, &mode);
//   if (failure != kArgsOk) return failure;
constexpr Value kArgsOk = NIL_VAL;

// ---- Failures ----------------------------------------------------------------
// Each raises (ThrowRuntimeError) and returns the exception, which the native
// returns at once. The format is the native's own text; the count natives
// pass argCount where their text shows it.

Value ArgCountError(const char* format, ...) __attribute__((format(printf, 1, 2)));  // ERR_INVALID_ARG_NUMBER
Value ArgTypeError(const char* format, ...) __attribute__((format(printf, 1, 2)));   // ERR_TYPE_MISMATCH
Value ArgValueError(const char* format, ...) __attribute__((format(printf, 1, 2)));  // ERR_INVALID_VALUE
// ERR_RECURSION_DEPTH_EXCEEDED "Stack overflow.": natives keep the objects they
// make reachable on the value stack, which is fixed, so a native that pushes
// checks StackHasRoom(slots) first and returns this when there is no room.
Value NativeStackOverflow();
