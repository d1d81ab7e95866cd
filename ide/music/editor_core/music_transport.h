// The music editor's transport without widgets: the window's one preview
// player (TPreviewSlot) and every rule of what it plays. Play and the loop of
// a selection start a tab's song (refused while the tab has cell errors or
// the device does not open), PauseOrResume pauses and resumes the output,
// Stop and the end of a song empty the slot; notes of the instruments panel,
// of the keyboards and of the instrument dialog, and a MIDI file on trial,
// play through the same slot. Mute and solo reach a playing song at once.
//
// The display timer (PreviewTimer: 200 ms idle, 33 ms while a player plays;
// running from the start and whenever a player is installed, stopped when the
// slot is emptied) belongs to the transport; its handler Tick follows the
// playing row, moves the meters, lights the playing tab's keys and ends a
// song or note that has ended. Tick may be called directly.
//
// The window shows what the transport says through TMusicTransportView. Tabs
// are named by their widget-free state (TTrackerTab): a tab that closes while
// it plays is stopped first (StopPreviewPlayer).
//
// Errors are texts shown through the view, never exceptions; PlayTrial's
// song is built by the caller. GUI thread only: the player renders on the
// output's audio thread and is reached only through its requests and reads
// (zmu_player.h).
#pragma once

#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "ide/music/core/song_reader.h"
#include "ide/music/core/tracker/tracker_tab.h"
#include "ide/music/editor_core/preview_slot.h"

class TMusicPreview;

// What the window shows of the transport.
class TMusicTransportView {
 public:
  virtual ~TMusicTransportView() = default;
  // The validation text in one of the colours of playback_texts.h.
  virtual void SetValidationText(const QString& text, unsigned color) = 0;
  // The pause button: its pause look (true) or its resume look.
  virtual void UpdatePauseButton(bool showPause) = 0;
  // Play rebuilt the tab's cell errors: its grid and validation text follow.
  virtual void CellErrorsChanged(TTrackerTab& tab) = 0;
  // The tab's playback: the notes its keyboard lights and the song row its
  // grid follows (-1: none). A tab that stopped playing gets no notes and -1.
  virtual void ShowPlayback(TTrackerTab& tab, const std::vector<int>& notes, int playRow) = 0;
  // The meters moved or the slot changed: the status bar repaints.
  virtual void MetersChanged() = 0;
};

class TMusicTransport {
 public:
  // The sample rate of the project's active device profile (22050 or 44100).
  using SampleRateSource = std::function<int()>;

  static constexpr int kIdleInterval = 200;
  static constexpr int kPlayingInterval = 33;

  // The display timer starts at once (idle); `sampleRate` may be empty (22050).
  TMusicTransport(TMusicPreview& output, SampleRateSource sampleRate, TMusicTransportView& view);
  // Stops the timer and the output and forgets the player; the view is not told.
  ~TMusicTransport();
  TMusicTransport(const TMusicTransport&) = delete;
  TMusicTransport& operator=(const TMusicTransport&) = delete;

  TPreviewSlot& Slot() { return slot_; }
  const TPreviewSlot& Slot() const { return slot_; }
  QTimer& PreviewTimer() { return timer_; }

  // Sets the project's rate as the preview rate and opens the output; false
  // with the output's LastError.
  bool EnsurePreviewDevice();

  // The tab's song from its start row (row 0 when the start row is not inside
  // the song), after ValidateAll: "► playing @ 22kHz". Refused with a count
  // of cell errors or the device's error, a playing song left alone.
  void Play(TTrackerTab& tab);
  // The selected song rows in a loop ("► loop 4–7"); Play for one row.
  void PlayLoopSelection(TTrackerTab& tab);
  // Pauses or resumes the output while a player exists; nothing otherwise.
  void PauseOrResume();
  // Stops whatever plays: "■ stopped" (also when nothing played).
  void Stop();
  // Empties the slot: the timer stops, the playing tab shows no playback.
  void StopPreviewPlayer();
  // The display timer's work.
  void Tick();

  // The tab's mute and solo flags to the player when the tab is playing.
  void ApplyMuteSolo(const TTrackerTab& tab);
  // Flip a channel's flag (0..4; false and nothing outside) and apply.
  bool ToggleMute(TTrackerTab& tab, int channel);
  bool ToggleSolo(TTrackerTab& tab, int channel);

  // A song (not a note) plays or is paused: struck notes do not sound.
  bool SongHoldsOutput() const;
  // One note (-1: its default) of the tab's instrument `id`: "playing
  // instrument 3 Snare @ 22kHz". Bound to the tab, the tab's keys show it.
  void PreviewInstrument(TTrackerTab* tab, int32_t id, int note, bool bindToTab);
  // A note struck on a keyboard with the keyboard instrument (none: "audio:
  // no instrument"); nothing while a song holds the output. Bound to the tab
  // while it step-records.
  void StrikeNote(TTrackerTab& tab, std::optional<int32_t> instrument, int note);
  // The instrument dialog's note with the record it edits, at the tab's
  // tempo and volume: the running note player takes the new instrument and
  // note, else a new one is installed.
  void DialogPreviewNote(const TTrackerTab& tab, const TSongInstrumentSpec& record, int note);
  // The dialog's stop: a note is released, a song asked to end when silent.
  void DialogStopPreview();
  // The dialog returned: its player goes.
  void DialogClosed();
  // A song of no tab from row 0, not a note (the MIDI import's trial).
  void PlayTrial(TSongDef song);

 private:
  // Installs a player (emptying the slot first) and starts the timer.
  TZmuPlayer& install(TSongDef song, bool instrumentPreview, TTrackerTab* playingTab, int playRow,
                      const std::function<void(TZmuPlayer&)>& prepare = {});
  void startSong(TTrackerTab& tab, int first, int last, bool loop);
  bool toggleFlag(TTrackerTab& tab, std::array<bool, kTrackerChannels> TTrackerTab::*flags, int channel);
  // "audio: " (with `prefix` before) and the device's error.
  void showDeviceError(const QString& prefix);

  TMusicPreview& output_;
  SampleRateSource sampleRate_;
  TMusicTransportView& view_;
  TPreviewSlot slot_;
  QTimer timer_;
};
