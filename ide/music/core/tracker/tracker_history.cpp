/*
 * Undo and redo for a tracker tab, built from whole-song snapshots. TakeSnapshot shares each
 * unchanged row, and an unchanged instrument table, with the previous snapshot through shared
 * pointers, so a one-cell edit stores one new row. PushUndo, reached through MarkModified after an
 * edit, appends a snapshot, skips duplicates and trims the oldest entries by count and memory.
 * Undo and Redo move snapshots between the stacks, and RestoreSnapshot copies one back into the
 * model. The top of UndoStack is the latest recorded state, so Undo needs two entries.
 */
#include "ide/music/core/tracker/tracker_history.h"

#include <cstdio>

#include "ide/music/core/tracker/tracker_cells.h"

namespace {

size_t TextBytes(const std::string& text) {
  // Short texts live inside the string object.
  return text.capacity() > 15 ? text.capacity() + 1 : 0;
}

size_t RowBytes(const TTrackerRowTexts& row) {
  size_t bytes = sizeof(TTrackerRowTexts) + 2 * sizeof(void*);  // the row and its control block
  for (const std::string& text : row) bytes += TextBytes(text);
  return bytes;
}

size_t InstrumentBytes(const std::vector<TInstrumentRowTexts>& rows) {
  size_t bytes = sizeof(rows) + rows.size() * sizeof(TInstrumentRowTexts);
  for (const TInstrumentRowTexts& row : rows) {
    for (const std::string& text : row) bytes += TextBytes(text);
  }
  return bytes;
}

TSharedTrackerRow SharedRowFor(const TTrackerRowTexts& row, const TTrackerSnapshot* previous, size_t index,
                               ptrdiff_t shift) {
  if (previous == nullptr) return nullptr;
  // The same row, or the row that inserted or deleted rows moved here.
  for (ptrdiff_t candidate : {static_cast<ptrdiff_t>(index), static_cast<ptrdiff_t>(index) - shift}) {
    // e.g. after one row is inserted (shift 1), row 5 is also compared with previous row 4, the
    // row it was before the insert.
    if (candidate >= 0 && candidate < static_cast<ptrdiff_t>(previous->Rows.size()) &&
        *previous->Rows[candidate] == row) {
      return previous->Rows[candidate];
    }
    // With no change in row count both candidates are the same index, so the second check is
    // skipped.
    if (shift == 0) break;
  }
  return nullptr;
}

// Same song and settings; the cursor does not count. Equal rows are shared
// with `previous` by TakeSnapshot, so pointers are compared.
bool SameContent(const TTrackerSnapshot& snapshot, const TTrackerSnapshot& previous) {
  return snapshot.Rows == previous.Rows && snapshot.Instruments == previous.Instruments &&
         snapshot.Tempo == previous.Tempo && snapshot.Volume == previous.Volume &&
         snapshot.RowTicks == previous.RowTicks && snapshot.LoopRow == previous.LoopRow &&
         snapshot.Loop == previous.Loop;
}

}  // namespace

TTrackerSnapshot TakeSnapshot(const TTrackerTab& tab, const TTrackerSnapshot* previous) {
  TTrackerSnapshot snapshot;
  const std::vector<TTrackerRowTexts>& rows = tab.Model.Rows;
  // shift is the number of rows inserted (positive) or deleted (negative) since the previous
  // snapshot, used to find rows that moved.
  const ptrdiff_t shift =
      previous ? static_cast<ptrdiff_t>(rows.size()) - static_cast<ptrdiff_t>(previous->Rows.size()) : 0;
  snapshot.Rows.reserve(rows.size());
  // Every snapshot pays for its own pointer array; row contents are added only for rows it
  // allocates itself.
  snapshot.OwnBytes = sizeof(TTrackerSnapshot) + rows.size() * sizeof(TSharedTrackerRow);
  for (size_t index = 0; index < rows.size(); index++) {
    TSharedTrackerRow shared = SharedRowFor(rows[index], previous, index, shift);
    if (!shared) {
      shared = std::make_shared<const TTrackerRowTexts>(rows[index]);
      snapshot.OwnBytes += RowBytes(rows[index]);
    }
    snapshot.Rows.push_back(std::move(shared));
  }
  // The instrument table is shared whole when unchanged, otherwise copied whole and counted.
  if (previous && previous->Instruments && *previous->Instruments == tab.Model.Instruments) {
    snapshot.Instruments = previous->Instruments;
  } else {
    snapshot.Instruments = std::make_shared<const std::vector<TInstrumentRowTexts>>(tab.Model.Instruments);
    snapshot.OwnBytes += InstrumentBytes(tab.Model.Instruments);
  }
  snapshot.Tempo = tab.Model.TempoMs();
  snapshot.Volume = tab.Model.Volume();
  snapshot.RowTicks = tab.Model.RowTicks();
  snapshot.LoopRow = tab.Model.LoopRow();
  snapshot.Loop = tab.Model.Loop();
  snapshot.CursorRow = tab.CursorRow;
  snapshot.CursorCol = tab.CursorCol;
  return snapshot;
}

