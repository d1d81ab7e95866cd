/*
 * Drives the editor's one preview player through TPreviewSlot: songs, loops, instrument notes,
 * dialog notes and trials all go through install, which replaces any current player and puts the
 * display timer on its fast interval. Tick, run by that timer, reads the player's row and voice
 * levels to move the meters and light the playing tab, and empties the slot once the output no
 * longer plays. StopPreviewPlayer empties the slot, stops the timer and clears the playing tab's
 * display. Mute and solo live in each tab's flags and reach the player only while that tab is the
 * one playing.
 */
#include "ide/music/editor_core/music_transport.h"

#include <string>
#include <utility>

#include "ide/music/core/tracker/instrument_commands.h"
#include "ide/music/core/tracker/playback_texts.h"
#include "ide/music/core/tracker/tracker_cells.h"
#include "ide/music/preview/music_preview.h"
#include "ide/music/synth/instrument_preview_song.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The tone channels' sounding notes (the keyboard shows no noise).
std::vector<int> SoundingNotes(const TZmuPlayer& player) {
  // The last voice is skipped, and a negative note means that voice is not sounding.
  std::vector<int> notes;
  for (int channel = 0; channel < kPlayerVoices - 1; channel++) {
    const int note = player.GetVoiceNote(channel);
    if (note >= 0) notes.push_back(note);
  }
  return notes;
}

}  // namespace

TMusicTransport::TMusicTransport(TMusicPreview& output, SampleRateSource sampleRate, TMusicTransportView& view)
    : output_(output), sampleRate_(std::move(sampleRate)), view_(view), slot_(output) {
  // The timer runs from construction, so Tick repaints the meters even before anything plays.
  timer_.setInterval(kIdleInterval);
  timer_.start();
}

TMusicTransport::~TMusicTransport() {
  timer_.stop();
  output_.Stop();
  slot_.Empty();
}

bool TMusicTransport::EnsurePreviewDevice() {
  // The rate is set before OpenDevice; an empty source falls back to kPreviewDefaultRate.
  SetPreviewSampleRate(sampleRate_ ? sampleRate_() : kPreviewDefaultRate);
  return output_.OpenDevice();
}

void TMusicTransport::showDeviceError(const QString& prefix) {
  view_.SetValidationText(prefix + QStringLiteral("audio: ") + Text(output_.LastError()), kFailureColor);
}

TZmuPlayer& TMusicTransport::install(TSongDef song, bool instrumentPreview, TTrackerTab* playingTab, int playRow,
                                     const std::function<void(TZmuPlayer&)>& prepare) {
  // Emptying through StopPreviewPlayer rather than leaving it to the slot lets the view clear the
  // old tab's playback before the new player goes in.
  if (slot_.HasPlayer()) {
    output_.Stop();
    StopPreviewPlayer();
  }
  TZmuPlayer& player = slot_.Install(std::move(song), instrumentPreview, playingTab, playRow, prepare);
  // StopPreviewPlayer stopped the timer, so it is restarted here at the fast interval.
  timer_.setInterval(kPlayingInterval);
  timer_.start();
  view_.UpdatePauseButton(true);
  return player;
}

void TMusicTransport::startSong(TTrackerTab& tab, int first, int last, bool loop) {
  // Validation and the view's refresh happen even when play is then refused; a refusal leaves any
  // current player running.
  ValidateAll(tab);
  view_.CellErrorsChanged(tab);
  if (!tab.CellErrors.empty()) {
    view_.SetValidationText(Text(PlayRefusedText(static_cast<int>(tab.CellErrors.size()))), kFailureColor);
    return;
  }
  if (!EnsurePreviewDevice()) {
    showDeviceError(QStringLiteral("● "));
    return;
  }
  TSongDef song = BuildSongDef(tab.Model);
  // A plain play takes its start row from the tab and sets last to 0, so the lambda below sets no
  // loop range; a loop of rows 4 to 7 sets the range 4..7 and start row 4, while a play from row 0
  // sets neither.
  if (!loop) {
    first = PlayStartRow(tab.StartRow, static_cast<int>(song.Rows.size()));
    last = 0;
  }
  install(std::move(song), false, &tab, first, [first, last](TZmuPlayer& player) {
    if (last >= first && last > 0) player.SetLoopRange(first, last);
    if (first >= 1) player.SetStartRow(first);
  });
  // Applied after install because ApplyMuteSolo acts only once the slot names this tab as playing.
  ApplyMuteSolo(tab);
  view_.SetValidationText(loop ? Text(LoopText(first, last)) : Text(PlayingText(GetPreviewSampleRate())), kSuccessColor);
}

