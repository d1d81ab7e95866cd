/*
 * Checks tracker cell texts and keeps the tab's CellErrors map, keyed by CellErrorKey of column
 * and grid row, in step with edits; it also names columns and builds the status texts for edits,
 * the cursor and row selection. Columns 1 to kTrackerCommandColumn-1 form groups of four whose
 * kinds KindName names in order, the last group being noise, and kTrackerCommandColumn holds
 * commands. WriteCellEdit writes and rechecks each cell, then calls MarkModified once.
 */
#include "ide/music/core/tracker/tracker_cells.h"

#include <algorithm>
#include <cstdio>

#include "ide/music/core/music_text.h"
#include "ide/music/core/note_names.h"
#include "ide/music/core/song_mapping.h"
#include "ide/music/core/timed_commands.h"
#include "ide/music/core/tracker/tracker_history.h"
#include "ide/music/core/tracker/tracker_timing.h"

namespace {

// OFF is matched in any case, "---" only exactly.
bool IsNothingNote(std::string_view text) { return text == "---" || UpperText(text) == "OFF"; }

std::string RangeMessage(std::optional<int32_t> value, int low, int high, const char* notNumber,
                         const char* outOfRange) {
  // An unparsable text gets the first message and an out-of-range number the second; empty means
  // the value passed.
  if (!value) return notNumber;
  if (*value < low || *value > high) return outOfRange;
  return {};
}

std::string ValidateNoiseNote(std::string_view text) {
  // The compiler takes noise periods 0..255 only.
  constexpr int kMaxNoisePeriod = 255;
  // A lone "N" (size 1) skips this branch and goes to the bare-integer check; e.g. "N12" checks
  // 12, and "300" gets the out-of-range message.
  if (text.size() > 1 && (text[0] == 'N' || text[0] == 'n')) {
    return RangeMessage(ParseInt32(text.substr(1)), 0, kMaxNoisePeriod,
                        "Noise period must be Nxx where xx is integer", "Noise period out of range (0..255)");
  }
  return RangeMessage(ParseInt32(text), 0, kMaxNoisePeriod, "Noise note must be Nxx or integer",
                      "Noise period out of range (0..255)");
}

}  // namespace

std::string ValidateCell(bool isNoise, int kind, std::string_view text) {
  // Surrounding spaces are ignored, and an empty cell is always valid.
  text = TrimText(text);
  if (text.empty()) return {};
  switch (kind) {
    case tkNote:
      if (IsNothingNote(text)) return {};
      // On the noise channel note names are not tried; only "---", OFF, Nxx or a bare period can
      // pass.
      if (isNoise) return ValidateNoiseNote(text);
      if (ParseNoteName(text)) return {};
      // A text that is neither a note name nor a number gets the invalid-note message; e.g. "200"
      // parses but gets the range message.
      return RangeMessage(ParseInt32(text), 0, 127, "Invalid note (use C-4, F#3, OFF or ---)", "Note MIDI out of range");
    case tkInst:
      if (text == "..") return {};
      return RangeMessage(ParseInt32(text), 0, 255, "Instrument must be number or ..", "Instrument out of range (0..255)");
    case tkVol:
      if (text == "..") return {};
      return RangeMessage(ParseInt32(text), 0, 255, "Volume must be number or ..", "Volume out of range (0..255)");
    case tkDur:
      if (text == "..") return {};
      // Duration zero is refused, so "0" gets the range message.
      return RangeMessage(ParseInt32(text), 1, 15, "Duration must be 01..15 or ..", "Duration out of range (01..15)");
    default:
      return {};
  }
}

std::string ValidateTrackerCell(int column, std::string_view text, int rowTicks) {
  if (column == kTrackerCommandColumn) return ValidateCommandText(text, rowTicks, PitchArgumentToMilliHz);
  // Columns outside the data and command range, such as 0, are not checked and count as valid.
  if (column < 1 || column > kTrackerCommandColumn - 1) return {};
  // e.g. column 7 gives group (7-1)/4 = 1 and kind (7-1)%4 = 2, which KindName calls Vol; the last
  // group before the command column is checked as noise.
  const int group = (column - 1) / 4;
  return ValidateCell(group == kTrackerChannels - 1, (column - 1) % 4, text);
}

std::string GroupTitle(int group) {
  // Tone groups are numbered from 0.
  if (group == kTrackerChannels - 1) return "Noise";
  return "Tone " + std::to_string(group);
}

std::string KindName(int kind) {
  static const char* const kNames[] = {"Note", "Inst", "Vol", "Dur"};
  // Kinds outside 0..3 give an empty name.
  return kind >= 0 && kind < 4 ? kNames[kind] : "";
}

