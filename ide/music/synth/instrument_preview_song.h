// The one-note songs the music editor plays to let the user hear an
// instrument: from a row of a tab's instrument grid, or from the record the
// instrument dialog edits. Two rows of 24 ticks, no loop; row 0 plays the
// note on tone channel 0 (60 when none is given, at most 127) or, for a noise
// instrument, on the noise channel with period note mod 12 + 1 (8 when none).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ide/music/core/song_tab_model.h"
#include "ide/music/synth/song_def.h"

// The tab's instruments with ids 0..255 at their ids (a later row with the
// same id wins); nothing with "instrument %d not found" when no such row
// carries `id`. `note` -1 plays the default note.
std::optional<TSongDef> BuildInstrumentPreviewSong(const TMusicTabModel& tab, int32_t id, int note,
                                                   std::string& error);
// The player instrument of one instrument grid row, read as the preview reads it.
TSongInstrument PreviewInstrumentFromRow(const TInstrumentRowTexts& row);
// A song of one instrument at index 0.
TSongDef BuildSingleInstrumentSong(const TSongInstrument& instrument, int note, int32_t tickMs, int32_t volume);
