// Starting a program, and the debugger client's hooks: the client lives outside
// the runtime library and installs them at start-up; a hook left empty means no
// client is linked in.
#pragma once

#include <cstdint>

// Loads the program file, checks that its last function is "<main>", and runs
// it. 0 after a normal end or `exit`; 2 after an uncaught error, a fatal
// condition, or when the program could not be started.
int32_t LaunchVM(const char* path);

// Sets the program folder (g_programFolder) from the program path: everything
// before the last '/' or '\', trailing separators removed ("/" for a file in the
// root); empty, meaning the current folder, for a bare file name. False when
// the folder does not fit.
bool SetProgramFolder(const char* programPath);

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
extern DebuggerClientHooks g_debuggerClient;

// The IDE's debugger socket: a name, or a path when it holds a '/'.
constexpr const char* kDefaultDebugPipeName = "ZORVDebugger";
