// What the VM core reads of the debugger client. The client fills these in;
// with debugging off the interpreter pays two reads per instruction.
#pragma once

#include <atomic>
#include <cstdint>

struct CallFrame;
struct ObjFunction;
struct DebuggerClient;

enum DebugRunMode : int32_t {
  DEBUG_RUN = 0,
  DEBUG_PAUSED = 1,
  DEBUG_STEP_INTO = 2,
  DEBUG_STEP_OVER = 3,
  DEBUG_STEP_OUT = 4,
};

struct DebuggerState {
  bool debugMode;
  int32_t runMode;
  int32_t breakpointCount;
  bool infoLoaded;
  // Installed by the debugger client.
  bool (*lineHook)(CallFrame* frame);
  // Source path of a code offset of a loaded function, or null.
  const char* (*sourceFileOf)(const ObjFunction* function, int offset);
  // Set by the client's reader thread when the IDE sent something that the
  // interpreter thread must take at its next instruction (read atomically).
  int32_t commandsWaiting;
  // The client's own state; none without a client.
  DebuggerClient* client;
};

extern DebuggerState g_debugger;

// True when the interpreter must call the line hook before an instruction.
inline bool DebuggerWantsLineHook() {
  return g_debugger.debugMode &&
         (g_debugger.breakpointCount > 0 || g_debugger.runMode != DEBUG_RUN ||
          std::atomic_ref<int32_t>(g_debugger.commandsWaiting).load(std::memory_order_relaxed) != 0);
}
