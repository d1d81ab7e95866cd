/*
 * Defines the single global compile context and resets it by assigning a freshly constructed
 * record.
 */
#include "compiler/compile_context.h"

CompileContext compileContext;

void ResetCompileContext() { compileContext = CompileContext(); }
