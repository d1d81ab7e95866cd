// Undo and redo of whole-tab states. The last entry of UndoStack is always
// the current state: a snapshot is taken after every change and opening a
// tab pushes the loaded state first. At most kMaxUndoEntries entries are
// kept, fewer when their rows would pass kUndoMemoryBudget.
#pragma once

#include <optional>
#include <string>

#include "ide/music/core/tracker/tracker_tab.h"

// The tab's state; rows equal to those of `previous` are shared with it.
TTrackerSnapshot TakeSnapshot(const TTrackerTab& tab, const TTrackerSnapshot* previous = nullptr);
// Puts a snapshot back: cells, settings, the cursor (when inside the grid),
// Modified set and the errors rebuilt.
void RestoreSnapshot(TTrackerTab& tab, const TTrackerSnapshot& snapshot);
// Appends the current state; nothing while Restoring or Updating, or when it
// equals the last entry (the cursor aside).
void PushUndo(TTrackerTab& tab);
// Unless Updating: sets Modified and, unless Restoring, pushes a snapshot.
void MarkModified(TTrackerTab& tab);
// Puts the last entry back over a change that failed half-way (made while
// Updating); the history and Modified stay as they were.
void RevertToLastState(TTrackerTab& tab);
// Drops the history and makes the current state its only entry (a tab just
// loaded).
void ResetHistory(TTrackerTab& tab);

// "Undo (%d steps left, %d redo)"; nothing without an earlier state.
std::optional<std::string> Undo(TTrackerTab& tab);
// "Redo (%d steps left, %d undo)"; nothing without a state to redo.
std::optional<std::string> Redo(TTrackerTab& tab);

// Estimated bytes the history holds.
size_t HistoryBytes(const TTrackerTab& tab);
