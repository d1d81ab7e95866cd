// The four command states of the IDE and which build, run and debug commands
// each of them enables.
#pragma once

enum class CommandState { Idle = 0, Running = 1, Compiling = 2, Debugging = 3 };

// The pressed look of a command: set, cleared, or left as it was.
enum class PressedLook { Off, On, Unchanged };

struct CommandLook {
  bool enabled = false;
  PressedLook pressed = PressedLook::Unchanged;
  bool operator==(const CommandLook&) const = default;
};

struct CommandStateLooks {
  CommandLook compile, run, stop, debug;
  CommandLook stepping;  // Step Over, Step Into and Continue alike
  CommandLook watch;
  bool operator==(const CommandStateLooks&) const = default;
};

// The enabling table; projectLoaded decides the idle state's Compile, Run and
// Debug.
CommandStateLooks CommandStateLooksFor(CommandState state, bool projectLoaded);
