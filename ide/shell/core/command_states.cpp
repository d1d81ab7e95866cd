/*
 * Maps each command state to how the six command groups look, in the field order compile, run,
 * stop, debug, stepping, watch. Only the idle row depends on projectLoaded.
 */
#include "ide/shell/core/command_states.h"

CommandStateLooks CommandStateLooksFor(CommandState state, bool projectLoaded) {
  using P = PressedLook;
  const CommandLook off{false, P::Unchanged};
  switch (state) {
    case CommandState::Idle:
      return {{projectLoaded, P::Off}, {projectLoaded, P::Off}, off, {projectLoaded, P::Off}, off, {true, P::Unchanged}};
    case CommandState::Running:
      return {{false, P::Unchanged}, {false, P::On}, {true, P::Unchanged}, {false, P::Off}, off, {true, P::Unchanged}};
    case CommandState::Compiling:
      return {{false, P::On}, {false, P::Off}, off, {false, P::Off}, off, off};
    case CommandState::Debugging:
      return {{false, P::Off}, {false, P::Off}, {true, P::Unchanged}, {false, P::On}, {true, P::Unchanged}, {true, P::Unchanged}};
  }
  // Reached only for a value outside the four enumerators: every look is then disabled, with its
  // pressed look unchanged.
  return {};
}
