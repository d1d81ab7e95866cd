// The debugger's part of the VM state (vm.debugger, vm.debuggerClient): what
// the VM core reads of the debugger client, and the client's entry points. The
// client lives outside the runtime library and installs both after InitVM; a
// hook left empty means no client is linked in.
#pragma once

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

struct DebuggerClientHooks {
  // Switches debug mode on, opens the IDE link, loads the program's debug
  // information and sends the ready event.
  bool (*connect)(const char* pipeName, const char* programPath);
  bool (*loadDebugInfo)(const char* programPath);
  // Returns once the IDE has continued, stepped or stopped debugging.
  void (*waitWhilePaused)();
  bool (*sendEvent)(uint8_t code, const char* text);
  void (*shutdown)();
};
