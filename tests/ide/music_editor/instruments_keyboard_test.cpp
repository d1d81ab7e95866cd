// The instruments panel (ids, Add, Dup, Del with its two prompts, Test) and
// the virtual keyboard control (keys under the mouse, the indicators, no key
// below 43 pixels).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QTest>

#include "ide/music/core/tracker/instrument_commands.h"
#include "music_window.h"

namespace {

// Collects the id column of every instrument row, in order.
std::vector<std::string> Ids(const TMusicEditorTabData& tab) {
  std::vector<std::string> ids;
  for (const auto& row : tab.Tab.Model.Instruments) ids.push_back(row[icId]);
  return ids;
}

// The starter song has ids 0 to 3; a new id is one above the highest in use, so deleting id 2 and
// adding gives {0, 1, 3, 4}, and a duplicate then gets 5.
TEST(MusicEditorInstruments, AddDuplicateAndDeleteKeepIdsAboveTheHighest) {
  MusicWindow window;
  TMusicEditorTabData& tab = window.open(window.addSong("song.zms", nullptr));
  EXPECT_EQ(Ids(tab), (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_EQ(tab.KeyboardInstrumentCombo->count(), 4);
  EXPECT_EQ(tab.KeyboardInstrumentCombo->itemText(3), "3 - Snare");

  window.form->AddInstrument();
  EXPECT_EQ(Ids(tab).back(), "4");
  EXPECT_EQ(tab.Tab.Model.Instruments.back()[icName], "Instrument 4");
  EXPECT_EQ(window.form->StatusText(), "Added instrument 4");
  // The grid row is the instrument index plus one: the fifth instrument, index 4, sits on grid row
  // 5.
  EXPECT_EQ(tab.InstrumentGrid->CurrentGridRow(), 5);
  EXPECT_EQ(tab.KeyboardInstrumentCombo->count(), 5);
  EXPECT_TRUE(tab.Tab.Modified);

  // Undo removes the added instrument, and the keyboard's instrument list shrinks with it.
  window.form->Undo();
  EXPECT_EQ(Ids(tab).size(), 4u);
  EXPECT_EQ(tab.KeyboardInstrumentCombo->count(), 4);

  // Deleting id 2 (unused) and adding gives 4 again, not 2.
  tab.InstrumentGrid->SetCurrentGridRow(3, 0);
  window.form->DeleteInstrument();
  EXPECT_EQ(window.form->StatusText(), "Deleted instrument 2");
  window.form->AddInstrument();
  EXPECT_EQ(Ids(tab), (std::vector<std::string>{"0", "1", "3", "4"}));

  // Grid row 2 is index 1, the instrument named Bass; its duplicate is named with " copy".
  tab.InstrumentGrid->SetCurrentGridRow(2, 0);
  window.form->DuplicateInstrument();
  EXPECT_EQ(tab.Tab.Model.Instruments.back()[icName], "Bass copy");
  EXPECT_EQ(window.form->StatusText(), "Duplicated to instrument 5");
}

TEST(MusicEditorInstruments, DeletingAUsedInstrumentAsksAndTheLastOneStays) {
  MusicWindow window;
  TMusicEditorTabData& tab = window.open(window.addSong("song.zms", nullptr));
  tab.Tab.Model.Rows.assign(12, EmptyTrackerRow());
  // Sets channel 0's instrument cell to id 1 in all 12 rows; the row's cell vector is indexed one
  // below the grid column.
  for (int row = 0; row < 12; row++) tab.Tab.Model.Rows[static_cast<size_t>(row)][TrackerColumn(0, tkInst) - 1] = "1";
  window.form->SyncTab(tab);
  tab.InstrumentGrid->SetCurrentGridRow(2, 0);
  // No declines the deletion, so four instruments remain.
  window.project.prompter.answerNo();
  window.form->DeleteInstrument();
  ASSERT_EQ(window.project.prompter.prompts().size(), 1u);
  EXPECT_EQ(window.project.prompter.prompts()[0].caption, "Delete instrument");
  EXPECT_TRUE(window.project.prompter.prompts()[0].text.contains("\"Bass\" (id 1) is used in 12 tracker cell(s)."));
  EXPECT_EQ(Ids(tab).size(), 4u);
  window.project.prompter.answerYes();
  window.form->DeleteInstrument();
  EXPECT_EQ(Ids(tab).size(), 3u);
  // Deleting an instrument leaves the cells that use it alone: id 1 is still counted 12 times.
  EXPECT_EQ(CountInstrumentUse(tab.Tab.Model, 1), 12);

  window.project.prompter.clear();
  // Deletes the first instrument until one remains, answering Yes to any question.
  while (tab.Tab.Model.Instruments.size() > 1) {
    tab.InstrumentGrid->SetCurrentGridRow(1, 0);
    window.project.prompter.answerYes();
    window.form->DeleteInstrument();
  }
  window.project.prompter.clear();
  tab.InstrumentGrid->SetCurrentGridRow(1, 0);
  // The last instrument is refused with a message in place of a question.
  window.form->DeleteInstrument();
  ASSERT_EQ(window.project.prompter.prompts().size(), 1u);
  EXPECT_EQ(window.project.prompter.prompts()[0].caption, "Instruments");
  EXPECT_EQ(window.project.prompter.prompts()[0].text, "A song must keep at least one instrument.");
  EXPECT_EQ(tab.Tab.Model.Instruments.size(), 1u);
}

TEST(MusicEditorInstruments, TestColumnPreviewsTheRowsInstrument) {
  MusicWindow window;
  TMusicEditorTabData& tab = window.open(window.addSong("song.zms", nullptr));
  const QRect test = tab.InstrumentGrid->visualRect(tab.InstrumentModel->index(3, icTest));
  QTest::mouseClick(tab.InstrumentGrid->viewport(), Qt::LeftButton, {}, test.center());
  EXPECT_EQ(window.form->ValidationText(), "playing instrument 3 Snare @ 22kHz");
  EXPECT_TRUE(window.form->PreviewSlot().InstrumentPreviewMode());
  // The model is edited directly, so reload makes the grid show the id that is no longer a number.
  tab.Tab.Model.Instruments[0][icId] = "x";
  tab.InstrumentModel->reload();
  const QRect first = tab.InstrumentGrid->visualRect(tab.InstrumentModel->index(0, icTest));
  QTest::mouseClick(tab.InstrumentGrid->viewport(), Qt::LeftButton, {}, first.center());
  // With a row whose id is not a number, the Test click plays nothing and asks for an instrument.
  EXPECT_EQ(window.form->ValidationText(), "audio: select an instrument");
  window.form->btnStopClick();
}

TEST(MusicEditorKeyboard, KeysUnderTheMouseIndicatorsAndNarrowWidths) {
  TVirtualKeyboardCtrl keyboard;
  // Twenty white keys of 43 pixels each; with the range starting at 0 the last white key plays
  // note 84.
  keyboard.resize(43 * 20, 100);
  keyboard.SetRangeStart(0);
  std::vector<int> notes;
  keyboard.OnNote = [&notes](int note) { notes.push_back(note); };
  // Between white keys 0 and 1, high up: the black key C#; low down: D.
  QTest::mouseClick(&keyboard, Qt::LeftButton, {}, QPoint(20, 10));
  QTest::mouseClick(&keyboard, Qt::LeftButton, {}, QPoint(20, 90));
  // The last white key plays HighNote.
  QTest::mouseClick(&keyboard, Qt::LeftButton, {}, QPoint(43 * 20 - 2, 90));
  EXPECT_EQ(notes, (std::vector<int>{13, 14, keyboard.HighNote()}));
  EXPECT_EQ(keyboard.HighNote(), 84);

  // A note above the shown range lights the above indicator; turning on the lower 90 keeps
  // AboveNote at 100, and the indicator goes out only once 100 is released too.
  keyboard.SetKeyState(100, true);
  EXPECT_TRUE(keyboard.State().AboveOn);
  EXPECT_EQ(TVirtualKeyboardCtrl::NoteLabel(keyboard.State().AboveNote), "E7");
  keyboard.SetKeyState(90, true);
  EXPECT_EQ(keyboard.State().AboveNote, 100);
  keyboard.SetKeyState(90, false);
  EXPECT_TRUE(keyboard.State().AboveOn);
  keyboard.SetKeyState(100, false);
  EXPECT_FALSE(keyboard.State().AboveOn);

  // A highlighted white key is drawn lit.
  keyboard.SetKeyState(12, true);
  const QImage image = keyboard.grab().toImage();
  // x 8 lies in the lit first white key and x 48 in the unlit second one.
  EXPECT_EQ(image.pixel(8, 70) & 0xFFFFFF, 0xFFE066u);
  EXPECT_EQ(image.pixel(48, 70) & 0xFFFFFF, 0xF0F0F0u);

  // 42 pixels is narrower than one white key, so no key is found, the click adds no note and
  // painting still works.
  keyboard.resize(42, 100);
  EXPECT_EQ(keyboard.OffsetAtPoint(10, 10), -1);
  QTest::mouseClick(&keyboard, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(notes.size(), 3u);
  keyboard.grab();  // paints without a key
}

TEST(MusicEditorKeyboard, TheWindowLabelsTheNoteKeysAndTheKeyboardPlaysThroughIt) {
  MusicWindow window;
  TMusicEditorTabData& tab = window.open(window.addSong("song.zms", nullptr));
  EXPECT_EQ(tab.Keyboard->State().KeyLabels[48], "Z");
  EXPECT_EQ(tab.Keyboard->State().KeyLabels[71], "U");
  // Ctrl+Up raises the input octave to 4, moving the Z label 12 notes up from 48 to 60; Ctrl+Left
  // moves the shown range to start at 2.
  window.form->FormKeyDown(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(window.form->InputOctave(), 4);
  EXPECT_EQ(tab.Keyboard->State().KeyLabels[60], "Z");
  EXPECT_EQ(tab.Keyboard->State().KeyLabels[48], "");
  window.form->FormKeyDown(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(tab.Keyboard->RangeStart(), 2);
  tab.Keyboard->OnNote(60);
  EXPECT_EQ(window.form->ValidationText(), "playing instrument 0 Pulse @ 22kHz");
  window.form->btnStopClick();
}

}  // namespace
