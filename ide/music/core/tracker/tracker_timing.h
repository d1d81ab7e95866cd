// When a tracker row starts, for the status line and Sound.seekMusic.
#pragma once

#include <cstdint>

#include "ide/music/core/song_tab_model.h"

// Milliseconds from the song's start to grid row `gridRow`, following the
// tempo commands of the rows before it (loops, "end" and the loop row are
// not followed). A tempo command at a tick past the row's end adds nothing
// and ends the row there.
int64_t RowStartMs(const TMusicTabModel& tab, int gridRow);
