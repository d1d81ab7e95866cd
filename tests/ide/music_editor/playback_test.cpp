// Playback through the window's preview slot on SDL's disk driver, with the
// display timer's handler called directly: where Play starts, the loop of a
// selection, pause and resume, stop, the end of a song, the meters' fall,
// mute and solo reaching a playing song, and notes struck while it plays.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QSpinBox>
#include <QTest>
#include <QThread>

#include <set>

#include "ide/music/core/song_mapping.h"
#include "ide/music/preview/music_preview.h"
#include "ide/music/synth/song_def.h"
#include "music_window.h"

namespace {

// The tab's song cut or padded to `rows` rows (the starter pattern first).
TMusicEditorTabData& SongOfRows(MusicWindow& window, int rows, bool loop = true) {
  // A song node with no file behind it opens as the default song, which the next lines reshape;
  // the tab returned is the one the form opened for that node.
  TMusicEditorTabData& tab = window.open(window.addSong("song.zms", nullptr));
  // Grows or shrinks the song to exactly `rows` rows; any added rows are empty tracker rows.
  tab.Tab.Model.Rows.resize(static_cast<size_t>(rows), EmptyTrackerRow());
  // Clears the cell just before the command column in every row, so no row keeps a value there
  // from the starter pattern.
  for (auto& row : tab.Tab.Model.Rows) row[kTrackerCommandColumn - 1].clear();
  // With `loop` false the song reaches its end and stops, as the end-of-song test needs; otherwise
  // it repeats.
  tab.Tab.Model.SetLoop(loop);
  // The model was edited directly, so SyncTab brings the rest of the window up to date before the
  // tab is used.
  window.form->SyncTab(tab);
  return tab;
}

// Waits (processing events) until `done`; its first true answer counts. The
// minute only stops a hang.
template <typename Done>
bool WaitFor(Done done) {
  // QTest::qWaitFor keeps processing events and asks `done` again until it answers true, returning
  // false after 60000 ms so an ASSERT fails instead of hanging.
  return QTest::qWaitFor(done, 60000);
}

TEST(MusicEditorPlayback, CellErrorsRefusePlayAndLeaveThePlayingSongAlone) {
  MusicWindow window;
  TMusicEditorTabData& tab = SongOfRows(window, 3);
  window.form->btnPlayClick();
  // The pointer is kept to show later that the refused second Play left this same player in the
  // slot.
  TZmuPlayer* player = window.form->PreviewSlot().Player();
  ASSERT_NE(player, nullptr);
  // Column 2 holds the instrument, and 999 is outside 0..255, which gives one cell error.
  tab.Tab.Model.TrackerCell(2, 3) = "999";
  window.form->btnPlayClick();
  EXPECT_EQ(Validation(window), "● 1 cell error(s) — fix to play");
  // The same player still sits in the slot, so the refusal neither stopped nor replaced the song.
  EXPECT_EQ(window.form->PreviewSlot().Player(), player);
}

TEST(MusicEditorPlayback, LoopSelectionPlaysTheSelectedRows) {
  MusicWindow window;
  TMusicEditorTabData& tab = SongOfRows(window, 10);
  // A 5 ms tempo makes rows pass fast enough for the wait below to see several of them.
  tab.Tab.Model.SetTempoMs(5);  // rows pass quickly
  window.form->SyncTab(tab);
  // Grid rows sit two below song rows, so grid rows 6..9 across columns 1..21 are song rows 4..7,
  // the "loop 4–7" shown.
  window.select(1, 6, 21, 9);
  // Ctrl+F5 plays the selection as a loop, starting at its first row.
  window.form->FormKeyDown(Qt::Key_F5, Qt::ControlModifier);
  ASSERT_TRUE(window.form->PreviewSlot().HasPlayer());
  EXPECT_EQ(Validation(window), "► loop 4–7");
  EXPECT_EQ(window.form->PreviewSlot().PlayRow(), 4);
  // Once the loop sounds, the rows played stay within 4..7 while the song moves on.
  std::set<int> rows;
  // Early ticks may still report rows from before the loop, so rows are counted only from the
  // first one inside 4..7; after that any row counts, so one outside the loop fails the checks
  // below.
  ASSERT_TRUE(WaitFor([&] {
    window.form->PreviewTimerTick();
    const int row = window.form->PreviewSlot().PlayRow();
    if ((row >= 4 && row <= 7) || !rows.empty()) rows.insert(row);
    return rows.size() >= 2;
  }));
  EXPECT_GE(*rows.begin(), 4);
  EXPECT_LE(*rows.rbegin(), 7);

  // One selected row plays the whole song from the start row.
  window.select(1, 6, 1, 6);
  // A one-row selection is not played as a loop: the whole song plays from row 0, at 22050 Hz
  // shown as 22kHz.
  window.form->PlayLoopSelection();
  EXPECT_EQ(Validation(window), "► playing @ 22kHz");
  EXPECT_EQ(window.form->PreviewSlot().PlayRow(), 0);
}

TEST(MusicEditorPlayback, F6PausesAndResumesAtTheSameRowAndF8Stops) {
  MusicWindow window;
  SongOfRows(window, 12);
  // With nothing playing, F6 has nothing to pause and no player appears.
  window.form->FormKeyDown(Qt::Key_F6, {});
  EXPECT_FALSE(window.form->PreviewSlot().HasPlayer());
  window.form->FormKeyDown(Qt::Key_F5, {});
  // Waits until the song is past row 0, so the row kept while paused is not the starting row.
  ASSERT_TRUE(WaitFor([&] {
    window.form->PreviewTimerTick();
    return window.form->PreviewSlot().PlayRow() >= 1;
  }));
  window.form->FormKeyDown(Qt::Key_F6, {});
  EXPECT_EQ(Validation(window), "▌▌ paused @ 22kHz");
  EXPECT_EQ(window.form->Button("btnPause")->toolTip(), "Resume preview (F6)");
  // The row is read, 150 ms pass and a tick runs: the paused player must still report that row,
  // with every meter at 0.
  const int row = window.form->PreviewSlot().Player()->GetPlayingRow();
  QThread::msleep(150);
  window.form->PreviewTimerTick();
  EXPECT_EQ(window.form->PreviewSlot().Player()->GetPlayingRow(), row);
  for (int level : window.form->PreviewSlot().Levels()) EXPECT_EQ(level, 0);
  // F6 again resumes the same song, and the tooltip goes back to Pause.
  window.form->FormKeyDown(Qt::Key_F6, {});
  EXPECT_EQ(Validation(window), "► playing @ 22kHz");
  EXPECT_EQ(window.form->Button("btnPause")->toolTip(), "Pause preview (F6)");
  EXPECT_TRUE(window.form->PreviewSlot().HasPlayer());
  // F8 stops: the slot is emptied and the state reads stopped.
  window.form->FormKeyDown(Qt::Key_F8, {});
  EXPECT_FALSE(window.form->PreviewSlot().HasPlayer());
  EXPECT_EQ(Validation(window), "■ stopped");
}

TEST(MusicEditorPlayback, TheEndOfASongEmptiesTheSlotAtTheNextTick) {
  MusicWindow window;
  // Two rows, no loop and a 1 ms tempo make the song end almost at once.
  TMusicEditorTabData& tab = SongOfRows(window, 2, false);
  tab.Tab.Model.SetTempoMs(1);
  window.form->SyncTab(tab);
  window.form->btnPlayClick();
  ASSERT_TRUE(window.form->PreviewSlot().HasPlayer());
  // The slot is emptied only by a timer tick, so each poll calls the tick handler until the player
  // is gone.
  ASSERT_TRUE(WaitFor([&] {
    window.form->PreviewTimerTick();
    return !window.form->PreviewSlot().HasPlayer();
  }));
  EXPECT_EQ(Validation(window), "■ stopped");
  // Once stopped, the display timer runs at 200 ms and the meters have dropped to 0.
  EXPECT_EQ(window.form->PreviewTimer().interval(), 200);
  for (int level : window.form->PreviewSlot().Levels()) EXPECT_EQ(level, 0);
}

TEST(MusicEditorPlayback, MetersFallBy24AStepWhileTheVoiceIsSilent) {
  MusicWindow window;
  TMusicEditorTabData& tab = SongOfRows(window, 4);
  // Every row is emptied, so no voice sounds and the meters only fall.
  for (auto& row : tab.Tab.Model.Rows) row = EmptyTrackerRow();
  window.form->SyncTab(tab);
  window.form->btnPlayClick();
  ASSERT_TRUE(window.form->PreviewSlot().HasPlayer());
  // Set by hand: each tick takes 24 off, 200 to 176 to 152.
  window.form->PreviewSlot().Levels()[0] = 200;
  window.form->PreviewTimerTick();
  EXPECT_EQ(window.form->PreviewSlot().Levels()[0], 176);
  window.form->PreviewTimerTick();
  EXPECT_EQ(window.form->PreviewSlot().Levels()[0], 152);
  // 20 minus 24 stops at 0 rather than going below it.
  window.form->PreviewSlot().Levels()[1] = 20;
  window.form->PreviewTimerTick();
  EXPECT_EQ(window.form->PreviewSlot().Levels()[1], 0);
}

TEST(MusicEditorPlayback, MuteAndSoloReachAPlayingSongAtOnce) {
  MusicWindow window;
  TMusicEditorTabData& tab = SongOfRows(window, 2);
  // A held note on tone 0 and tone 1 in every row.
  for (int row = 2; row < 4; row++) {
    // Columns 1 and 2 are tone 0's note and instrument and columns 5 and 6 are tone 1's; grid rows
    // 2 and 3 are the song's two rows.
    tab.Tab.Model.TrackerCell(1, row) = "C-4";
    tab.Tab.Model.TrackerCell(2, row) = "0";
    tab.Tab.Model.TrackerCell(5, row) = "E-4";
    tab.Tab.Model.TrackerCell(6, row) = "0";
  }
  window.form->SyncTab(tab);
  window.form->btnPlayClick();
  TZmuPlayer* player = window.form->PreviewSlot().Player();
  ASSERT_NE(player, nullptr);
  // Both voices must sound before the mute is tried, or a silent voice would prove nothing.
  ASSERT_TRUE(WaitFor([&] { return player->GetVoiceLevel(0) > 0 && player->GetVoiceLevel(1) > 0; }));
  // Alt+1 toggles the mute of tone 0 on the tab.
  window.form->FormKeyDown(Qt::Key_1, Qt::AltModifier);
  EXPECT_TRUE(tab.Tab.Muted[0]);
  // The same player falls silent on voice 0 without a restart, while voice 1 keeps sounding.
  EXPECT_TRUE(WaitFor([&] { return player->GetVoiceLevel(0) == 0; }));
  EXPECT_GT(player->GetVoiceLevel(1), 0);
  // The mute is undone first, so the solo below is checked on its own.
  window.form->ToggleMute(tab, 0);
  // Alt+Shift+1 solos tone 0: tone 1 goes quiet while tone 0 keeps sounding.
  window.form->FormKeyDown(Qt::Key_1, Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_TRUE(tab.Tab.Soloed[0]);
  EXPECT_TRUE(WaitFor([&] { return player->GetVoiceLevel(1) == 0 && player->GetVoiceLevel(0) > 0; }));
}

TEST(MusicEditorPlayback, ANoteStruckDuringASongIsRecordedButNotSounded) {
  MusicWindow window;
  TMusicEditorTabData& tab = SongOfRows(window, 6);
  window.form->btnPlayClick();
  TZmuPlayer* player = window.form->PreviewSlot().Player();
  ASSERT_NE(player, nullptr);
  // Turns on step recording, so struck notes are written into the grid.
  window.form->KeyboardWriteButtonClick();
  EXPECT_EQ(window.form->StatusText(), "Keyboard step recording on");
  window.select(1, 4, 1, 4);
  // Note 62 goes in as "D-4" with instrument 0 at the cursor's grid row 4, and the cursor steps
  // down to row 5.
  window.form->PlayOrRecordNote(tab, 62);
  EXPECT_EQ(tab.Tab.Model.TrackerCell(1, 4), "D-4");
  EXPECT_EQ(tab.Tab.Model.TrackerCell(2, 4), "0");
  EXPECT_EQ(tab.Tab.CursorRow, 5);
  // The song's player is untouched and no instrument preview started, so the note was written but
  // not played.
  EXPECT_EQ(window.form->PreviewSlot().Player(), player);
  EXPECT_FALSE(window.form->PreviewSlot().InstrumentPreviewMode());

  // Once stopped, a struck note starts an instrument preview.
  window.form->btnStopClick();
  // With the song stopped, the same kind of strike starts a preview of instrument 0, Pulse.
  window.form->PlayOrRecordNote(tab, 64);
  EXPECT_TRUE(window.form->PreviewSlot().InstrumentPreviewMode());
  EXPECT_EQ(Validation(window), "playing instrument 0 Pulse @ 22kHz");
}

TEST(MusicEditorPlayback, NoteKeysHoldTheirNoteUntilReleasedAndFocusLossLetsGo) {
  MusicWindow window;
  TMusicEditorTabData& tab = SongOfRows(window, 4);
  // The Z key holds note 48; a true answer means the grid key was handled.
  EXPECT_TRUE(window.form->TrackerGridKeyDown(tab, Qt::Key_Z, {}, false));
  EXPECT_TRUE(tab.Keyboard->State().KeyStates[48]);
  // Striking the note put a player in the slot.
  TZmuPlayer* player = window.form->PreviewSlot().Player();
  ASSERT_NE(player, nullptr);
  // Auto-repeat and a second press while held do not strike again.
  EXPECT_TRUE(window.form->TrackerGridKeyDown(tab, Qt::Key_Z, {}, true));
  EXPECT_TRUE(window.form->TrackerGridKeyDown(tab, Qt::Key_Z, {}, false));
  EXPECT_EQ(window.form->PreviewSlot().Player(), player);
  // Releasing Z lets go of note 48 and returns true; a second release finds nothing held and
  // returns false.
  EXPECT_TRUE(window.form->FormKeyUp(Qt::Key_Z));
  EXPECT_FALSE(tab.Keyboard->State().KeyStates[48]);
  EXPECT_FALSE(window.form->FormKeyUp(Qt::Key_Z));

  EXPECT_TRUE(window.form->TrackerGridKeyDown(tab, Qt::Key_Q, {}, false));
  EXPECT_TRUE(tab.Keyboard->State().KeyStates[60]);
  // Lets go of every held note at once, as a loss of focus does; Q's note 60 is no longer lit.
  window.form->ReleaseHeldKeys();
  EXPECT_FALSE(tab.Keyboard->State().KeyStates[60]);
  // Struck anew: lit again.
  EXPECT_TRUE(window.form->TrackerGridKeyDown(tab, Qt::Key_Q, {}, false));
  // Striking Q again after the release lights note 60 once more.
  EXPECT_TRUE(tab.Keyboard->State().KeyStates[60]);
}

TEST(MusicEditorPlayback, KeysTypedIntoTheGridReachTheWindowFirst) {
  MusicWindow window;
  TMusicEditorTabData& tab = SongOfRows(window, 6);
  TTrackerGridView& grid = *tab.TrackerGrid;
  // Keys go to the focused grid; F5 and F8 reach the window first and start and stop playback.
  grid.setFocus();
  window.select(1, 3, 1, 3);
  QTest::keyClick(&grid, Qt::Key_F5);
  EXPECT_TRUE(window.form->PreviewSlot().HasPlayer());
  QTest::keyClick(&grid, Qt::Key_F8);
  EXPECT_FALSE(window.form->PreviewSlot().HasPlayer());
  // Backspace writes "---" and moves down; the 1 key writes "OFF".
  QTest::keyClick(&grid, Qt::Key_Backspace);
  // Backspace writes "---" into grid row 3 and the cursor moves down to row 4, where the 1 key
  // writes "OFF".
  EXPECT_EQ(tab.Tab.Model.TrackerCell(1, 3), "---");
  EXPECT_EQ(tab.Tab.CursorRow, 4);
  QTest::keyClick(&grid, Qt::Key_1);
  EXPECT_EQ(tab.Tab.Model.TrackerCell(1, 4), "OFF");
  QTest::keyClick(&grid, Qt::Key_Z, Qt::ControlModifier);
  // Ctrl+Z undoes the "OFF", leaving "---".
  EXPECT_EQ(tab.Tab.Model.TrackerCell(1, 4), "---");
  // A note key previews the keyboard instrument.
  QTest::keyClick(&grid, Qt::Key_X);
  // X is a note key here, so it starts an instrument preview.
  EXPECT_TRUE(window.form->PreviewSlot().InstrumentPreviewMode());
  // IsWindowKey tells which keys the window takes from the grid: F5 yes, A no.
  EXPECT_TRUE(TFormMusicEditor::IsWindowKey(Qt::Key_F5, {}));
  EXPECT_FALSE(TFormMusicEditor::IsWindowKey(Qt::Key_A, {}));
  window.form->btnStopClick();
}

TEST(MusicEditorPlayback, TheProfileRateIsUsedForPreviews) {
  // The window's rate callback gives 44100, which reaches the output device and shows as 44kHz.
  MusicWindow window(44100);
  TMusicEditorTabData& tab = SongOfRows(window, 4);
  window.form->PreviewInstrument(&tab, 3, -1, false);
  EXPECT_EQ(Validation(window), "playing instrument 3 Snare @ 44kHz");
  EXPECT_EQ(window.output->DeviceRate(), 44100);
  // Only instruments 0..3 exist in the default song, so 9 is reported as not found and -1 as no
  // selection.
  window.form->PreviewInstrument(&tab, 9, -1, false);
  EXPECT_EQ(Validation(window), "audio: instrument 9 not found");
  window.form->PreviewInstrument(&tab, -1, -1, false);
  EXPECT_EQ(Validation(window), "audio: select an instrument");
  window.form->btnStopClick();
  window.rate = 22050;
}

TEST(MusicEditorPlayback, ClosingThePlayingTabStopsIt) {
  MusicWindow window;
  TMusicEditorTabData& tab = SongOfRows(window, 4);
  window.form->btnPlayClick();
  ASSERT_TRUE(window.form->PreviewSlot().HasPlayer());
  // Closing the playing tab empties the slot and leaves it with no playing tab.
  window.form->CloseDocument(tab.NodeId);
  EXPECT_FALSE(window.form->PreviewSlot().HasPlayer());
  EXPECT_EQ(window.form->PreviewSlot().PlayingTab(), nullptr);
}

TEST(MusicEditorPlayback, CopyMsPutsTheCursorRowsStartOnTheClipboard) {
  MusicWindow window;
  SongOfRows(window, 6);
  // Grid row 4 is song row 2, shown as "row 002"; the clipboard receives only the number of
  // milliseconds at which that row starts.
  window.select(1, 4, 1, 4);
  window.form->CopyMsClick();
  EXPECT_EQ(QApplication::clipboard()->text(), "1152");
  EXPECT_EQ(window.form->StatusText(), "Copied 1152 ms (row 002) to clipboard for Sound.seekMusic");
}

}  // namespace
