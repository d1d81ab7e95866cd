// The music editor's transport without a window, on SDL's disk audio driver
// with the display timer's handler called directly: where Play starts, the
// refusals, the loop of a selection, pause, stop and the end of a song, the
// meters, mute and solo, struck notes, instrument and dialog notes, the MIDI
// trial, and what the window is told to show.
#include "ide/music/editor_core/music_transport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ide/music/core/tracker/playback_texts.h"
#include "ide/music/core/tracker/tab_files.h"
#include "ide/music/preview/music_preview.h"
#include "ide/music/synth/song_def.h"
#include "support/wait_until.h"

namespace {

// Environment variables set for a scope and put back after it.
class ScopedEnvironment {
 public:
  // Each call saves the earlier value, or its absence, before overwriting it. Setting one name
  // twice therefore saves both earlier values.
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
    setenv(name, value.c_str(), 1);
  }
  // Restores in reverse order, so a name set twice ends at its value from before the first `Set`,
  // and a name that was absent is unset again.
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) setenv(it->first, it->second->c_str(), 1);
      else unsetenv(it->first);
    }
  }

 private:
  // Only the name pointers are kept; the calls here pass string literals, which outlive the
  // object.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// One `ShowPlayback` call. Defaulted equality lets a test compare a whole record; `{tab, {}, -1}`
// is the form a stopped tab is shown in.
struct Shown {
  TTrackerTab* tab;
  std::vector<int> notes;
  int playRow;
  bool operator==(const Shown&) const = default;
};

// Records every call the transport makes on its view, so the tests can check what a window would
// have been told without one.
class RecordingView : public TMusicTransportView {
 public:
  void SetValidationText(const QString& text, unsigned color) override {
    validation = text.toStdString();
    validationColor = color;
    // A count of calls, so a test can prove that an action said nothing at all.
    validations++;
  }
  void UpdatePauseButton(bool showPause) override { pauseLook = showPause; }
  void CellErrorsChanged(TTrackerTab& tab) override { checked.push_back(&tab); }
  void ShowPlayback(TTrackerTab& tab, const std::vector<int>& notes, int playRow) override {
    shown.push_back({&tab, notes, playRow});
  }
  void MetersChanged() override { meterRepaints++; }

  std::string validation;
  unsigned validationColor = 0;
  int validations = 0;
  // Optional, so a test can reset it and tell "never told" apart from "told false".
  std::optional<bool> pauseLook;
  std::vector<TTrackerTab*> checked;
  std::vector<Shown> shown;
  int meterRepaints = 0;
};

// A starter song cut or padded to `rows` rows without commands.
void SongOfRows(TTrackerTab& tab, int rows, bool loop = true) {
  // Resizing keeps the starter rows and pads with empty ones. The kept rows still hold starter
  // commands, so the command cell is cleared on every row.
  tab.Model.Rows.resize(static_cast<size_t>(rows), EmptyTrackerRow());
  for (auto& row : tab.Model.Rows) row[kTrackerCommandColumn - 1].clear();
  tab.Model.SetLoop(loop);
}

// Two rows holding C-4 on tone 0, E-4 on tone 1 and a noise note.
void HeldNotes(TTrackerTab& tab) {
  SongOfRows(tab, 2);
  // `TrackerCell` takes grid rows, which begin after the header rows. The loop therefore covers
  // the first two song rows.
  for (int row = kTrackerHeaderRows; row < kTrackerHeaderRows + 2; row++) {
    tab.Model.TrackerCell(TrackerColumn(0, tkNote), row) = "C-4";
    tab.Model.TrackerCell(TrackerColumn(0, tkInst), row) = "0";
    tab.Model.TrackerCell(TrackerColumn(1, tkNote), row) = "E-4";
    tab.Model.TrackerCell(TrackerColumn(1, tkInst), row) = "0";
    // Channel 4 is the noise channel, played with instrument 3. The tick test uses it to show a
    // sounding voice that is not a key.
    tab.Model.TrackerCell(TrackerColumn(4, tkNote), row) = "N08";
    tab.Model.TrackerCell(TrackerColumn(4, tkInst), row) = "3";
  }
}

