// Cell validation, the error map and one edit written into selected rows.
#include <gtest/gtest.h>

#include "ide/music/core/tracker/tracker_cells.h"
#include "ide/music/core/tracker/tracker_history.h"

namespace {

// Builds a tab of empty song rows; ResetHistory leaves one undo snapshot, the baseline the edit
// tests count from.
TTrackerTab TabWithRows(int songRows) {
  TTrackerTab tab;
  tab.Model.Rows.assign(static_cast<size_t>(songRows), EmptyTrackerRow());
  ResetHistory(tab);
  return tab;
}

// Message is the text ValidateCell must return, empty when the cell is valid.
struct TCellCase {
  bool IsNoise;
  int Kind;
  const char* Text;
  const char* Message;
};

TEST(ValidateCellTest, EveryRuleAndItsMessage) {
  const TCellCase cases[] = {
      {false, tkNote, "c-4", ""},
      {false, tkNote, " C-4 ", ""},
      {false, tkNote, "60", ""},
      {false, tkNote, "+60", ""},
      {false, tkNote, "", ""},
      {false, tkNote, "---", ""},
      {false, tkNote, "off", ""},
      {false, tkNote, "C--1", ""},
      {false, tkNote, "C4", "Invalid note (use C-4, F#3, OFF or ---)"},
      {false, tkNote, "H-4", "Invalid note (use C-4, F#3, OFF or ---)"},
      {false, tkNote, "A-9", "Invalid note (use C-4, F#3, OFF or ---)"},
      {false, tkNote, "0x10", "Invalid note (use C-4, F#3, OFF or ---)"},
      {false, tkNote, "128", "Note MIDI out of range"},
      {false, tkNote, "-1", "Note MIDI out of range"},
      {false, tkNote, "99999999999", "Invalid note (use C-4, F#3, OFF or ---)"},
      {true, tkNote, "N08", ""},
      {true, tkNote, "n08", ""},
      {true, tkNote, "N0", ""},
      {true, tkNote, "N255", ""},
      {true, tkNote, "255", ""},
      {true, tkNote, "OFF", ""},
      {true, tkNote, "N256", "Noise period out of range (0..255)"},
      {true, tkNote, "N65535", "Noise period out of range (0..255)"},
      {true, tkNote, "256", "Noise period out of range (0..255)"},
      {true, tkNote, "999", "Noise period out of range (0..255)"},
      {true, tkNote, "Nxy", "Noise period must be Nxx where xx is integer"},
      {true, tkNote, "N", "Noise note must be Nxx or integer"},
      {true, tkNote, "abc", "Noise note must be Nxx or integer"},
      {true, tkNote, "C-4", "Noise note must be Nxx or integer"},
      {false, tkInst, "..", ""},
      {false, tkInst, "255", ""},
      {false, tkInst, "256", "Instrument out of range (0..255)"},
      {false, tkInst, "x", "Instrument must be number or .."},
      {false, tkVol, "0", ""},
      {false, tkVol, "-1", "Volume out of range (0..255)"},
      {false, tkVol, "loud", "Volume must be number or .."},
      {false, tkDur, "15", ""},
      {false, tkDur, "01", ""},
      {false, tkDur, "0", "Duration out of range (01..15)"},
      {false, tkDur, "16", "Duration out of range (01..15)"},
      {false, tkDur, "x", "Duration must be 01..15 or .."},
  };
  for (const TCellCase& test : cases) {
    EXPECT_EQ(ValidateCell(test.IsNoise, test.Kind, test.Text), test.Message)
        << (test.IsNoise ? "noise " : "tone ") << test.Kind << " '" << test.Text << "'";
  }
}

TEST(ValidateCellTest, CommandColumnUsesRowTicks) {
  // With 8 ticks a row, "@9" lies past the row and is refused, as is an unknown command.
  EXPECT_EQ(ValidateTrackerCell(kTrackerCommandColumn, "TEMPO 60", 8), "");
  EXPECT_EQ(ValidateTrackerCell(kTrackerCommandColumn, "TSLIDE 0 C-5 4", 8), "");
  EXPECT_NE(ValidateTrackerCell(kTrackerCommandColumn, "@9 TEMPO 60", 8), "");
  EXPECT_NE(ValidateTrackerCell(kTrackerCommandColumn, "BOGUS", 8), "");
}

TEST(ColumnNameTest, GroupsKindsAndOthers) {
  // Each channel has four columns (Note, Inst, Vol, Dur): tone 0 uses 1..4, the noise channel
  // 17..20, so 19 is Noise Vol, 21 is the command column and column 0 has only a generic name.
  EXPECT_EQ(ColumnName(1), "Tone 0 Note");
  EXPECT_EQ(ColumnName(3), "Tone 0 Vol");
  EXPECT_EQ(ColumnName(19), "Noise Vol");
  EXPECT_EQ(ColumnName(21), "Cmd");
  EXPECT_EQ(ColumnName(0), "Col 0");
}

// Error keys put the column in the high 32 bits and the grid row in the low ones; the summary says
// "error" for one, "errors" for more and "ok" for none.
TEST(CellErrorsTest, KeyedByColumnAndGridRowAndCounted) {
  TTrackerTab tab = TabWithRows(3);
  tab.Model.TrackerCell(2, 3) = "300";
  tab.Model.TrackerCell(kTrackerCommandColumn, 4) = "BOGUS";
  ValidateAll(tab);
  ASSERT_EQ(tab.CellErrors.size(), 2u);
  EXPECT_EQ(tab.CellErrors.at(uint64_t{2} << 32 | 3), "Instrument out of range (0..255)");
  EXPECT_TRUE(tab.CellErrors.count(uint64_t{21} << 32 | 4));
  EXPECT_EQ(ValidationText(tab.CellErrors).Text, "● 2 errors");
  EXPECT_FALSE(ValidationText(tab.CellErrors).Ok);
  tab.Model.TrackerCell(2, 3) = "3";
  ValidateOneCell(tab, 2, 3);
  EXPECT_EQ(ValidationText(tab.CellErrors).Text, "● 1 error");
  tab.CellErrors.clear();
  EXPECT_EQ(ValidationText(tab.CellErrors).Text, "● ok");
  EXPECT_TRUE(ValidationText(tab.CellErrors).Ok);
}

TEST(WriteCellEditTest, OneEditIntoSelectedRows) {
  const int volColumn = TrackerColumn(0, tkVol);
  TTrackerTab tab = TabWithRows(10);
  // Song rows 3..7 of Tone 0 Vol selected, the cursor on row 7.
  tab.Selection = {volColumn, 9, volColumn, 5};
  TCellEditResult result = WriteCellEdit(tab, volColumn, 9, "80");
  EXPECT_EQ(result.RowsWritten, 5);
  EXPECT_EQ(result.Status, "Set Tone 0 Vol on 5 row(s)");
  for (int row = 2; row < 12; row++) {
    EXPECT_EQ(tab.Model.TrackerCell(volColumn, row), row >= 5 && row <= 9 ? "80" : "..") << row;
  }
  EXPECT_TRUE(tab.Modified);
  // The whole five-row edit adds one undo snapshot, so the stack goes from 1 to 2.
  EXPECT_EQ(tab.UndoStack.size(), 2u);  // one snapshot for the whole edit

  // Whole rows 3..7 selected, the cursor in column 1.
  SelectRows(tab, 5, 9);
  result = WriteCellEdit(tab, 1, 9, "C-4");
  EXPECT_EQ(result.Status, "Set Tone 0 Note on 5 row(s)");
  EXPECT_EQ(tab.Model.TrackerCell(1, 5), "C-4");
  EXPECT_EQ(tab.Model.TrackerCell(1, 4), "---");

  // A single selected cell, or a selection that does not hold the cell.
  SetCursor(tab, 5, 3);
  // After SetCursor a single cell is written and no status is given.
  result = WriteCellEdit(tab, 5, 3, "D-4");
  EXPECT_EQ(result.RowsWritten, 1);
  EXPECT_FALSE(result.Status);
  // The selection does not hold the edited cell (column 5, row 3), so only that cell is written
  // and column 5 of row 5 stays "---".
  tab.Selection = {1, 5, 1, 9};
  result = WriteCellEdit(tab, 5, 3, "E-4");
  EXPECT_EQ(result.RowsWritten, 1);
  EXPECT_EQ(tab.Model.TrackerCell(5, 5), "---");
}

TEST(WriteCellEditTest, InvalidTextOverFourRowsNamesTheFirst) {
  const int instColumn = TrackerColumn(1, tkInst);
  TTrackerTab tab = TabWithRows(8);
  tab.Selection = {instColumn, 4, instColumn, 7};
  // TrackerColumn(1, tkInst) is column 6; the status names the selection's first grid row 4 as
  // song row 002, not the cursor's row 6, and each of the four written cells gets an error.
  TCellEditResult result = WriteCellEdit(tab, instColumn, 6, "999");
  EXPECT_EQ(result.Status, "Row 002 Col 6   |   Instrument out of range (0..255)");
  EXPECT_EQ(tab.CellErrors.size(), 4u);
  for (int row = 4; row <= 7; row++) EXPECT_TRUE(tab.CellErrors.count(CellErrorKey(instColumn, row)));
}

TEST(WriteCellEditTest, HeaderRowsAndRowNumberAreNotWritten) {
  TTrackerTab tab = TabWithRows(2);
  // Grid row 1 is a header, column 0 holds row numbers and grid row 4 is past the two song rows at
  // grid rows 2..3, so none is written and the tab stays unmodified.
  EXPECT_EQ(WriteCellEdit(tab, 1, 1, "C-4").RowsWritten, 0);
  EXPECT_EQ(WriteCellEdit(tab, 0, 2, "C-4").RowsWritten, 0);
  EXPECT_EQ(WriteCellEdit(tab, 1, 4, "C-4").RowsWritten, 0);
  EXPECT_FALSE(tab.Modified);
}

TEST(QuickNoteTest, WritesAtTheCursorAndMovesDownButNotPastTheLastRow) {
  TTrackerTab tab = TabWithRows(3);
  SetCursor(tab, TrackerColumn(4, tkNote), 3);
  EXPECT_TRUE(CursorInNoteCell(tab));
  // A quick note writes the cursor's cell and moves the cursor down one row.
  QuickNoteEdit(tab, "OFF");
  EXPECT_EQ(tab.Model.TrackerCell(TrackerColumn(4, tkNote), 3), "OFF");
  EXPECT_EQ(tab.CursorRow, 4);
  EXPECT_TRUE(tab.Modified);
  QuickNoteEdit(tab, "---");
  EXPECT_EQ(tab.Model.TrackerCell(TrackerColumn(4, tkNote), 4), "---");
  EXPECT_EQ(tab.CursorRow, 4);  // the last row: the cursor stays
  // An instrument cell, the command column, a header row and the row number column are no note
  // cells.
  for (const auto& [column, row] : {std::pair{TrackerColumn(0, tkInst), 2}, std::pair{kTrackerCommandColumn, 2},
                                    std::pair{TrackerColumn(0, tkNote), 1}, std::pair{0, 2}}) {
    SetCursor(tab, column, row);
    EXPECT_FALSE(CursorInNoteCell(tab)) << column << "," << row;
  }
}

TEST(EditTextTest, EmptyChannelCellsOfferTheirPlaceholder) {
  TTrackerTab tab = TabWithRows(1);
  // A row with no texts shows "---" in a note cell, ".." in another channel cell and an empty
  // command cell.
  tab.Model.Rows[0] = TTrackerRowTexts{};
  EXPECT_EQ(EditTextOf(tab, 1, 2), "---");
  EXPECT_EQ(EditTextOf(tab, 2, 2), "..");
  EXPECT_EQ(EditTextOf(tab, 21, 2), "");
}

TEST(CursorStatusTest, PiecesInOrder) {
  TTrackerTab tab = TabWithRows(4);
  tab.Model.TrackerCell(1, 3) = "C-4";
  SetCursor(tab, 1, 3);
  // Grid row 3 is song row 001 of last index 003, and it starts 576 ms in (one row of 8 ticks at
  // 72 ms); the last two arguments are the input octave and piano view shown at the end. On the
  // command column the note piece is left out, and on a header row only the octave and the key
  // hints show.
  EXPECT_EQ(CursorStatusText(tab, 3, 3),
            "Row 001 / 003   |   Tone 0 · Note   |   C-4 (note 60)   |   Cursor 576 ms   |   Tempo 72ms   |   "
            "Input oct 3   |   Piano view 3");
  SetCursor(tab, 21, 2);
  EXPECT_EQ(CursorStatusText(tab, 2, 1),
            "Row 000 / 003   |   Cmd   |   Cursor 0 ms   |   Tempo 72ms   |   Input oct 2   |   Piano view 1");
  SetCursor(tab, 1, 0);
  EXPECT_EQ(CursorStatusText(tab, 4, 3),
            "Input octave 4   |   Ctrl+Up/Down=input octave  Ctrl+Left/Right=piano view");
  // The arguments come in reverse order and 7 is past the last grid row 5, so the selection
  // becomes grid rows 3..5.
  EXPECT_EQ(SelectRows(tab, 7, 3), "Selected row 001 to 003");
  EXPECT_EQ(tab.Selection.Top, 3);
  EXPECT_EQ(tab.Selection.Bottom, 5);
}

TEST(RowNumberClickTest, SelectsRowsOrSetsTheStartRow) {
  TTrackerTab tab = TabWithRows(6);
  SetCursor(tab, 5, 4);
  // A plain click selects the clicked row alone and moves the cursor there.
  TRowNumberClick click = RowNumberClick(tab, 6, false, false);
  EXPECT_EQ(click.Status, "Selected row 004 to 004");
  EXPECT_TRUE(click.StartRowText.empty());
  EXPECT_EQ(tab.CursorRow, 6);
  // Shift: from the cursor's row to the clicked one.
  click = RowNumberClick(tab, 3, true, false);
  EXPECT_EQ(click.Status, "Selected row 001 to 004");
  EXPECT_EQ(tab.Selection.Top, 3);
  EXPECT_EQ(tab.Selection.Bottom, 6);
  // A cursor in a header row: the clicked row alone.
  SetCursor(tab, 1, 1);
  EXPECT_EQ(RowNumberClick(tab, 5, true, false).Status, "Selected row 003 to 003");

  const TGridRect selection = tab.Selection;
  // With the last argument set, the click sets grid row 7 as start row 5 and keeps the selection
  // and the unmodified state.
  click = RowNumberClick(tab, 7, false, true);
  EXPECT_EQ(click.StartRowText, "► start row 5");
  EXPECT_TRUE(click.Status.empty());
  EXPECT_EQ(tab.StartRow, 5);
  EXPECT_EQ(tab.Selection.Top, selection.Top);
  EXPECT_EQ(tab.Selection.Bottom, selection.Bottom);
  EXPECT_FALSE(tab.Modified);
}

}  // namespace
