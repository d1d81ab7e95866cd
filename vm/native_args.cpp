/*
 * Builds the failures natives return at once: each Arg...Error passes its printf-style text and
 * its fixed error code to ThrowRuntimeErrorV, which raises, and returns the resulting exception
 * value.
 */
#include "vm/native_args.h"

#include <cstdarg>

#include "vm/errors.h"

Value ArgCountError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Value exception = ThrowRuntimeErrorV(ERR_INVALID_ARG_NUMBER, format, arguments);
  va_end(arguments);
  return exception;
}

Value ArgTypeError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Value exception = ThrowRuntimeErrorV(ERR_TYPE_MISMATCH, format, arguments);
  va_end(arguments);
  return exception;
}

Value ArgValueError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Value exception = ThrowRuntimeErrorV(ERR_INVALID_VALUE, format, arguments);
  va_end(arguments);
  return exception;
}

// The text is fixed, so every native reports an overflow with the same message.
Value NativeStackOverflow() { return ThrowRuntimeError(ERR_RECURSION_DEPTH_EXCEEDED, "Stack overflow."); }