// Instrument record for the dialog notes: the default spec with wave 2 and the given volume.
TSongInstrumentSpec ToneRecord(int volume) {
  TSongInstrumentSpec record = InitInstrumentSpec();
  record.Wave = 2;
  record.Volume = volume;
  return record;
}

class TransportTest : public ::testing::Test {
 protected:
  // Members, the transport included, are built before this body runs. The SDL variables therefore
  // reach only devices opened later, such as the one opened by the first Play.
  TransportTest() {
    environment.Set("SDL_AUDIODRIVER", "disk");
    environment.Set("SDL_DISKAUDIOFILE", folder.filePath(QStringLiteral("audio.raw")).toStdString());
    environment.Set("SDL_DISKAUDIODELAY", "2");
    for (TTrackerTab* state : {&tab, &other}) {
      FillDefaultSong(*state);
      FinishTabLoad(*state, false);
    }
  }
  // Puts the global preview rate back, since the instrument preview test opens the device at
  // 44100.
  ~TransportTest() override { SetPreviewSampleRate(kPreviewDefaultRate); }

  TPreviewSlot& slot() { return transport->Slot(); }

  QTemporaryDir folder;
  ScopedEnvironment environment;
  TTrackerTab tab;
  TTrackerTab other;
  // Read through the transport's rate lambda at each use, so a test can change it between
  // previews.
  int rate = 22050;
  RecordingView view;
  TMusicPreview output;
  // Declared last, so it is destroyed first, before the view, output and environment it uses.
  std::unique_ptr<TMusicTransport> transport =
      std::make_unique<TMusicTransport>(output, [this] { return rate; }, view);
};

// The timer ticks every 200 ms when idle and every 33 ms while playing. With 3 rows, start row 2
// is used as given, and "22kHz" comes from the 22050 rate.
TEST_F(TransportTest, PlayStartsAtTheStartRowOnlyInsideTheSong) {
  EXPECT_TRUE(transport->PreviewTimer().isActive());
  EXPECT_EQ(transport->PreviewTimer().interval(), 200);
  SongOfRows(tab, 3);
  tab.StartRow = 2;
  transport->Play(tab);
  ASSERT_TRUE(slot().HasPlayer()) << view.validation;
  EXPECT_EQ(slot().PlayRow(), 2);
  EXPECT_EQ(slot().PlayingTab(), &tab);
  EXPECT_FALSE(slot().InstrumentPreviewMode());
  EXPECT_EQ(view.validation, "► playing @ 22kHz");
  EXPECT_EQ(view.validationColor, kSuccessColor);
  EXPECT_EQ(view.checked, std::vector<TTrackerTab*>{&tab});
  EXPECT_EQ(view.pauseLook, true);
  EXPECT_TRUE(transport->PreviewTimer().isActive());
  EXPECT_EQ(transport->PreviewTimer().interval(), 33);

  // Start row 5 lies outside the 3-row song, so playback begins at row 0 instead.
  tab.StartRow = 5;
  transport->Play(tab);
  EXPECT_EQ(slot().PlayRow(), 0);
  transport->Stop();
  EXPECT_FALSE(slot().HasPlayer());
  EXPECT_EQ(slot().PlayRow(), -1);
  EXPECT_EQ(slot().PlayingTab(), nullptr);
  EXPECT_EQ(view.validation, "■ stopped");
  EXPECT_EQ(view.validationColor, kStoppedColor);
  EXPECT_FALSE(transport->PreviewTimer().isActive());
  ASSERT_FALSE(view.shown.empty());
  // Stopping shows the tab with no notes and play row -1.
  EXPECT_EQ(view.shown.back(), (Shown{&tab, {}, -1}));

  // Stop with nothing playing says so again and changes nothing else.
  transport->Stop();
  EXPECT_EQ(view.validation, "■ stopped");
  EXPECT_FALSE(slot().HasPlayer());
}

