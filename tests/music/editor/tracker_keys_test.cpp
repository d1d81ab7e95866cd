// Row start times, the note keys, step recording and the instrument commands.
#include <gtest/gtest.h>

#include "ide/music/core/tracker/instrument_commands.h"
#include "ide/music/core/tracker/note_keys.h"
#include "ide/music/core/tracker/tracker_cells.h"
#include "ide/music/core/tracker/tracker_history.h"
#include "ide/music/core/tracker/tracker_timing.h"

namespace {

// Builds a tab with the starter instruments (ids 0..3, Snare being the noise one at id 3) and
// empty song rows, with one undo snapshot.
TTrackerTab StarterTab(int songRows = 4) {
  TTrackerTab tab;
  tab.Model.Instruments = StarterInstrumentRows();
  tab.Model.Rows.assign(static_cast<size_t>(songRows), EmptyTrackerRow());
  ResetHistory(tab);
  return tab;
}

TEST(RowStartMsTest, FollowsTempoCommands) {
  TTrackerTab tab = StarterTab(6);
  // Each row lasts 8 ticks of 72 ms, 576 ms, so grid row 4 starts at 1152.
  EXPECT_EQ(RowStartMs(tab.Model, 2), 0);
  EXPECT_EQ(RowStartMs(tab.Model, 4), 1152);
  // Row 2 runs ticks 0..3 at 72 ms and ticks 4..7 at 36 ms: 288 + 144 = 432.
  tab.Model.TrackerCell(kTrackerCommandColumn, 2) = "@4 TEMPO 36";
  EXPECT_EQ(RowStartMs(tab.Model, 3), 432);
  EXPECT_EQ(RowStartMs(tab.Model, 4), 432 + 8 * 36);
  // Two changes out of order in one row; past the last row counts every row.
  tab.Model.TrackerCell(kTrackerCommandColumn, 3) = "@6 TEMPO 10; @2 TEMPO 20";
  // The changes apply in tick order: ticks 0..1 at 36, 2..5 at 20 and 6..7 at 10; a row past the
  // end gives the total of every row.
  EXPECT_EQ(RowStartMs(tab.Model, 4), 432 + 2 * 36 + 4 * 20 + 2 * 10);
  EXPECT_EQ(RowStartMs(tab.Model, 100), RowStartMs(tab.Model, tab.GridRowCount()));
}

TEST(RowStartMsTest, SixtyFourBitTotals) {
  TTrackerTab tab = StarterTab(kMaxSongRows);
  tab.Model.SetTempoMs(255);
  tab.Model.SetRowTicks(65535);
  // 65536 rows of 65535 ticks at 255 ms come to about 1.1 × 10^12 ms, far past a 32-bit int.
  EXPECT_EQ(RowStartMs(tab.Model, tab.GridRowCount()), int64_t{kMaxSongRows} * 65535 * 255);
}

TEST(NoteKeysTest, MapAndLabels) {
  const char* keys = "ZSXDCVGBHNJMQ2W3ER5T6Y7U";
  for (int offset = 0; offset < kNoteKeyCount; offset++) {
    // The 24 keys map to offsets 0..23 in string order, and each label is the key's own letter.
    EXPECT_EQ(NoteKeyOffset(keys[offset]), offset);
    EXPECT_EQ(NoteKeyLabel(offset), std::string(1, keys[offset]));
  }
  EXPECT_FALSE(NoteKeyOffset('A'));
  EXPECT_FALSE(NoteKeyOffset('1'));
  // Only upper-case letters are mapped, so 'z' is no note key.
  EXPECT_FALSE(NoteKeyOffset('z'));
  EXPECT_FALSE(NoteKeyOffset(0x01000030));  // a function key's Qt code
  EXPECT_EQ(NoteKeyLabel(24), "");

  struct TOctaveCase {
    int Octave, FirstNote, LastNote;
  };
  // An octave's first label is note (octave + 1) × 12 on Z; offset 13 is on key 2 and the last, 23
  // above, on U.
  for (TOctaveCase test : {TOctaveCase{0, 12, 35}, TOctaveCase{3, 48, 71}, TOctaveCase{7, 96, 119}}) {
    auto labels = NoteKeyLabels(test.Octave);
    ASSERT_EQ(labels.size(), 24u);
    EXPECT_EQ(labels.front(), (std::pair<int, std::string>{test.FirstNote, "Z"}));
    EXPECT_EQ(labels[13], (std::pair<int, std::string>{test.FirstNote + 13, "2"}));
    EXPECT_EQ(labels.back(), (std::pair<int, std::string>{test.LastNote, "U"}));
  }
}

TEST(NoteKeysTest, HeldKeysStrikeOnceAndGiveTheirNotesBack) {
  THeldNoteKeys held;
  EXPECT_FALSE(held.IsHolding('Z'));
  held.Hold('Z', 48);
  held.Hold('Q', 60);
  // Key code 300 is past the tracked key codes, so Hold ignores it.
  held.Hold(300, 70);  // past the key codes tracked: never held
  EXPECT_TRUE(held.IsHolding('Z'));
  EXPECT_FALSE(held.IsHolding(300));
  EXPECT_EQ(held.Release('Z'), 48);
  // A key's note comes back once; a second release or a negative code gives nothing.
  EXPECT_EQ(held.Release('Z'), std::nullopt);
  EXPECT_EQ(held.Release(-1), std::nullopt);
  held.Hold('W', 62);
  // ReleaseAll hands back every held note and leaves nothing held, so a second call is empty.
  EXPECT_EQ(held.ReleaseAll(), (std::vector<int>{60, 62}));
  EXPECT_FALSE(held.IsHolding('Q') || held.IsHolding('W'));
  EXPECT_TRUE(held.ReleaseAll().empty());
}

TEST(StepRecordTest, ToneAndNoiseTexts) {
  TTrackerTab tab = StarterTab(4);
  SetCursor(tab, 1, 2);
  // The note goes in as C#4, the instrument 0 into the next column, and the cursor moves down a
  // row.
  TStepRecordResult result = StepRecordNote(tab, 61, 0);
  EXPECT_TRUE(result.Written);
  EXPECT_FALSE(result.Status);
  EXPECT_EQ(tab.Model.TrackerCell(1, 2), "C#4");
  EXPECT_EQ(tab.Model.TrackerCell(2, 2), "0");
  EXPECT_EQ(tab.CursorRow, 3);

  const int noise = TrackerColumn(4, tkNote);
  // On the noise channel notes 48..59 become N01..N12 (note − 48 + 1), with instrument 3 written
  // beside them.
  for (int note = 48; note < 60; note++) {
    SetCursor(tab, noise, 2);
    StepRecordNote(tab, note, 3);
    char expected[8];
    std::snprintf(expected, sizeof expected, "N%02d", note - 48 + 1);
    EXPECT_EQ(tab.Model.TrackerCell(noise, 2), expected);
  }
  EXPECT_EQ(tab.Model.TrackerCell(noise + 1, 2), "3");

  SetCursor(tab, 1, 5);  // the last row: the cursor stays
  // Note 200 is written as G-9, the MIDI top of 127, and on the last row the cursor stays.
  StepRecordNote(tab, 200, std::nullopt);
  EXPECT_EQ(tab.Model.TrackerCell(1, 5), "G-9");
  EXPECT_EQ(tab.CursorRow, 5);
}

TEST(StepRecordTest, WrongInstrumentKindKeepsTheInstrumentCell) {
  TTrackerTab tab = StarterTab(4);
  const int noise = TrackerColumn(4, tkNote);
  SetCursor(tab, noise, 2);
  // Instrument 1 is a tone instrument, so on the noise channel the note is written as N03 (50 − 48
  // + 1) but the instrument cell stays "..".
  TStepRecordResult result = StepRecordNote(tab, 50, 1);
  EXPECT_EQ(result.Status, "Note recorded without instrument — pick a noise instrument for this channel");
  EXPECT_EQ(tab.Model.TrackerCell(noise, 2), "N03");
  EXPECT_EQ(tab.Model.TrackerCell(noise + 1, 2), "..");
  SetCursor(tab, 5, 2);
  // Tone channel 1's note column with noise instrument 3 gets the mirror message.
  result = StepRecordNote(tab, 50, 3);
  EXPECT_EQ(result.Status, "Note recorded without instrument — pick a tone instrument for this channel");
}

TEST(StepRecordTest, OnlyInNoteCellsOfDataRows) {
  TTrackerTab tab = StarterTab(4);
  // Instrument column, header row, row number column and command column take no recorded note.
  for (auto [column, row] : {std::pair{2, 2}, std::pair{1, 1}, std::pair{0, 2}, std::pair{21, 2}}) {
    SetCursor(tab, column, row);
    EXPECT_FALSE(StepRecordNote(tab, 60, 0).Written);
  }
  SetCursor(tab, 1, 2);
  // With the fourth argument set nothing is written even in a note cell, and the undo stack keeps
  // its one snapshot.
  EXPECT_FALSE(StepRecordNote(tab, 60, 0, true).Written);
  EXPECT_EQ(tab.UndoStack.size(), 1u);
}

TEST(InstrumentCommandsTest, AddDuplicateAndDelete) {
  TTrackerTab tab = StarterTab(4);
  EXPECT_EQ(NextInstrumentId(tab.Model), 4);
  TInstrumentCommandResult result = AddInstrument(tab);
  EXPECT_EQ(result.Status, "Added instrument 4");
  // The new instrument lands on grid row 5, after the header and the four starter rows.
  EXPECT_EQ(result.CursorRow, 5);
  const TInstrumentRowTexts& added = tab.Model.Instruments.back();
  EXPECT_EQ(added[icName], "Instrument 4");
  EXPECT_EQ(added[icVolume], "128");
  EXPECT_EQ(added[icDuty], "50");
  EXPECT_EQ(added[icType], "tone");
  EXPECT_EQ(added[icWave], "pulse");

  // Deleting 2 of four and adding gives 4, not 2.
  TTrackerTab other = StarterTab(4);
  // Grid row 3 holds id 2; after its delete, Add still gives 4, not the freed 2.
  ASSERT_EQ(PlanInstrumentDelete(other.Model, 3).Step, TInstrumentDeleteStep::Delete);
  EXPECT_EQ(DeleteInstrumentRow(other, 3).Status, "Deleted instrument 2");
  EXPECT_EQ(AddInstrument(other).Status, "Added instrument 4");

  // Duplicating Lead (id 2, saw) gives id 5, since 4 is now taken, and appends " copy" to the
  // name.
  result = DuplicateInstrument(tab, 3);
  EXPECT_EQ(result.Status, "Duplicated to instrument 5");
  EXPECT_EQ(tab.Model.Instruments.back()[icName], "Lead copy");
  EXPECT_EQ(tab.Model.Instruments.back()[icWave], "saw");
  EXPECT_EQ(DuplicateInstrument(tab, std::nullopt).Status, "Select an instrument to duplicate");
  // No row and the header row 0 are both refused.
  EXPECT_EQ(DuplicateInstrument(tab, 0).Status, "Select an instrument to duplicate");
  EXPECT_EQ(PlanInstrumentDelete(tab.Model, std::nullopt).Text, "Select an instrument to delete");
}

TEST(InstrumentCommandsTest, DeletingAUsedInstrumentAsksAndKeepsTheCells) {
  TTrackerTab tab = StarterTab(12);
  // Instrument cells across five channels hold " 01", which counts as id 1 after trimming and
  // reading the number.
  for (int row = 2; row < 14; row++) tab.Model.TrackerCell(TrackerColumn((row % 5), tkInst), row) = " 01";
  EXPECT_EQ(CountInstrumentUse(tab.Model, 1), 12);
  TInstrumentDeletePlan plan = PlanInstrumentDelete(tab.Model, 2);
  EXPECT_EQ(plan.Step, TInstrumentDeleteStep::Confirm);
  EXPECT_EQ(plan.Caption, "Delete instrument");
  EXPECT_EQ(plan.Text,
            "\"Bass\" (id 1) is used in 12 tracker cell(s).\nThose cells will keep id 1 but it will no longer "
            "exist.\n\nDelete it anyway?");
  // Deleting leaves the cells with id 1 in place; the display name then falls back to "Instrument
  // 1".
  DeleteInstrumentRow(tab, 2);
  EXPECT_EQ(CountInstrumentUse(tab.Model, 1), 12);
  EXPECT_FALSE(FindInstrumentRow(tab.Model, 1));
  EXPECT_EQ(InstrumentDisplayName(tab.Model, 1), "Instrument 1");
}

TEST(InstrumentCommandsTest, TheLastInstrumentStays) {
  TTrackerTab tab = StarterTab(1);
  // With one instrument left the plan is LastOne and the delete changes nothing.
  tab.Model.Instruments.resize(1);
  TInstrumentDeletePlan plan = PlanInstrumentDelete(tab.Model, 1);
  EXPECT_EQ(plan.Step, TInstrumentDeleteStep::LastOne);
  EXPECT_EQ(plan.Caption, "Instruments");
  EXPECT_EQ(plan.Text, "A song must keep at least one instrument.");
  EXPECT_FALSE(DeleteInstrumentRow(tab, 1).Changed);
  EXPECT_EQ(tab.Model.Instruments.size(), 1u);
}

TEST(InstrumentCommandsTest, KeyboardListSkipsRowsWithoutAnId) {
  TTrackerTab tab = StarterTab(1);
  tab.Model.Instruments[1][icId] = "x";
  tab.Model.Instruments[2][icName] = "  ";
  tab.Model.Instruments[3][icId] = "-3";
  // Ids "x" and "-3" drop their rows from the list; a blank name shows as "Instrument 2".
  auto items = KeyboardInstruments(tab.Model);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].Label, "0 - Pulse");
  EXPECT_EQ(items[1].Label, "2 - Instrument 2");
  EXPECT_EQ(items[1].Id, 2);
}

