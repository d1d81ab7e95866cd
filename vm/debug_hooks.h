// The interpreter's test for the debugger's line hook: with debugging off it
// costs two reads per instruction.
#pragma once

#include <atomic>
#include <cstdint>

#include "vm/debugger_state.h"
#include "vm/vm.h"

// True when the interpreter must call the line hook before an instruction.
inline bool DebuggerWantsLineHook() {
  return vm.debugger.debugMode &&
         (vm.debugger.breakpointCount > 0 || vm.debugger.runMode != DEBUG_RUN ||
          std::atomic_ref<int32_t>(vm.debugger.commandsWaiting).load(std::memory_order_relaxed) != 0);
}