// Play checks every cell before it starts. A bad cell refuses both Play and loop play, and the
// song already playing keeps its player.
TEST_F(TransportTest, CellErrorsRefusePlayAndLeaveThePlayingSongAlone) {
  SongOfRows(tab, 3);
  transport->Play(tab);
  TZmuPlayer* player = slot().Player();
  ASSERT_NE(player, nullptr);
  // Not yet listed in CellErrors: Play checks every cell first.
  tab.Model.TrackerCell(2, 3) = "999";
  transport->Play(tab);
  EXPECT_EQ(view.validation, "● 1 cell error(s) — fix to play");
  EXPECT_EQ(view.validationColor, kFailureColor);
  EXPECT_EQ(tab.CellErrors.size(), 1u);
  // The same player pointer shows that the refusal neither replaced nor stopped it.
  EXPECT_EQ(slot().Player(), player);
  tab.Selection = {1, 2, 21, 4};
  transport->PlayLoopSelection(tab);
  EXPECT_EQ(view.validation, "● 1 cell error(s) — fix to play");
  EXPECT_EQ(slot().Player(), player);
}

// Grid rows 6 to 9 are reported as song rows 4–7, and the player starts at 4. The backwards
// corners are put in order first.
TEST_F(TransportTest, LoopSelectionLoopsTheSelectedSongRows) {
  SongOfRows(tab, 10);
  tab.Model.SetTempoMs(5);  // rows pass quickly
  tab.Selection = {21, 9, 1, 6};  // grid rows 9..6, given backwards
  transport->PlayLoopSelection(tab);
  ASSERT_TRUE(slot().HasPlayer());
  EXPECT_EQ(view.validation, "► loop 4–7");
  EXPECT_EQ(slot().PlayRow(), 4);
  EXPECT_EQ(slot().PlayingTab(), &tab);
  // Once the loop sounds, the rows played stay within 4..7 while the song moves on.
  std::set<int> rows;
  // Rows are collected only from the first row inside 4..7. Rows heard before the loop begins are
  // skipped, and every row after that must stay in range.
  ASSERT_TRUE(WaitUntil([&] {
    transport->Tick();
    const int row = slot().PlayRow();
    if ((row >= 4 && row <= 7) || !rows.empty()) rows.insert(row);
    return rows.size() >= 2;
  }));
  EXPECT_GE(*rows.begin(), 4);
  EXPECT_LE(*rows.rbegin(), 7);

  // One selected row plays the whole song from the start row.
  tab.Selection = {1, 6, 1, 6};
  tab.StartRow = 3;
  transport->PlayLoopSelection(tab);
  EXPECT_EQ(view.validation, "► playing @ 22kHz");
  EXPECT_EQ(slot().PlayRow(), 3);
}

TEST_F(TransportTest, PauseHoldsTheRowAndSilencesTheMeters) {
  // With nothing playing, pause is a no-op: no status is set and the output is not paused.
  transport->PauseOrResume();
  EXPECT_EQ(view.validations, 0);
  EXPECT_FALSE(output.IsPaused());

  SongOfRows(tab, 12);
  transport->Play(tab);
  // Waits until the song has moved past row 0, so the paused row can be compared later.
  ASSERT_TRUE(WaitUntil([&] {
    transport->Tick();
    return slot().PlayRow() >= 1;
  }));
  transport->PauseOrResume();
  EXPECT_TRUE(output.IsPaused());
  EXPECT_EQ(view.validation, "▌▌ paused @ 22kHz");
  EXPECT_EQ(view.validationColor, kPausedColor);
  EXPECT_EQ(view.pauseLook, false);
  const int row = slot().Player()->GetPlayingRow();
  // A running song's meters would fall from 200 to 176 on a tick. Paused, the tick clears them to
  // 0, while the row stays where it was.
  slot().Levels().fill(200);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  transport->Tick();
  EXPECT_EQ(slot().Player()->GetPlayingRow(), row);
  for (int level : slot().Levels()) EXPECT_EQ(level, 0);
  // Paused still counts as playing for the timer and for struck notes.
  EXPECT_EQ(transport->PreviewTimer().interval(), 33);
  EXPECT_TRUE(transport->SongHoldsOutput());

  transport->PauseOrResume();
  EXPECT_FALSE(output.IsPaused());
  EXPECT_EQ(view.validation, "► playing @ 22kHz");
  EXPECT_EQ(view.pauseLook, true);
  EXPECT_TRUE(slot().HasPlayer());
}

