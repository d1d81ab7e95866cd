/*
 * Carries out the tracker commands that touch many cells: inserting, deleting and duplicating
 * rows, transposing notes, and copying, pasting and clearing rectangular cell ranges. A grid row
 * becomes an index into Model.Rows by subtracting kTrackerHeaderRows, and every range is cut so
 * that column 0 and the header rows are never edited. Commands that move rows adjust the loop row
 * through SetLoopRowQuietly and ClampLoopRow so that it follows the rows it points at. Each user
 * command that edits ends in FinishChange, which marks the tab and rebuilds the cell errors only
 * once the whole edit is done.
 */
#include "ide/music/core/tracker/tracker_rows.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ide/music/core/music_text.h"
#include "ide/music/core/note_names.h"
#include "ide/music/core/tracker/tracker_cells.h"
#include "ide/music/core/tracker/tracker_history.h"

namespace {

// Raises Updating around the model setter, because Updating is the flag under which nothing is
// marked and no snapshot is taken. Afterwards it puts back the earlier value instead of clearing
// it, so a caller that was already Updating stays so.
void SetLoopRowQuietly(TTrackerTab& tab, int64_t value) {
  const bool updating = tab.Updating;
  tab.Updating = true;
  tab.Model.SetLoopRow(value);
  tab.Updating = updating;
}

// The selection's data rows, clamped to the song.
std::pair<int, int> SelectedRows(const TTrackerTab& tab) {
  // Both ends are clamped to grid row 2 through the last grid row, so a selection that reaches
  // into the header rows starts at song row 0.
  const TGridRect selection = NormalizedRect(tab.Selection);
  const int last = tab.LastGridRow();
  return {std::clamp(selection.Top, kTrackerHeaderRows, last), std::clamp(selection.Bottom, kTrackerHeaderRows, last)};
}

void SelectWholeRows(TTrackerTab& tab, int firstGridRow, int lastGridRow) {
  // Columns 1 through the commands column make up the whole editable width, so the selected rows
  // read as whole rows.
  tab.Selection = {1, firstGridRow, kTrackerCommandColumn, lastGridRow};
}

// MarkModified records one undo snapshot of the finished edit (unless Updating or Restoring), and
// ValidateAll then rebuilds the errors for the new texts.
void FinishChange(TTrackerTab& tab) {
  MarkModified(tab);
  ValidateAll(tab);
}

bool IsToneNoteColumn(int column) {
  // True only for the note column of the first four channel groups. The upper bound stops below
  // the fifth group's note column, and (column - 1) % 4 picks the note kind within a group.
  return column >= 1 && column < TrackerColumn(kTrackerChannels - 1, tkNote) && (column - 1) % 4 == tkNote;
}

}  // namespace

std::string SongRowLimitText() { return "A song holds at most 65536 rows"; }

void InsertBlankRow(TTrackerTab& tab, int gridRow) {
  // A gridRow equal to GridRowCount appends after the last row. A value outside 2..GridRowCount is
  // pulled to the nearest end.
  gridRow = std::clamp(gridRow, kTrackerHeaderRows, tab.GridRowCount());
  tab.Model.Rows.insert(tab.Model.Rows.begin() + (gridRow - kTrackerHeaderRows), TTrackerRowTexts{});
}

void ClampLoopRow(TTrackerTab& tab) {
  // The upper bound is never below 0, so an empty song keeps the loop row at 0. The setter runs
  // only when the value really changes.
  const int64_t clamped = std::clamp<int64_t>(tab.Model.LoopRow(), 0, std::max(tab.SongRowCount() - 1, 0));
  if (clamped != tab.Model.LoopRow()) SetLoopRowQuietly(tab, clamped);
}

void ShiftLoopRow(TTrackerTab& tab, int firstSongRow, int delta) {
  // The sum is formed in int64_t and ClampLoopRow then brings it back inside the song, so a large
  // delta cannot wrap.
  if (tab.Model.LoopRow() >= firstSongRow) SetLoopRowQuietly(tab, int64_t{tab.Model.LoopRow()} + delta);
  ClampLoopRow(tab);
}