std::string ColumnName(int column) {
  if (column >= 1 && column < kTrackerCommandColumn) return GroupTitle((column - 1) / 4) + " " + KindName((column - 1) % 4);
  if (column == kTrackerCommandColumn) return "Cmd";
  return FormatText("Col %d", column);
}

void ValidateOneCell(TTrackerTab& tab, int column, int gridRow) {
  // Coordinates outside the data rows or columns are ignored, leaving CellErrors untouched.
  if (gridRow < kTrackerHeaderRows || gridRow > tab.LastGridRow() || column < 1 || column > kTrackerCommandColumn) return;
  std::string message = ValidateTrackerCell(column, tab.Model.TrackerCell(column, gridRow), tab.Model.RowTicks());
  const uint64_t key = CellErrorKey(column, gridRow);
  // An empty message removes any old entry, so fixing a cell clears its error.
  if (message.empty()) {
    tab.CellErrors.erase(key);
  } else {
    tab.CellErrors[key] = std::move(message);
  }
}

void ValidateAll(TTrackerTab& tab) {
  // The map is rebuilt from nothing, so errors of rows that no longer exist are dropped; empty
  // cells are skipped and never get an entry.
  tab.CellErrors.clear();
  for (int gridRow = kTrackerHeaderRows; gridRow <= tab.LastGridRow(); gridRow++) {
    for (int column = 1; column <= kTrackerCommandColumn; column++) {
      const std::string& text = tab.Model.TrackerCell(column, gridRow);
      if (text.empty()) continue;
      std::string message = ValidateTrackerCell(column, text, tab.Model.RowTicks());
      if (!message.empty()) tab.CellErrors.emplace(CellErrorKey(column, gridRow), std::move(message));
    }
  }
}

TValidationText ValidationText(const TCellErrors& errors) {
  // Two or more errors use the counted plural form.
  if (errors.empty()) return {"● ok", true};
  if (errors.size() == 1) return {"● 1 error", false};
  return {FormatText("● %d errors", static_cast<int>(errors.size())), false};
}

TCellEditResult WriteCellEdit(TTrackerTab& tab, int column, int gridRow, std::string_view text) {
  TCellEditResult result;
  if (column < 1 || column > kTrackerCommandColumn || gridRow < kTrackerHeaderRows || gridRow > tab.LastGridRow()) {
    return result;
  }
  const TGridRect selection = NormalizedRect(tab.Selection);
  int first = gridRow;
  int last = gridRow;
  // The edit spreads only when the selection spans more than one row and contains the edited cell.
  // Only `column` is written in each row, never the other selected columns.
  if (selection.Bottom > selection.Top && gridRow >= selection.Top && gridRow <= selection.Bottom &&
      column >= selection.Left && column <= selection.Right) {
    // The range is clamped to data rows, so header rows inside the selection are skipped.
    first = std::max(selection.Top, kTrackerHeaderRows);
    last = std::min(selection.Bottom, tab.LastGridRow());
  }
  std::string firstError;
  int firstErrorRow = 0;
  // Every row is written even when the text is invalid, and only the first failing row is kept for
  // the status; RowsWritten still counts all rows.
  for (int row = first; row <= last; row++) {
    tab.Model.TrackerCell(column, row) = std::string(text);
    ValidateOneCell(tab, column, row);
    auto error = tab.CellErrors.find(CellErrorKey(column, row));
    if (error != tab.CellErrors.end() && firstError.empty()) {
      firstError = error->second;
      firstErrorRow = row;
    }
    result.RowsWritten++;
  }
  // MarkModified runs once after the loop, so a multi-row write becomes one undo snapshot.
  MarkModified(tab);
  if (!firstError.empty()) {
    // The reported row is a song row: the grid row minus the header rows.
    result.Status = FormatText("Row %.3d Col %d   |   %s", firstErrorRow - kTrackerHeaderRows, column, firstError.c_str());
  } else if (result.RowsWritten > 1) {
    result.Status = FormatText("Set %s on %d row(s)", ColumnName(column).c_str(), result.RowsWritten);
  }
  return result;
}

std::string EditTextOf(const TTrackerTab& tab, int column, int gridRow) {
  if (gridRow < kTrackerHeaderRows || gridRow > tab.LastGridRow() || column < 1 || column > kTrackerCommandColumn) {
    return {};
  }
  const std::string& text = tab.Model.TrackerCell(column, gridRow);
  // An empty channel cell opens as "---" for a note and ".." for the other kinds; the command cell
  // opens as stored.
  if (column < kTrackerCommandColumn && TrimText(text).empty()) return (column - 1) % 4 == tkNote ? "---" : "..";
  return text;
}