// A two-row song without loop at 1 ms a row soon ends. The tick that sees the end empties the
// slot.
TEST_F(TransportTest, TheEndOfASongEmptiesTheSlotAtTheNextTick) {
  SongOfRows(tab, 2, false);
  tab.Model.SetTempoMs(1);
  transport->Play(tab);
  ASSERT_TRUE(slot().HasPlayer());
  // Reset, so the check below proves that the stop itself told the view.
  view.pauseLook.reset();
  ASSERT_TRUE(WaitUntil([&] {
    transport->Tick();
    return !slot().HasPlayer();
  }));
  EXPECT_EQ(view.validation, "■ stopped");
  EXPECT_EQ(view.validationColor, kStoppedColor);
  EXPECT_EQ(view.pauseLook, true);
  EXPECT_EQ(view.shown.back(), (Shown{&tab, {}, -1}));
  EXPECT_EQ(transport->PreviewTimer().interval(), 200);
  EXPECT_FALSE(transport->PreviewTimer().isActive());
  for (int level : slot().Levels()) EXPECT_EQ(level, 0);

  // An idle tick only repaints the status bar.
  const int validations = view.validations;
  const int repaints = view.meterRepaints;
  transport->Tick();
  EXPECT_EQ(view.validations, validations);
  EXPECT_EQ(view.meterRepaints, repaints + 1);
  EXPECT_EQ(transport->PreviewTimer().interval(), 200);
}

// All rows are empty, so no voice raises a meter. Each tick lowers a meter by 24, down to 0: 200
// goes to 176, 152, 128; 20 to 0; 25 to 1, then 0.
TEST_F(TransportTest, MetersOfSilentVoicesFallBy24ATick) {
  SongOfRows(tab, 4);
  for (auto& row : tab.Model.Rows) row = EmptyTrackerRow();
  transport->Play(tab);
  ASSERT_TRUE(slot().HasPlayer());
  struct Case {
    size_t channel;
    int start;
    std::vector<int> shown;
  };
  const std::vector<Case> cases = {
      {0, 200, {176, 152, 128}},
      {1, 20, {0, 0}},
      {4, 25, {1, 0}},
  };
  for (const Case& c : cases) {
    slot().Levels()[c.channel] = c.start;
    for (size_t tick = 0; tick < c.shown.size(); tick++) {
      transport->Tick();
      EXPECT_EQ(slot().Levels()[c.channel], c.shown[tick]) << "channel " << c.channel << " tick " << tick;
    }
  }
}

TEST_F(TransportTest, TicksLightTheToneNotesOfThePlayingTab) {
  HeldNotes(tab);
  transport->Play(tab);
  TZmuPlayer* player = slot().Player();
  ASSERT_NE(player, nullptr);
  // The noise channel sounds too but is not a key.
  ASSERT_TRUE(WaitUntil([&] {
    transport->Tick();
    // Waits for both tone notes and for the noise voice to sound. The two-note result then shows
    // that noise is left out although it plays.
    return !view.shown.empty() && view.shown.back().notes.size() >= 2 && player->GetVoiceLevel(4) > 0;
  }));
  EXPECT_EQ(view.shown.back().tab, &tab);
  // C-4 and E-4 are shown as MIDI note numbers 60 and 64.
  EXPECT_EQ(view.shown.back().notes, (std::vector<int>{60, 64}));
  EXPECT_EQ(view.shown.back().playRow, slot().PlayRow());
}