TEST(StepRecordTest, TheRecButtonSwitchesItOnAndOff) {
  TTrackerTab tab = StarterTab(1);
  EXPECT_EQ(ToggleStepRecord(tab), "Keyboard step recording on");
  EXPECT_TRUE(tab.StepRecord);
  EXPECT_EQ(ToggleStepRecord(tab), "Keyboard preview only");
  EXPECT_FALSE(tab.StepRecord);
  EXPECT_FALSE(tab.Modified);
}

TEST(InstrumentCommandsTest, TheTestColumnsIdOfARow) {
  TTrackerTab tab = StarterTab(1);
  tab.Model.Instruments[1][icId] = "x";
  tab.Model.Instruments[2][icId] = " 7 ";
  struct Case {
    int gridRow;
    int32_t id;
  };
  // Row 0 is the header, row 1 holds id 0; "x" gives −1, " 7 " is trimmed to 7, and rows past the
  // end or negative give −1.
  for (const Case& c : std::vector<Case>{{0, -1}, {1, 0}, {2, -1}, {3, 7}, {4, 3}, {5, -1}, {-3, -1}}) {
    EXPECT_EQ(InstrumentIdAtRow(tab.Model, c.gridRow), c.id) << c.gridRow;
  }
}

TEST(InstrumentCommandsTest, KeyboardListKeepsItsChoiceWhileTheInstrumentStays) {
  TTrackerTab tab = StarterTab(1);
  TKeyboardInstrumentList list;
  struct Case {
    std::optional<int32_t> keep;
    int chosen;
  };
  // Refresh returns the index of the kept id, or 0 when none is asked for or the id (7) is absent.
  for (const Case& c : std::vector<Case>{{std::nullopt, 0}, {2, 2}, {7, 0}, {3, 3}}) {
    EXPECT_EQ(list.Refresh(tab.Model, c.keep), c.chosen) << c.keep.value_or(-1);
  }
  ASSERT_EQ(list.Items.size(), 4u);
  EXPECT_EQ(list.Items[3].Label, "3 - Snare");
  // The kept instrument lost its id: its place goes to the first.
  tab.Model.Instruments[2][icId] = "x";
  // Without id 2 the list holds ids 0, 1 and 3, so index 2 now names 3 and index 3 is past the
  // end.
  EXPECT_EQ(list.Refresh(tab.Model, 2), 0);
  EXPECT_EQ(list.IdAt(2), 3);
  EXPECT_EQ(list.IdAt(3), std::nullopt);
  EXPECT_EQ(list.IdAt(-1), std::nullopt);
  for (auto& row : tab.Model.Instruments) row[icId] = "-1";
  // With no valid id the list is empty and the choice is −1.
  EXPECT_EQ(list.Refresh(tab.Model, 0), -1);
  EXPECT_TRUE(list.Items.empty());
  EXPECT_EQ(list.IdAt(0), std::nullopt);
}