void TMusicTransport::Play(TTrackerTab& tab) { startSong(tab, 0, 0, false); }

void TMusicTransport::PlayLoopSelection(TTrackerTab& tab) {
  const TLoopRange range = LoopSelectionRange(tab.Selection);
  // A one-row selection plays the whole song from its start row instead of looping that row.
  if (range.Single) {
    Play(tab);
    return;
  }
  startSong(tab, range.First, range.Last, true);
}

void TMusicTransport::PauseOrResume() {
  if (!slot_.HasPlayer()) return;
  // The paused state is read from the output; the slot keeps its player while paused.
  if (output_.IsPaused()) {
    output_.Resume();
    view_.UpdatePauseButton(true);
    view_.SetValidationText(Text(PlayingText(GetPreviewSampleRate())), kSuccessColor);
  } else {
    output_.Pause();
    view_.UpdatePauseButton(false);
    view_.SetValidationText(Text(PausedText(GetPreviewSampleRate())), kPausedColor);
  }
}

void TMusicTransport::Stop() {
  output_.Stop();
  StopPreviewPlayer();
  // Reported as stopped even when nothing was playing.
  view_.SetValidationText(QString::fromUtf8(kStoppedText), kStoppedColor);
  view_.UpdatePauseButton(true);
}

void TMusicTransport::StopPreviewPlayer() {
  // The timer stays stopped until the next install; the tab gets no notes and row -1.
  timer_.stop();
  if (TTrackerTab* tab = slot_.Empty()) view_.ShowPlayback(*tab, {}, -1);
  view_.MetersChanged();
}

void TMusicTransport::Tick() {
  // Retired render sources are collected first on every tick.
  output_.CollectRetired();
  TZmuPlayer* player = slot_.Player();
  const bool playing = player != nullptr && output_.IsPlaying();
  auto& levels = slot_.Levels();
  // Paused: the meters drop to 0 but the player stays; playing: row and levels follow the player;
  // a player whose output stopped has ended and is emptied; with no player only the repaint
  // happens.
  if (playing && output_.IsPaused()) {
    levels.fill(0);
  } else if (playing) {
    slot_.SetPlayRow(player->GetPlayingRow());
    for (int channel = 0; channel < kPlayerVoices; channel++) {
      int& level = levels[static_cast<size_t>(channel)];
      // Each meter moves from its previous value toward the voice's current level through
      // NextMeterLevel.
      level = NextMeterLevel(level, player->GetVoiceLevel(channel));
    }
    // Only a bound tab lights its keys and follows the row; unbound notes and trials move only the
    // meters.
    if (TTrackerTab* tab = slot_.PlayingTab()) view_.ShowPlayback(*tab, SoundingNotes(*player), slot_.PlayRow());
  } else if (player != nullptr) {
    // The song or note has ended.
    StopPreviewPlayer();
    view_.SetValidationText(QString::fromUtf8(kStoppedText), kStoppedColor);
    view_.UpdatePauseButton(true);
    levels.fill(0);
  }
  view_.MetersChanged();
  // On a stopped timer this changes only the interval, it does not restart it.
  timer_.setInterval(playing ? kPlayingInterval : kIdleInterval);
}

void TMusicTransport::ApplyMuteSolo(const TTrackerTab& tab) {
  TZmuPlayer* player = slot_.Player();
  // Flags of a tab that is not playing stay in the tab until it plays.
  if (player == nullptr || !slot_.IsPlayingTab(&tab)) return;
  for (int channel = 0; channel < kTrackerChannels; channel++) {
    player->SetVoiceMute(channel, tab.Muted[static_cast<size_t>(channel)]);
    player->SetVoiceSolo(channel, tab.Soloed[static_cast<size_t>(channel)]);
  }
}