TEST_F(TransportTest, MuteAndSoloReachOnlyThePlayingTab) {
  HeldNotes(tab);
  transport->Play(tab);
  TZmuPlayer* player = slot().Player();
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return player->GetVoiceLevel(0) > 0 && player->GetVoiceLevel(1) > 0; }));

  // Channels 5 and -1 are refused with false, and no flag changes.
  EXPECT_FALSE(transport->ToggleMute(tab, 5));
  EXPECT_FALSE(transport->ToggleSolo(tab, -1));
  EXPECT_EQ(tab.Muted, (std::array<bool, kTrackerChannels>{}));
  EXPECT_EQ(tab.Soloed, (std::array<bool, kTrackerChannels>{}));

  // Another tab's flag is its own; the playing tab's reaches the player.
  EXPECT_TRUE(transport->ToggleMute(other, 1));
  EXPECT_TRUE(other.Muted[1]);
  EXPECT_TRUE(transport->ToggleMute(tab, 0));
  EXPECT_TRUE(tab.Muted[0]);
  // Muting channel 0 of the playing tab silences voice 0, while voice 1 keeps sounding.
  EXPECT_TRUE(WaitUntil([&] { return player->GetVoiceLevel(0) == 0; }));
  EXPECT_GT(player->GetVoiceLevel(1), 0);

  // Unmutes channel 0, then soloes it, so voice 1 falls silent while voice 0 sounds.
  transport->ToggleMute(tab, 0);
  EXPECT_TRUE(transport->ToggleSolo(tab, 0));
  EXPECT_TRUE(WaitUntil([&] { return player->GetVoiceLevel(1) == 0 && player->GetVoiceLevel(0) > 0; }));

  // Flags set before Play are applied when it starts.
  transport->ToggleSolo(tab, 0);
  tab.Muted[1] = true;
  transport->Play(tab);
  player = slot().Player();
  ASSERT_TRUE(WaitUntil([&] { return player->GetVoiceLevel(0) > 0; }));
  EXPECT_EQ(player->GetVoiceLevel(1), 0);
}

// While a song holds the output, playing or paused, struck notes are dropped silently. Only the
// pause changes the status.
TEST_F(TransportTest, StruckNotesSoundOnlyWhenNoSongHoldsTheOutput) {
  SongOfRows(tab, 6);
  transport->Play(tab);
  ASSERT_TRUE(slot().HasPlayer());
  const int validations = view.validations;
  transport->StrikeNote(tab, 0, 60);
  transport->PauseOrResume();
  transport->StrikeNote(tab, std::nullopt, 60);
  transport->StrikeNote(tab, 0, 60);
  EXPECT_FALSE(slot().InstrumentPreviewMode());
  EXPECT_EQ(slot().PlayingTab(), &tab);
  EXPECT_EQ(view.validations, validations + 1);  // the pause only

  transport->Stop();
  // Nothing is playing now, and striking without an instrument reports the missing instrument.
  transport->StrikeNote(tab, std::nullopt, 60);
  EXPECT_EQ(view.validation, "audio: no instrument");
  EXPECT_EQ(view.validationColor, kFailureColor);
  EXPECT_FALSE(slot().HasPlayer());

  // With an instrument, the strike starts an instrument preview bound to no tab, at row -1, which
  // does not hold the output.
  transport->StrikeNote(tab, 0, 64);
  EXPECT_TRUE(slot().InstrumentPreviewMode());
  EXPECT_EQ(slot().PlayingTab(), nullptr);
  EXPECT_EQ(slot().PlayRow(), -1);
  EXPECT_EQ(view.validation, "playing instrument 0 Pulse @ 22kHz");
  EXPECT_FALSE(transport->SongHoldsOutput());

  // A note over a note: a new player, bound to the tab while it step-records.
  tab.StepRecord = true;
  transport->StrikeNote(tab, 1, 64);
  EXPECT_EQ(slot().PlayingTab(), &tab);
  EXPECT_EQ(slot().PlayRow(), 0);
  EXPECT_EQ(view.validation, "playing instrument 1 Bass @ 22kHz");
}