TEST(InstrumentCommandsTest, EditingARowThroughTheDialogsRecord) {
  TTrackerTab tab = StarterTab(1);
  // No row, the header row and a row past the last instrument give no edit.
  EXPECT_FALSE(BeginInstrumentEdit(tab.Model, std::nullopt));
  EXPECT_FALSE(BeginInstrumentEdit(tab.Model, 0));  // the header
  EXPECT_FALSE(BeginInstrumentEdit(tab.Model, 5));  // past the last instrument
  tab.Model.Instruments[2][icId] = " 2 ";
  tab.Model.Instruments[2][icName] = "  ";
  // The id text is trimmed to "2" and a blank name gives "Instrument 2".
  std::optional<TInstrumentEdit> edit = BeginInstrumentEdit(tab.Model, 3);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->Name, "Instrument 2");
  EXPECT_EQ(edit->IdText, "2");
  EXPECT_EQ(edit->Record.Wave, 2);  // saw
  EXPECT_EQ(BeginInstrumentEdit(tab.Model, 2)->Name, "Bass");

  edit->Record.Volume = 99;
  edit->Name = "Soft";
  const size_t steps = tab.UndoStack.size();
  // The edit writes the volume and name, keeps the row's own id text " 2 ", marks the tab and adds
  // one undo step.
  const TInstrumentCommandResult result = FinishInstrumentEdit(tab, 3, *edit);
  EXPECT_TRUE(result.Changed);
  EXPECT_EQ(result.Status, "Edited instrument 2");
  EXPECT_EQ(tab.Model.Instruments[2][icVolume], "99");
  EXPECT_EQ(tab.Model.Instruments[2][icName], "Soft");
  EXPECT_EQ(tab.Model.Instruments[2][icId], " 2 ");
  EXPECT_TRUE(tab.Modified);
  EXPECT_EQ(tab.UndoStack.size(), steps + 1);

  // A row that went meanwhile is not written.
  tab.Model.Instruments.resize(2);
  // After the resize grid row 3 is past the last instrument, so nothing is written.
  EXPECT_FALSE(FinishInstrumentEdit(tab, 3, *edit).Changed);
  EXPECT_EQ(tab.Model.Instruments.size(), 2u);
}

