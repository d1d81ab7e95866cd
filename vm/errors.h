// Runtime errors and exceptions.
#pragma once

#include <cstdarg>

#include "error_codes.h"
#include "vm.h"

// Builds the exception (name, message, trace), makes the current frame continue
// at the THROW code and returns the exception value. Natives return it at once.
Value ThrowRuntimeError(ErrorCode code, const char* format, ...) __attribute__((format(printf, 2, 3)));
Value ThrowRuntimeErrorV(ErrorCode code, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

// THROW: unwinds to the innermost try handler. True when a handler took over
// (*frame updated); false when the run must end.
bool ThrowException(CallFrame** frame);
void ReportUnhandledException(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReportExitTrace();
// The one-byte THROW code that a raising operation makes the current frame run.
uint8_t* ThrowCodeAddress();
// Source path of a code offset from the debug information, or null.
const char* DebugSourceFileOf(ObjFunction* function, int offset);

// Writes "\n[ ERROR ] " and the message to standard error (stdout flushed first).
void ErrorPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
