// The tracker commands that act on more than one cell: inserting, deleting
// and duplicating song rows (the loop row moves with the rows it points at),
// transposing the selected notes, and the cell clipboard. Each command that
// changes the song ends with one undo snapshot and rebuilt cell errors; a
// returned text is the new status text (nothing: the status stays).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ide/music/core/tracker/tracker_tab.h"

using TStatus = std::optional<std::string>;

// One empty grid row at `gridRow` (2..row count; the row count appends).
void InsertBlankRow(TTrackerTab& tab, int gridRow);
// Moves the loop row by `delta` when it is at or after `firstSongRow`, then clamps it.
void ShiftLoopRow(TTrackerTab& tab, int firstSongRow, int delta);
// Keeps the loop row within the song's rows.
void ClampLoopRow(TTrackerTab& tab);

// An empty row below the cursor (at the top when the cursor is in a header row).
TStatus InsertRowBelowCursor(TTrackerTab& tab);
// Deletes the selected rows; one row always stays.
TStatus DeleteSelectedRows(TTrackerTab& tab);
// Repeats the selected rows below them.
TStatus DuplicateSelectedRows(TTrackerTab& tab);
// Moves every selected tone note name by `delta` semitones within 0..127.
void TransposeSelection(TTrackerTab& tab, int delta);

// The selected cells: fields joined by tabs, a line break after each row.
std::string CopyCellsText(const TTrackerTab& tab, std::string& status);
// The clipboard text into the grid at the cursor, adding rows as needed.
TStatus PasteCells(TTrackerTab& tab, std::string_view text);
// Empties the selected data cells: "Cleared %d cell(s)".
TStatus ClearCells(TTrackerTab& tab);

// The refusal when a song would pass kMaxSongRows.
std::string SongRowLimitText();
