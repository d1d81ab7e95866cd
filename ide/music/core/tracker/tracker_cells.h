// Tracker cell texts: the validation of every cell, the error map, the
// texts that name columns and count errors, and writing one edit into the
// selected rows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ide/music/core/tracker/tracker_tab.h"

// The message of the first rule a channel cell's text breaks; empty when valid.
// `kind` is a TTrackerCellKind.
std::string ValidateCell(bool isNoise, int kind, std::string_view text);
// Any data column 1..21 (the commands cell is checked against `rowTicks`).
std::string ValidateTrackerCell(int column, std::string_view text, int rowTicks);

// "Tone 0".."Tone 3", "Noise"; "Note", "Inst", "Vol", "Dur".
std::string GroupTitle(int group);
std::string KindName(int kind);
// "Tone 0 Note", "Noise Vol", "Cmd", or "Col %d".
std::string ColumnName(int column);

// Checks one cell again and keeps CellErrors in step.
void ValidateOneCell(TTrackerTab& tab, int column, int gridRow);
// Rebuilds CellErrors from every data cell.
void ValidateAll(TTrackerTab& tab);

// "● ok" (ok true), "● 1 error" or "● %d errors".
struct TValidationText {
  std::string Text;
  bool Ok = true;
};
TValidationText ValidationText(const TCellErrors& errors);

// A committed cell edit, written into every selected row when the selection
// spans several rows and holds the cell (one undo snapshot for all). The
// status text is set for an invalid text ("Row %.3d Col %d   |   %s") or a
// multi-row write ("Set %s on %d row(s)").
struct TCellEditResult {
  int RowsWritten = 0;
  std::optional<std::string> Status;
};
TCellEditResult WriteCellEdit(TTrackerTab& tab, int column, int gridRow, std::string_view text);
// The cursor is in a note cell of a data row.
bool CursorInNoteCell(const TTrackerTab& tab);
// A quick note key's text ("---", "OFF") written at the cursor as an edit,
// then the cursor one row down unless it is on the last row.
TCellEditResult QuickNoteEdit(TTrackerTab& tab, std::string_view text);

// What the in-place editor starts with: "---" / ".." for an empty channel cell.
std::string EditTextOf(const TTrackerTab& tab, int column, int gridRow);

// The status line of the cursor; the piano view is the keyboards' first octave.
std::string CursorStatusText(const TTrackerTab& tab, int inputOctave, int pianoView);
// "Selected row %.3d to %.3d"; selects columns 1..21 of grid rows a..b.
std::string SelectRows(TTrackerTab& tab, int gridRowA, int gridRowB);
// A click on a row number: a double click makes the row Play's start row
// (StartRowText, "► start row %d", a validation text); a click selects the
// whole row, a shift-click the rows from the cursor's data row to it
// (Status, SelectRows' text).
struct TRowNumberClick {
  std::string Status;
  std::string StartRowText;
};
TRowNumberClick RowNumberClick(TTrackerTab& tab, int gridRow, bool shift, bool doubleClick);