// The rate comes from the profile lambda: 44100 opens the device at 44100 and shows "44kHz". An
// unknown id and id -1 each get their own failure text and no player.
TEST_F(TransportTest, InstrumentPreviewsAtTheProfilesRate) {
  struct Case {
    int rate;
    int32_t id;
    const char* text;
    bool plays;
  };
  const std::vector<Case> cases = {
      {44100, 3, "playing instrument 3 Snare @ 44kHz", true},
      {22050, 2, "playing instrument 2 Lead @ 22kHz", true},
      {22050, 9, "audio: instrument 9 not found", false},
      {22050, -1, "audio: select an instrument", false},
  };
  for (const Case& c : cases) {
    // Stops first, so each case starts from an empty slot.
    transport->Stop();
    rate = c.rate;
    transport->PreviewInstrument(&tab, c.id, -1, false);
    EXPECT_EQ(view.validation, c.text) << c.id;
    EXPECT_EQ(slot().HasPlayer(), c.plays) << c.id;
    if (c.plays) {
      EXPECT_EQ(output.DeviceRate(), c.rate);
      EXPECT_TRUE(slot().InstrumentPreviewMode());
    }
  }
  // No tab: nothing is said or played.
  transport->Stop();
  const int validations = view.validations;
  transport->PreviewInstrument(nullptr, 0, -1, false);
  EXPECT_EQ(view.validations, validations);
  EXPECT_FALSE(slot().HasPlayer());
}

// Starting a player for another tab tells the view once that the song's tab has stopped. The timer
// stays on for the new player.
TEST_F(TransportTest, AnotherPlayerShowsThePlayingTabStoppedFirst) {
  SongOfRows(tab, 4);
  transport->Play(tab);
  view.shown.clear();
  transport->PreviewInstrument(&other, 0, -1, false);
  ASSERT_EQ(view.shown.size(), 1u);
  EXPECT_EQ(view.shown[0], (Shown{&tab, {}, -1}));
  EXPECT_FALSE(slot().IsPlayingTab(&tab));
  EXPECT_TRUE(transport->PreviewTimer().isActive());
}

TEST_F(TransportTest, TheDialogsNotesKeepOnePlayerUntilTheDialogCloses) {
  // Without a player the dialog's stop empties the slot: the timer stops.
  transport->DialogStopPreview();
  EXPECT_FALSE(transport->PreviewTimer().isActive());

  // The first dialog note creates a preview player bound to no tab, at row -1, and starts the
  // timer.
  transport->DialogPreviewNote(tab, ToneRecord(150), 60);
  TZmuPlayer* player = slot().Player();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->IsPreviewMode());
  EXPECT_TRUE(slot().InstrumentPreviewMode());
  EXPECT_EQ(slot().PlayingTab(), nullptr);
  EXPECT_EQ(slot().PlayRow(), -1);
  EXPECT_TRUE(transport->PreviewTimer().isActive());
  // Further notes and the stop keep the player (emptying would repaint the meters).
  const int repaints = view.meterRepaints;
  transport->DialogPreviewNote(tab, ToneRecord(90), 64);
  transport->DialogStopPreview();
  EXPECT_EQ(slot().Player(), player);
  EXPECT_EQ(view.meterRepaints, repaints);
  // Only closing the dialog empties the slot and stops the timer; a second close finds nothing to
  // do.
  transport->DialogClosed();
  EXPECT_FALSE(slot().HasPlayer());
  EXPECT_FALSE(transport->PreviewTimer().isActive());
  transport->DialogClosed();
  EXPECT_FALSE(slot().HasPlayer());

  // Over a song: the stop asks the song to end, a note replaces it.
  SongOfRows(tab, 6);
  transport->Play(tab);
  const int songRepaints = view.meterRepaints;
  // Over a song, the dialog's stop keeps the song's player and repaints nothing. The next dialog
  // note replaces that player and shows the tab stopped.
  transport->DialogStopPreview();
  EXPECT_EQ(view.meterRepaints, songRepaints);
  ASSERT_TRUE(slot().HasPlayer());
  EXPECT_FALSE(slot().Player()->IsPreviewMode());
  transport->DialogPreviewNote(tab, ToneRecord(150), 60);
  EXPECT_TRUE(slot().Player()->IsPreviewMode());
  EXPECT_EQ(slot().PlayingTab(), nullptr);
  EXPECT_EQ(view.shown.back(), (Shown{&tab, {}, -1}));
}

