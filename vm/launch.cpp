/*
 * Starts a program. It checks the path, loads the file, checks that the loaded function is the
 * top-level "<main>", wraps it in a closure as the first call frame and runs the interpreter. It
 * also derives the program folder from a program path. In debug mode it waits for the debugger
 * client before starting and sends it an event after the run.
 */
#include "vm/launch.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "vm/calls.h"
#include "vm/debug_hooks.h"
#include "vm/interpreter.h"
#include "vm/loader.h"
#include "vm/vm.h"


namespace {

// stdout is flushed first so the error appears after earlier progress lines. The return value 2 is
// the startup failure code.
int32_t StartupError(const char* format, const char* path) {
  std::fflush(stdout);
  std::fprintf(stderr, format, path);
  std::fflush(stderr);
  return 2;
}

}  // namespace

bool SetProgramFolder(const char* programPath) {
  std::string folder = programPath;
  const size_t last = folder.find_last_of("/\\");
  // Examples: "/usr/bin/prog" gives "/usr/bin", "/prog" gives "/", "a//b" gives "a", and "prog"
  // gives the empty folder.
  folder.resize(last == std::string::npos ? 0 : last);
  while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  if (folder.empty() && last != std::string::npos) folder = "/";
  // The folder and its terminator must fit in g_programFolder.
  if (folder.size() >= sizeof g_programFolder) return false;
  std::memcpy(g_programFolder, folder.c_str(), folder.size() + 1);
  return true;
}

int32_t LaunchVM(const char* path) {
  if (vm.debugger.debugMode && vm.debuggerClient.waitWhilePaused) vm.debuggerClient.waitWhilePaused();
  std::printf("VM: Starting LaunchVM with program: %s\n", path ? path : "");
  std::fflush(stdout);
  std::fputs("VM: Loading program...\n", stdout);
  std::fflush(stdout);
  if (!path || !*path) return StartupError("[VM Startup Error] Error loading file '%s'.\n", path ? path : "");

  const Value loaded = LoadProgram(path);
  if (!IsObjKind(OBJ_FUNCTION, loaded)) return StartupError("[VM Startup Error] Error loading file '%s'.\n", path);
  ObjFunction* main = AsFunction(loaded);
  if (!main->name || std::strcmp(main->name->chars, "<main>") != 0) {
    return StartupError("[VM Startup Error] Function 'main' not found in program '%s'.\n", path);
  }

  // The function stays on the stack while NewClosure allocates, and its slot is then replaced by
  // the closure.
  Push(loaded);  // reachable while the closure is allocated
  ObjClosure* closure = NewClosure(main);
  vm.stackTop[-1] = ObjValue(closure);
  CallClosure(closure, 0);  // slot 0 of the first frame holds the closure
  const int32_t result = RunInterpreter();
  vm.gcEnabled = 0;

  if (vm.debugger.debugMode && vm.debuggerClient.sendEvent) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    vm.debuggerClient.sendEvent(4, "{\"reason\":\"normal\"}");
  }
  return result;
}