TStatus InsertRowBelowCursor(TTrackerTab& tab) {
  // The refusal comes before any change, so the tab stays untouched at the limit.
  if (tab.SongRowCount() >= kMaxSongRows) return SongRowLimitText();
  // Example: a cursor on grid row 5 (song row 3) inserts at grid row 6, which is song row 4. A
  // loop row of 4 or more then moves down by one, while a loop row of 3 stays.
  const int at = tab.CursorRow >= kTrackerHeaderRows ? tab.CursorRow + 1 : kTrackerHeaderRows;
  InsertBlankRow(tab, at);
  ShiftLoopRow(tab, at - kTrackerHeaderRows, 1);
  // Column 0 holds the row numbers, so a cursor there moves to column 1.
  SetCursor(tab, tab.CursorCol == 0 ? 1 : tab.CursorCol, std::min(at, tab.LastGridRow()));
  FinishChange(tab);
  return std::nullopt;
}

TStatus DeleteSelectedRows(TTrackerTab& tab) {
  // A one-row song is left as it is, and the min below always leaves at least one row, however
  // many rows are selected.
  if (tab.SongRowCount() <= 1) return std::nullopt;
  auto [first, last] = SelectedRows(tab);
  const int count = std::min(last - first + 1, tab.SongRowCount() - 1);
  if (count <= 0) return std::nullopt;
  last = first + count - 1;
  const int loopRow = tab.Model.LoopRow();
  // Example with ten rows and grid rows 4..6 selected (song rows 2..4, count 3): a loop row of 7
  // becomes 4, a loop row of 2..4 becomes 1 (the row before the block), and a loop row of 0 or 1
  // stays. When the block starts at song row 0, a loop row inside it becomes 0.
  if (last - kTrackerHeaderRows < loopRow) {
    SetLoopRowQuietly(tab, loopRow - count);
  } else if (loopRow >= first - kTrackerHeaderRows) {
    SetLoopRowQuietly(tab, first == kTrackerHeaderRows ? 0 : first - kTrackerHeaderRows - 1);
  }
  auto begin = tab.Model.Rows.begin() + (first - kTrackerHeaderRows);
  tab.Model.Rows.erase(begin, begin + count);
  // The loop row is moved before the erase, while the old indices still hold, and it is clamped
  // afterwards against the shorter song.
  ClampLoopRow(tab);
  // When the deleted block reached the end of the song, first lies past the new last row, so the
  // cursor lands on the new last row.
  const int cursorRow = std::clamp(first, kTrackerHeaderRows, tab.LastGridRow());
  tab.CursorRow = cursorRow;
  if (tab.CursorCol == 0) tab.CursorCol = 1;
  SelectWholeRows(tab, cursorRow, cursorRow);
  FinishChange(tab);
  return FormatText("Deleted %d row(s)", count);
}

TStatus DuplicateSelectedRows(TTrackerTab& tab) {
  auto [first, last] = SelectedRows(tab);
  const int count = last - first + 1;
  if (tab.SongRowCount() + count > kMaxSongRows) return SongRowLimitText();
  // The rows are copied out first because a vector may not insert a range taken from itself.
  const std::vector<TTrackerRowTexts> copied(tab.Model.Rows.begin() + (first - kTrackerHeaderRows),
                                             tab.Model.Rows.begin() + (last - kTrackerHeaderRows + 1));
  const int at = last + 1;
  tab.Model.Rows.insert(tab.Model.Rows.begin() + (at - kTrackerHeaderRows), copied.begin(), copied.end());
  // Only a loop row after the block moves, so a loop row inside the selection keeps pointing at
  // the originals. Example: with grid rows 4..5 selected, the copies land at 6..7 and a loop row
  // of 4 becomes 6.
  ShiftLoopRow(tab, at - kTrackerHeaderRows, count);
  tab.CursorRow = at;
  if (tab.CursorCol == 0) tab.CursorCol = 1;
  SelectWholeRows(tab, at, at + count - 1);
  FinishChange(tab);
  return FormatText("Duplicated %d row(s)", count);
}