void RestoreSnapshot(TTrackerTab& tab, const TTrackerSnapshot& snapshot) {
  // Both flags stay set while the model is rewritten, so any MarkModified or PushUndo reached
  // meanwhile records nothing.
  tab.Restoring = true;
  tab.Updating = true;
  tab.Model.Rows.clear();
  tab.Model.Rows.reserve(snapshot.Rows.size());
  for (const TSharedTrackerRow& row : snapshot.Rows) tab.Model.Rows.push_back(*row);
  if (snapshot.Instruments) tab.Model.Instruments = *snapshot.Instruments;
  tab.Model.SetTempoMs(snapshot.Tempo);
  tab.Model.SetVolume(snapshot.Volume);
  tab.Model.SetRowTicks(snapshot.RowTicks);
  tab.Model.SetLoopRow(snapshot.LoopRow);
  tab.Model.SetLoop(snapshot.Loop);
  // A saved cursor outside the current grid keeps the present cursor instead, and the row is then
  // limited to the last grid row.
  const int row = snapshot.CursorRow >= 0 && snapshot.CursorRow < tab.GridRowCount() ? snapshot.CursorRow : tab.CursorRow;
  const int column = snapshot.CursorCol >= 0 && snapshot.CursorCol < kTrackerColumnCount ? snapshot.CursorCol : tab.CursorCol;
  SetCursor(tab, column, std::min(row, tab.LastGridRow()));
  tab.Updating = false;
  // The restore marks the tab modified; RevertToLastState afterwards puts the caller's flag back.
  tab.Modified = true;
  // CellErrors is rebuilt because the restored rows may differ from the ones last checked.
  ValidateAll(tab);
  tab.Restoring = false;
}

void PushUndo(TTrackerTab& tab) {
  // Changes made during a load or a restore are not recorded.
  if (tab.Restoring || tab.Updating) return;
  const TTrackerSnapshot* previous = tab.UndoStack.empty() ? nullptr : &tab.UndoStack.back();
  TTrackerSnapshot snapshot = TakeSnapshot(tab, previous);
  // A copy of the last entry would be an undo step that changes nothing.
  if (previous != nullptr && SameContent(snapshot, *previous)) return;
  // After the append, the oldest entries are dropped beyond kMaxUndoEntries, then while over
  // kUndoMemoryBudget, though the memory trim always keeps one entry. Any new edit empties the
  // redo stack.
  tab.UndoStack.push_back(std::move(snapshot));
  while (tab.UndoStack.size() > kMaxUndoEntries) tab.UndoStack.pop_front();
  while (tab.UndoStack.size() > 1 && HistoryBytes(tab) > kUndoMemoryBudget) tab.UndoStack.pop_front();
  tab.RedoStack.clear();
}

void MarkModified(TTrackerTab& tab) {
  if (tab.Updating) return;
  tab.Modified = true;
  // During a restore the tab is marked modified but no snapshot is taken.
  if (!tab.Restoring) PushUndo(tab);
}

void RevertToLastState(TTrackerTab& tab) {
  // Discards changes made since the last recorded state by restoring the top of the undo stack,
  // while keeping the Modified flag as it was.
  if (tab.UndoStack.empty()) return;
  const bool modified = tab.Modified;
  RestoreSnapshot(tab, tab.UndoStack.back());
  tab.Modified = modified;
}

void ResetHistory(TTrackerTab& tab) {
  tab.UndoStack.clear();
  tab.RedoStack.clear();
  tab.UndoStack.push_back(TakeSnapshot(tab));
}

std::optional<std::string> Undo(TTrackerTab& tab) {
  // With one entry there is no earlier state to restore.
  if (tab.UndoStack.size() < 2) return std::nullopt;
  // The current state moves to redo and the entry below it is restored. "steps left" leaves out
  // that restored current entry, hence the minus one.
  tab.RedoStack.push_back(std::move(tab.UndoStack.back()));
  tab.UndoStack.pop_back();
  RestoreSnapshot(tab, tab.UndoStack.back());
  return FormatText("Undo (%d steps left, %d redo)", static_cast<int>(tab.UndoStack.size()) - 1,
                   static_cast<int>(tab.RedoStack.size()));
}

std::optional<std::string> Redo(TTrackerTab& tab) {
  if (tab.RedoStack.empty()) return std::nullopt;
  // The redone snapshot becomes the top of the undo stack again and is restored.
  tab.UndoStack.push_back(std::move(tab.RedoStack.back()));
  tab.RedoStack.pop_back();
  RestoreSnapshot(tab, tab.UndoStack.back());
  return FormatText("Redo (%d steps left, %d undo)", static_cast<int>(tab.RedoStack.size()),
                   static_cast<int>(tab.UndoStack.size()) - 1);
}

size_t HistoryBytes(const TTrackerTab& tab) {
  size_t bytes = 0;
  // Redo entries count too, because they stay alive until the next edit clears them.
  for (const TTrackerSnapshot& snapshot : tab.UndoStack) bytes += snapshot.OwnBytes;
  for (const TTrackerSnapshot& snapshot : tab.RedoStack) bytes += snapshot.OwnBytes;
  // The oldest entry holds every row it shares with later ones.
  if (!tab.UndoStack.empty()) {
    for (const TSharedTrackerRow& row : tab.UndoStack.front().Rows) bytes += RowBytes(*row);
  }
  return bytes;
}
