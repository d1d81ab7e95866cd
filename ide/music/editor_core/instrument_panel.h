// The instruments panel's command that asks the user: Del. Its plan
// (ide/music/core/tracker/instrument_commands.h) decides; the refusal of the
// last instrument and the question before deleting one that cells use go
// through the prompter. GUI thread only.
#pragma once

#include <optional>

#include "ide/music/core/tracker/instrument_commands.h"

// Deletes the selected instrument row (`gridRow`), asking first when the
// plan says so. Changed when a row went; Status empty when the user was told
// in a box or answered No (the status line stays).
TInstrumentCommandResult DeleteInstrumentAsking(TTrackerTab& tab, std::optional<int> gridRow);