std::string CursorStatusText(const TTrackerTab& tab, int inputOctave, int pianoView) {
  const int column = tab.CursorCol;
  const int gridRow = tab.CursorRow;
  // On a header row the status shows only the input octave and its keys.
  if (gridRow < kTrackerHeaderRows) {
    return "Input octave " + std::to_string(inputOctave) +
           "   |   Ctrl+Up/Down=input octave  Ctrl+Left/Right=piano view";
  }
  const int songRow = gridRow - kTrackerHeaderRows;
  const int lastSongRow = tab.GridRowCount() - 3;
  std::string status;
  if (column >= 1 && column < kTrackerCommandColumn) {
    status = FormatText("Row %.3d / %.3d   |   %s · %s", songRow, lastSongRow, GroupTitle((column - 1) / 4).c_str(),
                       KindName((column - 1) % 4).c_str());
  } else if (column == kTrackerCommandColumn) {
    status = FormatText("Row %.3d / %.3d   |   Cmd", songRow, lastSongRow);
  } else {
    status = FormatText("Row %.3d", songRow);
  }
  // A note cell's text is appended unless it is empty or "---"; a name ParseNoteName accepts also
  // shows its number, anything else is shown as written.
  if (column >= 1 && column < kTrackerCommandColumn && (column - 1) % 4 == tkNote && gridRow <= tab.LastGridRow()) {
    const std::string_view text = TrimText(tab.Model.TrackerCell(column, gridRow));
    if (!text.empty() && text != "---") {
      if (auto note = ParseNoteName(text)) {
        status += FormatText("   |   %s (note %d)", std::string(text).c_str(), *note);
      } else {
        status += "   |   " + std::string(text);
      }
    }
  }
  // The cursor time is RowStartMs of the cursor's grid row.
  status += FormatText("   |   Cursor %lld ms", static_cast<long long>(RowStartMs(tab.Model, gridRow)));
  status += FormatText("   |   Tempo %dms   |   Input oct %d   |   Piano view %d", tab.Model.TempoMs(), inputOctave,
                      pianoView);
  return status;
}

bool CursorInNoteCell(const TTrackerTab& tab) {
  const int column = tab.CursorCol;
  return tab.CursorRow >= kTrackerHeaderRows && column >= 1 && column < kTrackerCommandColumn &&
         (column - 1) % 4 == tkNote;
}

TCellEditResult QuickNoteEdit(TTrackerTab& tab, std::string_view text) {
  const int column = tab.CursorCol;
  const TCellEditResult result = WriteCellEdit(tab, column, tab.CursorRow, text);
  // On the last row the cursor stays put, so repeated entry overwrites that row.
  if (tab.CursorRow < tab.LastGridRow()) SetCursor(tab, column, tab.CursorRow + 1);
  return result;
}

std::string SelectRows(TTrackerTab& tab, int gridRowA, int gridRowB) {
  const int last = tab.LastGridRow();
  // Both ends are clamped to data rows; the std::max keeps clamp's upper bound from falling below
  // its lower one when there is no data row.
  gridRowA = std::clamp(gridRowA, kTrackerHeaderRows, std::max(last, kTrackerHeaderRows));
  gridRowB = std::clamp(gridRowB, kTrackerHeaderRows, std::max(last, kTrackerHeaderRows));
  // The selection spans column 1 to the command column. The cursor goes to column 1 of the second
  // row given, so after a shift-click it sits on the clicked row.
  tab.Selection = {1, std::min(gridRowA, gridRowB), kTrackerCommandColumn, std::max(gridRowA, gridRowB)};
  tab.CursorCol = 1;
  tab.CursorRow = gridRowB;
  return FormatText("Selected row %.3d to %.3d", std::min(gridRowA, gridRowB) - kTrackerHeaderRows,
                   std::max(gridRowA, gridRowB) - kTrackerHeaderRows);
}

TRowNumberClick RowNumberClick(TTrackerTab& tab, int gridRow, bool shift, bool doubleClick) {
  if (doubleClick) {
    // A double click only sets StartRow and returns its text; selection and cursor stay as they
    // were, and PlayStartRow falls back to 0 for an out-of-range value.
    tab.StartRow = gridRow - kTrackerHeaderRows;
    return {{}, FormatText("► start row %d", tab.StartRow)};
  }
  // Shift extends from the cursor's row only when the cursor is on a data row; otherwise the click
  // selects just its own row.
  const int from = shift && tab.CursorRow >= kTrackerHeaderRows ? tab.CursorRow : gridRow;
  return {SelectRows(tab, from, gridRow), {}};
}