// The instrument dialog's record passes a noise instrument's decay in ticks
// through the row (its own column), so that editing the sound keeps it.
TEST(InstrumentCommandsTest, DecayTicksGoThroughTheRecord) {
  TTrackerTab tab = StarterTab(1);
  tab.Model.Instruments[3][icDecayTicks] = " 3 ";
  // The " 3 " in the decay-ticks column is trimmed and read as 3.
  TSongInstrumentSpec record = ReadInstrumentRow(tab.Model, 4);
  EXPECT_EQ(record.Kind, skNoise);
  EXPECT_EQ(record.DecayTicks, 3);
  EXPECT_EQ(record.DecayMs, 90);
  record.DecayTicks = 7;
  WriteInstrumentRow(tab.Model, 4, record, "Snare");
  EXPECT_EQ(tab.Model.Instruments[3][icDecayTicks], "7");
  // Zero ticks are stored as an empty cell.
  record.DecayTicks = 0;
  WriteInstrumentRow(tab.Model, 4, record, "Snare");
  EXPECT_EQ(tab.Model.Instruments[3][icDecayTicks], "");
  // A tone instrument has no decay in ticks.
  record.Kind = skTone;
  record.DecayTicks = 5;
  WriteInstrumentRow(tab.Model, 4, record, "Tone");
  EXPECT_EQ(tab.Model.Instruments[3][icDecayTicks], "");
}