void TransposeSelection(TTrackerTab& tab, int delta) {
  const TGridRect selection = NormalizedRect(tab.Selection);
  for (int row = std::max(selection.Top, kTrackerHeaderRows); row <= std::min(selection.Bottom, tab.LastGridRow());
       row++) {
    for (int column = std::max(selection.Left, 1); column <= std::min(selection.Right, kTrackerCommandColumn);
         column++) {
      // Only tone note columns change; every other selected cell is skipped.
      if (!IsToneNoteColumn(column)) continue;
      std::string& text = tab.Model.TrackerCell(column, row);
      // Cells whose trimmed text is not a note name stay as they are. A parsed note is rewritten
      // in NoteName's form and clamped, so 120 + 12 gives 127, and transposing back does not undo
      // such a clamp.
      if (auto note = ParseNoteName(TrimText(text))) text = NoteName(std::clamp(*note + delta, 0, 127));
    }
  }
  // This runs even when nothing changed, because PushUndo skips a state equal to the last entry.
  FinishChange(tab);
}

std::string CopyCellsText(const TTrackerTab& tab, std::string& status) {
  const TGridRect selection = NormalizedRect(tab.Selection);
  // The range is cut to data cells, so header rows and column 0 never reach the clipboard.
  const int top = std::max(selection.Top, kTrackerHeaderRows);
  const int bottom = std::min(selection.Bottom, tab.LastGridRow());
  const int left = std::max(selection.Left, 1);
  const int right = std::min(selection.Right, kTrackerCommandColumn);
  std::string text;
  for (int row = top; row <= bottom; row++) {
    for (int column = left; column <= right; column++) {
      // Each row gets right - left tabs and ends in a line break, the last row included.
      if (column > left) text += '\t';
      text += tab.Model.TrackerCell(column, row);
    }
    text += '\n';
  }
  // A selection lying wholly in the header rows or column 0 gives bottom < top or right < left.
  // The loops then add nothing, and max keeps both counts at 0.
  status = FormatText("Copied %d row(s) × %d col(s) to clipboard", std::max(bottom - top + 1, 0),
                      std::max(right - left + 1, 0));
  return text;
}

TStatus PasteCells(TTrackerTab& tab, std::string_view text) {
  std::vector<std::string_view> lines;
  // Splits at '\n' and drops a '\r' before it, so CRLF text pastes the same way. A final line
  // break adds no empty line, but an empty line between other lines is kept and clears its anchor
  // cell.
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (lines.empty()) return std::nullopt;
  // Pasting starts at the first data row and at column 1 when the cursor sits in a header row or
  // in column 0.
  const int anchorRow = std::max(tab.CursorRow, kTrackerHeaderRows);
  const int anchorColumn = std::max(tab.CursorCol, 1);
  // This is the number of song rows needed to hold the last line; for example, anchor grid row 3
  // with 2 lines needs 3 rows. The new rows are appended empty, and the loop row is left alone
  // because no row moves.
  const int64_t rowsNeeded = int64_t{anchorRow} - kTrackerHeaderRows + static_cast<int64_t>(lines.size());
  if (rowsNeeded > kMaxSongRows) return SongRowLimitText();
  if (rowsNeeded > tab.SongRowCount()) tab.Model.Rows.resize(static_cast<size_t>(rowsNeeded));
  for (size_t index = 0; index < lines.size(); index++) {
    std::string_view line = lines[index];
    const int row = anchorRow + static_cast<int>(index);
    for (int column = anchorColumn;; column++) {
      // Each tab-separated field fills the next column. Fields beyond the commands column are
      // dropped, and columns that a short line does not reach keep their text.
      const size_t separator = line.find('\t');
      if (column <= kTrackerCommandColumn) tab.Model.TrackerCell(column, row) = std::string(line.substr(0, separator));
      if (separator == std::string_view::npos || column >= kTrackerCommandColumn) break;
      line.remove_prefix(separator + 1);
    }
  }
  SetCursor(tab, anchorColumn, anchorRow);
  FinishChange(tab);
  return std::nullopt;
}

TStatus ClearCells(TTrackerTab& tab) {
  const TGridRect selection = NormalizedRect(tab.Selection);
  int cleared = 0;
  for (int row = std::max(selection.Top, kTrackerHeaderRows); row <= std::min(selection.Bottom, tab.LastGridRow());
       row++) {
    for (int column = std::max(selection.Left, 1); column <= std::min(selection.Right, kTrackerCommandColumn);
         column++) {
      // Every cell in the range is counted, empty ones included, so the status gives the area
      // cleared.
      tab.Model.TrackerCell(column, row).clear();
      cleared++;
    }
  }
  FinishChange(tab);
  return FormatText("Cleared %d cell(s)", cleared);
}