bool TMusicTransport::toggleFlag(TTrackerTab& tab, std::array<bool, kTrackerChannels> TTrackerTab::*flags, int channel) {
  if (channel < 0 || channel >= kTrackerChannels) return false;
  // The member pointer picks Muted or Soloed; an out-of-range channel returns false above with
  // both flags untouched.
  bool& flag = (tab.*flags)[static_cast<size_t>(channel)];
  flag = !flag;
  ApplyMuteSolo(tab);
  return true;
}

bool TMusicTransport::ToggleMute(TTrackerTab& tab, int channel) { return toggleFlag(tab, &TTrackerTab::Muted, channel); }

bool TMusicTransport::ToggleSolo(TTrackerTab& tab, int channel) { return toggleFlag(tab, &TTrackerTab::Soloed, channel); }

bool TMusicTransport::SongHoldsOutput() const {
  // An instrument note does not hold the output, so a struck note may replace it.
  return slot_.HasPlayer() && output_.IsPlaying() && !slot_.InstrumentPreviewMode();
}

void TMusicTransport::PreviewInstrument(TTrackerTab* tab, int32_t id, int note, bool bindToTab) {
  // A negative id gets a message; a null tab returns silently.
  if (id < 0) {
    view_.SetValidationText(QStringLiteral("audio: select an instrument"), kFailureColor);
    return;
  }
  if (tab == nullptr) return;
  if (!EnsurePreviewDevice()) {
    showDeviceError({});
    return;
  }
  std::string error;
  std::optional<TSongDef> song = BuildInstrumentPreviewSong(tab->Model, id, note, error);
  if (!song) {
    view_.SetValidationText(QStringLiteral("audio: ") + Text(error), kFailureColor);
    return;
  }
  // Bound to the tab the note starts at row 0 so the tab shows it; unbound it gets no tab and row
  // -1.
  install(std::move(*song), true, bindToTab ? tab : nullptr, bindToTab ? 0 : -1);
  view_.SetValidationText(Text(InstrumentPlayingText(id, InstrumentDisplayName(tab->Model, id), GetPreviewSampleRate())),
                          kSuccessColor);
}

void TMusicTransport::StrikeNote(TTrackerTab& tab, std::optional<int32_t> instrument, int note) {
  // While a song plays or is paused struck notes are dropped without any text.
  if (SongHoldsOutput()) return;
  if (!instrument) {
    view_.SetValidationText(QStringLiteral("audio: no instrument"), kFailureColor);
    return;
  }
  // The note is bound to the tab only while it step-records.
  PreviewInstrument(&tab, *instrument, note, tab.StepRecord);
}

void TMusicTransport::DialogPreviewNote(const TTrackerTab& tab, const TSongInstrumentSpec& record, int note) {
  if (!EnsurePreviewDevice()) {
    showDeviceError({});
    return;
  }
  const TSongInstrument instrument = DialogInstrument(record);
  TZmuPlayer* player = slot_.Player();
  // A running preview-mode player takes each new note itself; otherwise a single-instrument song
  // is installed and put into preview mode before the output gets it.
  if (player == nullptr || !player->IsPreviewMode() || !output_.IsPlaying()) {
    TSongDef song = BuildSingleInstrumentSong(instrument, note, tab.Model.TempoMs(), tab.Model.Volume());
    player = &install(std::move(song), true, nullptr, -1, [](TZmuPlayer& fresh) { fresh.EnterPreviewMode(); });
  }
  player->PreviewNote(instrument, note, -1);
}

void TMusicTransport::DialogStopPreview() {
  TZmuPlayer* player = slot_.Player();
  // With no player StopPreviewPlayer still stops the timer and refreshes the view; a note player
  // gets a note-off, any other player a release request.
  if (player == nullptr) {
    StopPreviewPlayer();
  } else if (player->IsPreviewMode()) {
    player->PreviewNoteOff();
  } else {
    player->RequestRelease();
  }
}

void TMusicTransport::DialogClosed() {
  if (slot_.HasPlayer()) StopPreviewPlayer();
}

// A trial has no tab and starts at row 0; the view's text is left as it is.
void TMusicTransport::PlayTrial(TSongDef song) { install(std::move(song), false, nullptr, 0); }