TEST_F(TransportTest, AMidiTrialPlaysFromRowZeroOnNoTab) {
  // Starts from an empty slot, and resets the pause look so the trial must set it itself.
  transport->StopPreviewPlayer();
  view.pauseLook.reset();
  // The trial plays a song definition built from the model, without a tab, from row 0.
  transport->PlayTrial(BuildSongDef(tab.Model));
  ASSERT_TRUE(slot().HasPlayer());
  EXPECT_EQ(slot().PlayingTab(), nullptr);
  EXPECT_EQ(slot().PlayRow(), 0);
  EXPECT_FALSE(slot().InstrumentPreviewMode());
  EXPECT_TRUE(transport->PreviewTimer().isActive());
  EXPECT_EQ(transport->PreviewTimer().interval(), 33);
  EXPECT_EQ(view.pauseLook, true);
  // A trial holds the output like a song.
  transport->StrikeNote(tab, 0, 60);
  EXPECT_FALSE(slot().InstrumentPreviewMode());
  EXPECT_EQ(slot().PlayRow(), 0);
}

TEST_F(TransportTest, AnAudioDeviceThatDoesNotOpenIsReported) {
  // Destroyed at the end of the test, before the fixture's environment. Its restore puts back the
  // fixture's disk driver.
  ScopedEnvironment noDriver;
  noDriver.Set("SDL_AUDIODRIVER", "zorv-no-such-driver");
  TMusicPreview silent;
  RecordingView failures;
  TMusicTransport failing(silent, {}, failures);
  // No such SDL driver exists, so the device cannot open.
  ASSERT_FALSE(failing.EnsurePreviewDevice());
  struct Case {
    const char* what;
    std::function<void()> start;
    const char* prefix;
  };
  const std::vector<Case> cases = {
      {"play", [&] { failing.Play(tab); }, "● audio: "},
      {"instrument", [&] { failing.PreviewInstrument(&tab, 0, -1, false); }, "audio: "},
      {"dialog", [&] { failing.DialogPreviewNote(tab, ToneRecord(150), 60); }, "audio: "},
  };
  for (const Case& c : cases) {
    failures.validation.clear();
    c.start();
    // `rfind(prefix, 0) == 0` holds only if the text starts with the prefix. The next check needs
    // a reason after it.
    EXPECT_EQ(failures.validation.rfind(c.prefix, 0), 0u) << c.what << ": " << failures.validation;
    EXPECT_GT(failures.validation.size(), std::string(c.prefix).size()) << c.what;
    EXPECT_EQ(failures.validationColor, kFailureColor) << c.what;
    // A start that failed leaves the slot without a player.
    EXPECT_FALSE(failing.Slot().HasPlayer()) << c.what;
  }
}

}  // namespace
