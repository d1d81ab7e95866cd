// Starting a program. The debugger client's hooks are vm.debuggerClient
// (vm/debugger_state.h).
#pragma once

#include <cstdint>

#include "vm/debugger_state.h"

// Loads the program file, checks that its last function is "<main>", and runs
// it. 0 after a normal end or `exit`; 2 after an uncaught error, a fatal
// condition, or when the program could not be started.
int32_t LaunchVM(const char* path);

// Sets the program folder (g_programFolder) from the program path: everything
// before the last '/' or '\', trailing separators removed ("/" for a file in the
// root); empty, meaning the current folder, for a bare file name. False when
// the folder does not fit.
bool SetProgramFolder(const char* programPath);


// The IDE's debugger socket: a name, or a path when it holds a '/'.
constexpr const char* kDefaultDebugPipeName = "ZORVDebugger";
