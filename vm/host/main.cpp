// ZorvVM: runs a program file.
//   ZorvVM [--debug] [--debug-pipe=PATH] <program.zxr>
// Exit codes: 0 the program ran to its end or `exit`; 1 usage or out of
// memory; 2 the program could not be loaded or ended by an uncaught error.
#include <cstdio>
#include <cstring>
#include <string>

#include "vm/boot_config.h"
#include "vm/debug_hooks.h"
#include "vm/debugger/debugger.h"
#include "vm/events.h"
#include "vm/host/console.h"
#include "vm/launch.h"
#include "vm/modules/module_openers.h"
#include "vm/modules/mqtt_module.h"
#include "vm/vm.h"

namespace {

struct Arguments {
  bool debug = false;
  std::string debugPipe = kDefaultDebugPipeName;
  std::string programPath;
};

// "--debug" and "--debug-pipe=PATH" are options; any other argument is the program path, the last one winning.
Arguments ParseArguments(int argc, char** argv) {
  static const char kPipeOption[] = "--debug-pipe=";
  Arguments arguments;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--debug") == 0) {
      arguments.debug = true;
    } else if (std::strncmp(argv[i], kPipeOption, sizeof kPipeOption - 1) == 0) {
      if (argv[i][sizeof kPipeOption - 1]) arguments.debugPipe = argv[i] + sizeof kPipeOption - 1;
    } else {
      arguments.programPath = argv[i];
    }
  }
  return arguments;
}

void SayLine(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void AttachDebugger(const Arguments& arguments) {
  SayLine("VM: Starting ZORV VM in debug mode...\n");
  InstallDebuggerClient();
  if (!vm.debuggerClient.connect ||
      !vm.debuggerClient.connect(arguments.debugPipe.c_str(), arguments.programPath.c_str())) {
    SayLine("VM: Error initializing debugger. Continuing without debugging.\n");
    vm.debugger.debugMode = false;
    return;
  }
  SayLine("VM: Debugger initialized successfully. Waiting for IDE commands...\n");
  if (vm.debugger.debugMode && vm.debugger.runMode == DEBUG_PAUSED) SayLine("VM: Waiting for initial IDE command...\n");
}

}  // namespace

int main(int argc, char** argv) {
  SayLine("VM: Processing parameters\n");
  const Arguments arguments = ParseArguments(argc, argv);
  if (arguments.programPath.empty()) {
    PrintUsage();
    return 1;
  }
  if (!SetProgramFolder(arguments.programPath.c_str())) {
    std::fprintf(stderr, "[VM Startup Error] Error loading file '%s'.\n", arguments.programPath.c_str());
    return 2;
  }
  SetVMConsoleTitle();
  PrintBanner();

  // Defaults are written only where there was no file; an unusable one is kept.
  if (!LoadBootConfig()) SaveBootConfig();
  InitVM(kModuleOpeners.data());
  if (g_bootConfig.mqtt.enable) {
    MqttStart(g_bootConfig.mqtt.server, g_bootConfig.mqtt.port);
    AddEventProducerStop(MqttStop);  // stopped before FreeVM tears the event ring down
  }
  SayLine("VM: Init OK\n");
  if (arguments.debug) AttachDebugger(arguments);

  std::printf("VM: Launching VM with program %s\n", arguments.programPath.c_str());
  std::fflush(stdout);
  const int32_t result = LaunchVM(arguments.programPath.c_str());

  FreeVM();  // stops the event producers (GPIO poller, timers, MQTT) first
  // Also after a lost link or a stop command: the reader thread is joined and the socket closed.
  if (arguments.debug && vm.debuggerClient.shutdown) vm.debuggerClient.shutdown();
  std::fputs("\n|    ZORV VM execution ended.    |\n", stdout);
  std::fflush(stdout);
  return result == 0 ? 0 : 2;
}