// The dialog's note sounds the record as edited, with only its kind's fields:
// a noise record's wave, vibrato and PWM are not heard, nor a tone record's
// mode and slide; the id and the decay in ticks are the defaults.
TEST(InstrumentCommandsTest, DialogInstrumentKeepsTheFieldsOfItsKind) {
  TSongInstrumentSpec record;
  int32_t value = 1;
  // Every field gets a distinct value, 1 upward, so a field copied from the wrong place would
  // show.
  for (int32_t* field : {&record.Id, &record.Wave, &record.Volume, &record.Duty, &record.NoiseMode, &record.DecayTicks,
                         &record.SlideTargetPeriod, &record.SlideTicks, &record.AttackMs, &record.DecayMs,
                         &record.Sustain, &record.ReleaseMs, &record.VibratoDepth, &record.VibratoRate,
                         &record.VibratoDelay, &record.PwmDepth, &record.PwmRate, &record.PwmDelay,
                         &record.TremoloDepth, &record.TremoloRate, &record.TremoloDelay}) {
    *field = value++;
  }
  const TSongInstrumentSpec fresh = InitInstrumentSpec();
  const std::vector<int32_t TSongInstrumentSpec::*> always = {
      &TSongInstrumentSpec::Volume,       &TSongInstrumentSpec::Duty,        &TSongInstrumentSpec::AttackMs,
      &TSongInstrumentSpec::DecayMs,      &TSongInstrumentSpec::Sustain,     &TSongInstrumentSpec::ReleaseMs,
      &TSongInstrumentSpec::TremoloDepth, &TSongInstrumentSpec::TremoloRate, &TSongInstrumentSpec::TremoloDelay};
  const std::vector<int32_t TSongInstrumentSpec::*> noiseOnly = {
      &TSongInstrumentSpec::NoiseMode, &TSongInstrumentSpec::SlideTargetPeriod, &TSongInstrumentSpec::SlideTicks};
  const std::vector<int32_t TSongInstrumentSpec::*> toneOnly = {
      &TSongInstrumentSpec::Wave,         &TSongInstrumentSpec::VibratoDepth, &TSongInstrumentSpec::VibratoRate,
      &TSongInstrumentSpec::VibratoDelay, &TSongInstrumentSpec::PwmDepth,     &TSongInstrumentSpec::PwmRate,
      &TSongInstrumentSpec::PwmDelay};
  // For each kind, shared fields pass through, fields of the kind pass through, the other kind's
  // fields take InitInstrumentSpec's values, and Id and DecayTicks always take those values.
  for (const int32_t kind : {int32_t{skTone}, int32_t{skNoise}}) {
    record.Kind = kind;
    const TSongInstrumentSpec heard = DialogInstrument(record);
    EXPECT_EQ(heard.Kind, kind);
    EXPECT_EQ(heard.Id, fresh.Id);
    EXPECT_EQ(heard.DecayTicks, fresh.DecayTicks);
    for (auto field : always) EXPECT_EQ(heard.*field, record.*field) << "kind " << kind;
    for (auto field : noiseOnly) EXPECT_EQ(heard.*field, kind == skNoise ? record.*field : fresh.*field) << "kind " << kind;
    for (auto field : toneOnly) EXPECT_EQ(heard.*field, kind == skTone ? record.*field : fresh.*field) << "kind " << kind;
  }
}

}  // namespace
