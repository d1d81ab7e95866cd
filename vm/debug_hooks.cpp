/*
 * Defines the global debugger state: run mode DEBUG_RUN, every other field false, zero or null.
 */
#include "vm/debug_hooks.h"

DebuggerState g_debugger = {false, DEBUG_RUN, 0, false, nullptr, nullptr, 0, nullptr};
