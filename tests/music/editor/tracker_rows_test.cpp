// Undo history, row operations with the loop row, transposing and the clipboard.
#include <gtest/gtest.h>

#include <string>

#include "ide/music/core/song_mapping.h"
#include "ide/music/core/tracker/tracker_cells.h"
#include "ide/music/core/tracker/tracker_history.h"
#include "ide/music/core/tracker/tracker_rows.h"

namespace {

// Builds a tab of songRows empty rows and writes "r<row>" into column 20 of each, so a test can
// tell where a row moved. ResetHistory then makes this the one state on the undo stack.
TTrackerTab TabWithNumberedRows(int songRows) {
  TTrackerTab tab;
  tab.Model.Rows.assign(static_cast<size_t>(songRows), EmptyTrackerRow());
  for (int row = 0; row < songRows; row++) tab.Model.Rows[static_cast<size_t>(row)][20] = "r" + std::to_string(row);
  ResetHistory(tab);
  return tab;
}

// Indexes Model.Rows by song row. The grid rows used by SetCursor, Selection and TrackerCell are
// two higher, so song row 0 is grid row 2.
std::string CommandOf(const TTrackerTab& tab, int songRow) { return tab.Model.Rows[static_cast<size_t>(songRow)][20]; }

// 150 edits after the reset state make 151 states, and only the newest 100 are kept: the states
// after edits 51 to 150. Ninety-nine undos walk from "150" back to "51". One redo then leaves 98
// redo steps and 1 undo, and the next undo reports 0 and 99.
TEST(UndoTest, KeepsOneHundredStatesAndUndoReachesTheOldest) {
  TTrackerTab tab = TabWithNumberedRows(4);
  for (int edit = 1; edit <= 150; edit++) {
    SetCursor(tab, 3, 2);
    WriteCellEdit(tab, 3, 2, std::to_string(edit));
  }
  EXPECT_EQ(tab.UndoStack.size(), 100u);
  for (int step = 0; step < 99; step++) ASSERT_TRUE(Undo(tab));
  EXPECT_EQ(tab.Model.TrackerCell(3, 2), "51");  // the oldest kept state
  EXPECT_FALSE(Undo(tab));
  EXPECT_EQ(tab.RedoStack.size(), 99u);
  EXPECT_EQ(*Redo(tab), "Redo (98 steps left, 1 undo)");
  EXPECT_EQ(tab.Model.TrackerCell(3, 2), "52");
  EXPECT_EQ(*Undo(tab), "Undo (0 steps left, 99 redo)");
}

// "999" in grid cell (2, 2) is refused as a value, but its text stays and an error is recorded
// under CellErrorKey(2, 2).
TEST(UndoTest, NewEditClearsRedoAndRestoreKeepsErrors) {
  TTrackerTab tab = TabWithNumberedRows(2);
  WriteCellEdit(tab, 2, 2, "999");
  EXPECT_TRUE(tab.CellErrors.count(CellErrorKey(2, 2)));
  WriteCellEdit(tab, 2, 2, "5");
  EXPECT_FALSE(tab.CellErrors.count(CellErrorKey(2, 2)));
  // Undo restores the text and rebuilds the error map from it. Modified stays set, since the tab
  // still differs from what was saved.
  ASSERT_TRUE(Undo(tab));
  EXPECT_EQ(tab.Model.TrackerCell(2, 2), "999");
  EXPECT_TRUE(tab.CellErrors.count(CellErrorKey(2, 2)));  // texts come back exactly, errors included
  EXPECT_TRUE(tab.Modified);
  // Any new edit after an undo empties the redo stack.
  WriteCellEdit(tab, 2, 3, "1");
  EXPECT_TRUE(tab.RedoStack.empty());
  EXPECT_FALSE(Redo(tab));
}

// Updating makes MarkModified do nothing at all. Restoring still sets Modified but takes no
// snapshot, so only the reset state stays on the stack.
TEST(UndoTest, UpdatingAndRestoringTakeNoSnapshot) {
  TTrackerTab tab = TabWithNumberedRows(2);
  tab.Updating = true;
  MarkModified(tab);
  EXPECT_FALSE(tab.Modified);
  tab.Updating = false;
  tab.Restoring = true;
  MarkModified(tab);
  EXPECT_TRUE(tab.Modified);
  EXPECT_EQ(tab.UndoStack.size(), 1u);
}

// Grid row 500 is song row 498, so the new row is song row 499. Row 10 lies above it and keeps its
// index, while old row 899 becomes 900. OwnBytes under a quarter of the first snapshot shows that
// the second one stores little beyond the inserted row.
TEST(UndoTest, SnapshotsShareUnchangedRowsAcrossInsertAndDelete) {
  TTrackerTab tab = TabWithNumberedRows(1000);
  SetCursor(tab, 1, 500);
  InsertRowBelowCursor(tab);
  const TTrackerSnapshot& before = tab.UndoStack[0];
  const TTrackerSnapshot& after = tab.UndoStack[1];
  ASSERT_EQ(after.Rows.size(), 1001u);
  EXPECT_EQ(after.Rows[10], before.Rows[10]);
  EXPECT_EQ(after.Rows[900], before.Rows[899]);  // moved down by the insert
  EXPECT_EQ(after.Instruments, before.Instruments);
  EXPECT_LT(after.OwnBytes, before.OwnBytes / 4);
}

// What the MIDI import does to the tab: the state before is pushed, the song
// replaced while Updating, then the change is marked.
void ImportSong(TTrackerTab& tab, const MusicJson& song) {
  // The state before the import is pushed first. ApplySongJson then runs with Updating set, so its
  // many changes take no snapshots. MarkModified records the whole import as one step.
  PushUndo(tab);
  tab.Updating = true;
  ApplySongJson(song, tab.Model);
  tab.Updating = false;
  MarkModified(tab);
}

// The song is built by BuildSongJson from a numbered tab. Row 0 holds "imported" so it can be told
// apart from the target tab's rows.
MusicJson SongWithRows(int songRows) {
  TTrackerTab other = TabWithNumberedRows(songRows);
  other.Model.Rows[0][20] = "imported";
  return MusicJson::parse(BuildSongJson(other.Model));
}

TEST(UndoTest, UndoAfterAnImportBringsBackTheOldSongThenWhatCameBefore) {
  TTrackerTab tab = TabWithNumberedRows(3);
  WriteCellEdit(tab, 3, 2, "40");  // the state before the old song's last edit
  WriteCellEdit(tab, 3, 3, "41");  // the old song
  ImportSong(tab, SongWithRows(6));
  ASSERT_EQ(tab.SongRowCount(), 6);
  // Four states: the reset, after "40", after "41", and after the import.
  EXPECT_EQ(tab.UndoStack.size(), 4u);

  // The first undo brings back the whole three-row song and its last edit, "41".
  ASSERT_TRUE(Undo(tab));
  EXPECT_EQ(tab.SongRowCount(), 3);
  EXPECT_EQ(tab.Model.TrackerCell(3, 3), "41");
  // The second undo goes back to the state before "41".
  ASSERT_TRUE(Undo(tab));
  EXPECT_EQ(tab.Model.TrackerCell(3, 2), "40");
  EXPECT_NE(tab.Model.TrackerCell(3, 3), "41");
  ASSERT_TRUE(Redo(tab));
  ASSERT_TRUE(Redo(tab));
  EXPECT_EQ(tab.SongRowCount(), 6);

  // Into a tab just opened: one undo goes back, and there is nothing before.
  TTrackerTab fresh = TabWithNumberedRows(2);
  // Holds only the reset state and the import.
  ImportSong(fresh, SongWithRows(5));
  ASSERT_TRUE(Undo(fresh));
  EXPECT_EQ(fresh.SongRowCount(), 2);
  EXPECT_EQ(CommandOf(fresh, 0), "r0");
  EXPECT_FALSE(Undo(fresh));
}

TEST(UndoTest, AnEditThatChangesNothingAddsNoStep) {
  TTrackerTab tab = TabWithNumberedRows(2);
  const std::string empty = tab.Model.TrackerCell(3, 2);
  WriteCellEdit(tab, 3, 2, "40");
  // Cursor moves do not count as a change.
  SetCursor(tab, 5, 3);  // the cursor alone is no change
  // This push matches the top snapshot, so the stack stays at two (the reset and "40"). The undo
  // below then returns to the empty cell instead of stopping on a cursor-only state.
  PushUndo(tab);
  MarkModified(tab);
  EXPECT_EQ(tab.UndoStack.size(), 2u);
  ASSERT_TRUE(Undo(tab));
  EXPECT_EQ(tab.Model.TrackerCell(3, 2), empty);
}

// RevertToLastState puts back the rows and tempo from the snapshot PushUndo took, drops that
// snapshot and restores Modified. The check runs for a clean tab and for an edited one.
TEST(UndoTest, AFailedChangeIsRevertedWithTheHistoryAndModifiedFlagKept) {
  for (bool modifiedBefore : {false, true}) {
    SCOPED_TRACE(modifiedBefore);
    TTrackerTab tab = TabWithNumberedRows(3);
    const std::string empty = tab.Model.TrackerCell(3, 2);
    if (modifiedBefore) WriteCellEdit(tab, 3, 2, "40");
    tab.Modified = modifiedBefore;
    // A copy of the rows, compared after the revert.
    const auto rows = tab.Model.Rows;
    const size_t undo = tab.UndoStack.size();
    // The import's song is refused half-way through.
    PushUndo(tab);
    tab.Updating = true;
    tab.Model.Rows.resize(1);
    tab.Model.SetTempoMs(300);
    tab.Updating = false;
    RevertToLastState(tab);
    EXPECT_EQ(tab.Model.Rows, rows);
    EXPECT_NE(tab.Model.TempoMs(), 300);
    EXPECT_EQ(tab.Modified, modifiedBefore);
    EXPECT_EQ(tab.UndoStack.size(), undo);
    if (modifiedBefore) {
      ASSERT_TRUE(Undo(tab));
      EXPECT_EQ(tab.Model.TrackerCell(3, 2), empty);
    } else {
      EXPECT_FALSE(Undo(tab));
    }
  }
}

TEST(LoopRowTest, FollowsInsertAndDelete) {
  struct TCase {
    const char* Name;
    int SelectFrom, SelectTo;  // song rows; -1: insert below song row SelectTo
    int LoopAfter;
  };
  // The cursor's grid row is SelectTo + 2. With loop row 10: inserting below row 9 moves the loop
  // to 11, and inserting below row 10 leaves it. Deleting rows 4 to 6 moves it up by three, to 7.
  // When the deleted block holds the loop row, it goes to the row before the block (8 to 12 gives
  // 7, 10 alone gives 9), or to 0 when the block starts at 0. Rows below the loop (11 to 12) leave
  // it at 10.
  const TCase cases[] = {
      {"insert above row 10", -1, 9, 11},
      {"insert below row 10", -1, 10, 10},
      {"delete 4..6", 4, 6, 7},
      {"delete 8..12", 8, 12, 7},
      {"delete 0..12", 0, 12, 0},
      {"delete 11..12", 11, 12, 10},
      {"delete 10", 10, 10, 9},
  };
  for (const TCase& test : cases) {
    TTrackerTab tab = TabWithNumberedRows(20);
    tab.Model.SetLoopRow(10);
    if (test.SelectFrom < 0) {
      SetCursor(tab, 0, test.SelectTo + 2);
      // InsertRowBelowCursor gives no status on success. The cursor then moves to column 1 of the
      // new, empty row.
      EXPECT_FALSE(InsertRowBelowCursor(tab)) << test.Name;
      EXPECT_EQ(tab.CursorCol, 1) << test.Name;
      EXPECT_EQ(tab.CursorRow, test.SelectTo + 3) << test.Name;
      EXPECT_EQ(CommandOf(tab, test.SelectTo + 1), "") << test.Name;
    } else {
      // Columns 1 to 21 of grid rows SelectFrom + 2 to SelectTo + 2.
      tab.Selection = {1, test.SelectFrom + 2, 21, test.SelectTo + 2};
      const int count = test.SelectTo - test.SelectFrom + 1;
      EXPECT_EQ(DeleteSelectedRows(tab), "Deleted " + std::to_string(count) + " row(s)") << test.Name;
      EXPECT_EQ(tab.SongRowCount(), 20 - count) << test.Name;
      // The first row after the deleted block moves up into its place.
      EXPECT_EQ(CommandOf(tab, test.SelectFrom), "r" + std::to_string(test.SelectTo + 1)) << test.Name;
    }
    EXPECT_EQ(tab.Model.LoopRow(), test.LoopAfter) << test.Name;
    // Each insert or delete adds exactly one undo step.
    EXPECT_EQ(tab.UndoStack.size(), 2u) << test.Name;
  }
}

TEST(LoopRowTest, DeletingEveryRowKeepsOne) {
  TTrackerTab tab = TabWithNumberedRows(6);
  tab.Model.SetLoopRow(5);
  // Grid rows 2 to 7 cover all six song rows. Only five are deleted, the last one ("r5") survives,
  // and the loop row clamps to 0.
  tab.Selection = {1, 2, 21, 7};
  EXPECT_EQ(DeleteSelectedRows(tab), "Deleted 5 row(s)");
  EXPECT_EQ(tab.SongRowCount(), 1);
  EXPECT_EQ(CommandOf(tab, 0), "r5");
  EXPECT_EQ(tab.Model.LoopRow(), 0);
  EXPECT_FALSE(DeleteSelectedRows(tab));  // a song of one row
  EXPECT_EQ(tab.SongRowCount(), 1);
}

TEST(RowsTest, DuplicateRepeatsRowsBelowAndMovesTheLoopRow) {
  TTrackerTab tab = TabWithNumberedRows(6);
  tab.Model.SetLoopRow(4);
  // Grid rows 3 to 4 are song rows 1 to 2. The copies go in right after them at song rows 3 to 4,
  // and old row 3 moves to 5. The loop row at 4 lies below the insert point and moves down by two,
  // to 6. The selection follows the copies (grid rows 5 to 6) and widens to column 21.
  tab.Selection = {3, 3, 5, 4};  // song rows 1..2
  EXPECT_EQ(DuplicateSelectedRows(tab), "Duplicated 2 row(s)");
  EXPECT_EQ(tab.SongRowCount(), 8);
  EXPECT_EQ(CommandOf(tab, 3), "r1");
  EXPECT_EQ(CommandOf(tab, 4), "r2");
  EXPECT_EQ(CommandOf(tab, 5), "r3");
  EXPECT_EQ(tab.Model.LoopRow(), 6);
  EXPECT_EQ(tab.Selection.Top, 5);
  EXPECT_EQ(tab.Selection.Bottom, 6);
  EXPECT_EQ(tab.Selection.Right, 21);
}

TEST(RowsTest, SongRowLimitRefusesGrowth) {
  TTrackerTab tab = TabWithNumberedRows(kMaxSongRows);
  SetCursor(tab, 1, 2);
  // At the limit, insert, duplicate and a two-line paste at the last row each return
  // SongRowLimitText. None of them changes the song or pushes a snapshot.
  EXPECT_EQ(InsertRowBelowCursor(tab), SongRowLimitText());
  EXPECT_EQ(DuplicateSelectedRows(tab), SongRowLimitText());
  SetCursor(tab, 1, tab.LastGridRow());
  EXPECT_EQ(PasteCells(tab, "a\nb\n"), SongRowLimitText());
  EXPECT_EQ(tab.SongRowCount(), kMaxSongRows);
  EXPECT_EQ(tab.UndoStack.size(), 1u);
}

// Only note names move. G-9 + 1 would leave the range, so it stays, while C-0 + 1 becomes C#0.
// Then -13: C#0 becomes C--1 (octave -1), and G-9 becomes F#8. Numbers, OFF and N08 are left
// alone. The stack grows by one per transpose.
TEST(TransposeTest, NoteNamesOnlyWithinRange) {
  TTrackerTab tab = TabWithNumberedRows(1);
  tab.Model.TrackerCell(1, 2) = "G-9";
  tab.Model.TrackerCell(5, 2) = "C-0";
  tab.Model.TrackerCell(9, 2) = "60";
  tab.Model.TrackerCell(13, 2) = "OFF";
  tab.Model.TrackerCell(17, 2) = "N08";
  tab.Selection = {1, 2, 21, 2};
  TransposeSelection(tab, 1);
  EXPECT_EQ(tab.Model.TrackerCell(1, 2), "G-9");
  EXPECT_EQ(tab.Model.TrackerCell(5, 2), "C#0");
  TransposeSelection(tab, -13);
  EXPECT_EQ(tab.Model.TrackerCell(5, 2), "C--1");
  EXPECT_EQ(tab.Model.TrackerCell(1, 2), "F#8");
  EXPECT_EQ(tab.Model.TrackerCell(9, 2), "60");
  EXPECT_EQ(tab.Model.TrackerCell(13, 2), "OFF");
  EXPECT_EQ(tab.Model.TrackerCell(17, 2), "N08");
  EXPECT_EQ(tab.UndoStack.size(), 3u);
}

// Columns 1 to 4 of grid rows 4 to 5 copy as tab-separated fields, one line per row, each ending
// in a newline. Empty cells are written as "..".
TEST(ClipboardTest, CopyTwoRowsOfFourFieldsAndPasteAtTheLastRow) {
  TTrackerTab tab = TabWithNumberedRows(5);
  tab.Model.TrackerCell(1, 4) = "C-4";
  tab.Model.TrackerCell(2, 4) = "1";
  tab.Model.TrackerCell(1, 5) = "E-4";
  tab.Selection = {1, 4, 4, 5};
  std::string status;
  const std::string text = CopyCellsText(tab, status);
  EXPECT_EQ(text, "C-4\t1\t..\t..\nE-4\t..\t..\t..\n");
  EXPECT_EQ(status, "Copied 2 row(s) × 4 col(s) to clipboard");

  // The paste starts at the last grid row (6) and runs one row past the song, so the song grows to
  // six rows. The cursor stays on the first pasted row.
  SetCursor(tab, 1, tab.LastGridRow());
  EXPECT_FALSE(PasteCells(tab, text));
  EXPECT_EQ(tab.SongRowCount(), 6);
  EXPECT_EQ(tab.Model.TrackerCell(1, 6), "C-4");
  EXPECT_EQ(tab.Model.TrackerCell(2, 6), "1");
  EXPECT_EQ(tab.Model.TrackerCell(1, 7), "E-4");
  EXPECT_EQ(tab.CursorRow, 6);
}

TEST(ClipboardTest, ExtraFieldsDroppedAndInvalidTextsBecomeErrors) {
  TTrackerTab tab = TabWithNumberedRows(2);
  SetCursor(tab, 19, 2);
  // Starting at column 19, only columns 19 to 21 take fields, so "more" is dropped and the "\r\n"
  // ending is accepted. The invalid "END" is kept as text and marked as an error.
  PasteCells(tab, "1\tEND\tspill\tmore\r\n");
  EXPECT_EQ(tab.Model.TrackerCell(19, 2), "1");
  EXPECT_EQ(tab.Model.TrackerCell(20, 2), "END");
  EXPECT_EQ(tab.Model.TrackerCell(21, 2), "spill");
  EXPECT_EQ(tab.SongRowCount(), 2);
  EXPECT_TRUE(tab.CellErrors.count(CellErrorKey(20, 2)));
  // An empty paste gives no status and adds no step.
  EXPECT_FALSE(PasteCells(tab, ""));
  EXPECT_EQ(tab.UndoStack.size(), 2u);
}

TEST(ClipboardTest, CutEndsWithTheClearedCount) {
  TTrackerTab tab = TabWithNumberedRows(3);
  // The selection includes grid rows 0 to 1 and column 0, yet only grid rows 2 to 3 and columns 1
  // to 2 count as cells: 2 × 2.
  tab.Selection = {0, 0, 2, 3};
  std::string status;
  CopyCellsText(tab, status);
  EXPECT_EQ(status, "Copied 2 row(s) × 2 col(s) to clipboard");
  // Cleared cells become "", while the untouched empty row below keeps its "---" in column 1.
  EXPECT_EQ(ClearCells(tab), "Cleared 4 cell(s)");
  EXPECT_EQ(tab.Model.TrackerCell(1, 2), "");
  EXPECT_EQ(tab.Model.TrackerCell(2, 3), "");
  EXPECT_EQ(tab.Model.TrackerCell(1, 4), "---");
}

}  // namespace
