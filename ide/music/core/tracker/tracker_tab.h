// The widget-free state of one music editor tab: the song's texts, the cell
// errors, the tracker cursor and selection, the undo history and the tab's
// flags. The editor window keeps one per tab and mirrors its grids from it;
// every rule of editing lives in the functions of this folder.
//
// Coordinates are grid coordinates throughout: tracker column 0 is the row
// number, 1..20 the five channel groups (1 + 4 x group + kind), 21 the
// commands; grid rows 0 and 1 are the headers and grid row r >= 2 is song
// row r - 2. The instrument grid's row r >= 1 is Model.Instruments[r - 1].
#pragma once

#include <array>
#include <cstdio>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ide/music/core/song_document.h"
#include "ide/music/core/song_tab_model.h"

// Undo entries of one tab, the current state included.
constexpr size_t kMaxUndoEntries = 100;
// Bytes the undo history of one tab may hold (rows shared between entries
// count once).
constexpr size_t kUndoMemoryBudget = size_t{48} << 20;

// Error message of every invalid cell, keyed by column x 2^32 + grid row.
using TCellErrors = std::map<uint64_t, std::string>;
constexpr uint64_t CellErrorKey(int column, int gridRow) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(column)) << 32) | static_cast<uint32_t>(gridRow);
}

// An inclusive rectangle of grid cells; the functions normalise it.
struct TGridRect {
  int Left = 1;
  int Top = 2;
  int Right = 1;
  int Bottom = 2;
};
// Left <= Right and Top <= Bottom.
TGridRect NormalizedRect(TGridRect rect);

using TSharedTrackerRow = std::shared_ptr<const TTrackerRowTexts>;
using TSharedInstrumentRows = std::shared_ptr<const std::vector<TInstrumentRowTexts>>;

// One undo state of a tab. Rows that did not change since the previous
// snapshot are shared with it, so a history of a long song costs little more
// than the rows its edits touched.
struct TTrackerSnapshot {
  std::vector<TSharedTrackerRow> Rows;
  TSharedInstrumentRows Instruments;
  int32_t Tempo = 72;
  int32_t Volume = 185;
  int32_t RowTicks = 8;
  int32_t LoopRow = 0;
  bool Loop = true;
  int32_t CursorRow = 2;
  int32_t CursorCol = 1;
  // Bytes first held by this snapshot (rows not shared with its predecessor).
  size_t OwnBytes = 0;
};

struct TTrackerTab {
  TMusicTabModel Model;
  TCellErrors CellErrors;
  int CursorCol = 1;
  int CursorRow = 2;
  TGridRect Selection;
  bool Modified = false;
  bool Updating = false;   // a programmatic change: nothing is marked, no snapshot
  bool Restoring = false;  // a snapshot is being put back: no snapshot
  bool StepRecord = false;
  bool LoadFailed = false;  // its file did not read: never saved back unasked
  std::array<bool, kTrackerChannels> Muted{};
  std::array<bool, kTrackerChannels> Soloed{};
  int32_t StartRow = 0;
  std::deque<TTrackerSnapshot> UndoStack;  // newest last; the last is the current state
  std::deque<TTrackerSnapshot> RedoStack;

  int SongRowCount() const { return static_cast<int>(Model.Rows.size()); }
  int GridRowCount() const { return SongRowCount() + kTrackerHeaderRows; }
  int LastGridRow() const { return GridRowCount() - 1; }
};

// printf-style status and validation texts.
template <typename... Values>
std::string FormatText(const char* format, Values... values) {
  char text[512];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// Moves the cursor and makes its cell the whole selection.
void SetCursor(TTrackerTab& tab, int column, int gridRow);
