/*
 * Plays a TSongDef sample by sample. Render mixes frames through MixFrame and, outside preview
 * mode, counts samples down to SongTick. SongTick advances auto-offs and voice ticks, then either
 * applies the row's timed commands or moves on through PlayNextRow and StartRow, where PlayCell
 * plays each cell and ApplyCommandsDue runs the tick-0 commands. Other threads reach the player
 * only through atomics and the preview request guarded by previewMutex_. Render takes these in
 * TakeRequests once per block and publishes notes, levels, row and end state back into atomics. In
 * preview mode the song does not advance, and notes come from PreviewNote on voice 0 or the noise
 * voice.
 */
#include "ide/music/synth/zmu_player.h"

#include <algorithm>
#include <cstdlib>

#include "ide/music/core/song_reader.h"

namespace {

// Peak value that maps to the full meter level 255; louder peaks stay at 255. Example: a peak of
// 6000 gives 6000×255/12000 = 127.
constexpr int32_t kMeterFullScale = 12000;
// Largest tone-slide amount ApplyCommand accepts; a larger amount makes it ignore the command.
constexpr int32_t kMaxToneSlideMilliHz = 65535000;

TSongInstrument DefaultNoiseInstrument() {
  TSongInstrument instrument;
  instrument.Kind = skNoise;
  return instrument;
}

// Instruments used when a channel's id names no table slot: tone channels get a default record,
// and the noise channel gets one with Kind skNoise.
const TSongInstrument kDefaultTone{};
const TSongInstrument kDefaultNoise = DefaultNoiseInstrument();

bool ValidVoice(int voice) { return voice >= 0 && voice < kPlayerVoices; }

}  // namespace

TZmuPlayer::TZmuPlayer(std::shared_ptr<TSongDef> song, uint32_t sampleRate)
    : song_(song ? std::move(song) : std::make_shared<TSongDef>()), rate_(MakeVoiceRate(sampleRate)) {
  songVolume_ = NormalSongVolume(song_->Volume);
  // A new player is already at its start row before the first Render.
  Restart();
}

void TZmuPlayer::ComputeSamplesPerTick() {
  // Rounded to the nearest sample, with at least 1. Example: 72 ms at 22050 Hz gives
  // (72×22050+500)/1000 = 1588.
  samplesPerTick_ = std::max<int64_t>(1, (static_cast<int64_t>(tickMs_) * rate_.SampleRate + 500) / 1000);
}

// Clears per-channel state and stops tone slides; voices are otherwise left sounding as they are.
void TZmuPlayer::ResetChannels() {
  autoOff_.fill(0);
  channelInstrument_.fill(-1);
  channelDuty_.fill(50);
  // A channel that never selects an instrument plays at 255, as in the VM.
  channelVolume_.fill(255);
  writtenInstrument_.fill(-1);
  // Starts at 255 to match channelVolume_, so a cell volume of 255 on a fresh channel counts as no
  // change in PlayCell.
  writtenVolume_.fill(255);
  channelTranspose_.fill(0);
  globalTranspose_ = 0;
  for (TPlayerVoice& voice : voices_) voice.ToneSlideLeft = voice.ToneSlideTotal = 0;
}

void TZmuPlayer::Restart() {
  currentRow_ = startRow_;
  playingRow_ = -1;
  tickInRow_ = 0;
  commandIndex_ = 0;
  jump_ = false;
  rowTicksLeft_ = 0;
  // Goes back to the song's tempo, undoing any tempo commands.
  tickMs_ = NormalTickMs(song_->TickMs);
  ComputeSamplesPerTick();
  samplesLeft_ = samplesPerTick_;
  started_ = false;
  ended_ = false;
  releasing_ = false;
  stopRequested_.store(false);
  releaseRequested_.store(false);
  previewTrigger_.store(false);
  previewRelease_.store(false);
  previewSamplesLeft_ = 0;
  // Every voice is reset outright, so sound stops at once instead of releasing.
  voices_.fill(TPlayerVoice{});
  ResetChannels();
  peaks_.fill(0);
  endedShown_.store(false);
  Publish();
}

void TZmuPlayer::SetStartRow(int32_t row) {
  // Unlike Restart, this leaves voices, tempo and pending requests alone; a negative row is taken
  // as 0.
  startRow_ = currentRow_ = std::max(row, 0);
  playingRow_ = -1;
  tickInRow_ = 0;
  commandIndex_ = 0;
  jump_ = false;
  rowTicksLeft_ = 0;
  started_ = false;
  ResetChannels();
  currentRowShown_.store(currentRow_);
}

void TZmuPlayer::SetLoopRange(int32_t first, int32_t last) {
  // After this call loopRangeEnd_ is at least 0, so the range stays in force for StartRow and
  // sckEnd, which test loopRangeEnd_ >= 0.
  loopRangeStart_ = std::max(first, 0);
  loopRangeEnd_ = std::max(last, loopRangeStart_);
}

void TZmuPlayer::EnterPreviewMode() {
  previewMode_.store(true);
  // Setting started_ keeps Render from playing the first row of the song.
  started_ = true;
}

void TZmuPlayer::Stop() { stopRequested_.store(true); }

void TZmuPlayer::RequestRelease() { releaseRequested_.store(true); }

void TZmuPlayer::PreviewNote(const TSongInstrument& instrument, int32_t note, int32_t volume) {
  std::lock_guard<std::mutex> lock(previewMutex_);
  previewRequest_ = TPreviewRequest{instrument, note, volume};
  // The mutex guards the request copy, and this release store pairs with the acquire load in
  // TakeRequests.
  previewTrigger_.store(true, std::memory_order_release);
}

void TZmuPlayer::PreviewNoteOff() { previewRelease_.store(true); }

void TZmuPlayer::SetVoiceMute(int voice, bool flag) {
  // Voices outside 0..kPlayerVoices-1 are ignored here and in the getters.
  if (ValidVoice(voice)) muted_[voice].store(flag);
}

void TZmuPlayer::SetVoiceSolo(int voice, bool flag) {
  if (ValidVoice(voice)) soloed_[voice].store(flag);
}

// currentRowShown_ holds the next row to play, so one less is the playing row, and values of 0 or
// below show row 0. Example: once row 4 starts it holds 5, and this returns 4.
int32_t TZmuPlayer::GetPlayingRow() const { return std::max(currentRowShown_.load(), 1) - 1; }

int32_t TZmuPlayer::GetVoiceNote(int voice) const { return ValidVoice(voice) ? notesShown_[voice].load() : -1; }

int32_t TZmuPlayer::GetVoiceLevel(int voice) const { return ValidVoice(voice) ? levelsShown_[voice].load() : 0; }

const TSongInstrument& TZmuPlayer::ChannelInstrument(int channel) const {
  const int32_t id = channelInstrument_[channel];
  // An id of -1 or one past the table falls back to the channel's default instrument.
  if (id >= 0 && static_cast<size_t>(id) < song_->Instruments.size()) return song_->Instruments[id];
  return channel == kSongNoiseChannel ? kDefaultNoise : kDefaultTone;
}

void TZmuPlayer::ReleaseVoice(int voice) {
  ReleasePlayerVoice(voices_[voice], rate_);
  // Clearing the auto-off keeps a later tick from releasing the voice a second time.
  autoOff_[voice] = 0;
}

void TZmuPlayer::ReleaseAllVoices() {
  for (int v = 0; v < kPlayerVoices; v++) ReleaseVoice(v);
  // releasing_ stops song ticks; Render ends the song once every voice is inactive.
  releasing_ = true;
}

void TZmuPlayer::StopAllVoices() {
  for (TPlayerVoice& voice : voices_) StopPlayerVoice(voice);
  autoOff_.fill(0);
}

void TZmuPlayer::TakeRequests() {
  // A release request is taken once. While a release is already under way the flag stays set until
  // Restart.
  if (releaseRequested_.load() && !releasing_) {
    releaseRequested_.store(false);
    ReleaseAllVoices();
  }
  // Outside preview mode, note requests are not taken and stay pending.
  if (!previewMode_.load()) return;
  if (previewRelease_.exchange(false)) {
    previewSamplesLeft_ = 0;
    ReleaseVoice(0);
    ReleaseVoice(kSongNoiseChannel);
  }
  if (!previewTrigger_.load(std::memory_order_acquire)) return;
  // Never waits: a request being written now is taken at the next block.
  std::unique_lock<std::mutex> lock(previewMutex_, std::try_to_lock);
  if (!lock.owns_lock()) return;
  // The request is copied under the lock so that StartPreviewNote runs without holding it.
  const TPreviewRequest request = previewRequest_;
  previewTrigger_.store(false);
  lock.unlock();
  StartPreviewNote(request);
}

void TZmuPlayer::StartPreviewNote(const TPreviewRequest& request) {
  // The previewed instrument overwrites slot 0 of the song's table. With an empty table,
  // ChannelInstrument(0) falls back to the default instrument.
  if (!song_->Instruments.empty()) song_->Instruments[0] = request.Instrument;
  if (request.Instrument.Kind != skNoise) {
    channelInstrument_[0] = 0;
    channelDuty_[0] = NormalDuty(request.Instrument.Duty);
    NoteOnTone(voices_[0], request.Note < 0 ? 60 : request.Note, ChannelInstrument(0), request.Volume, Context(0),
               rate_);
  } else {
    channelInstrument_[kSongNoiseChannel] = 0;
    // A noise note plays period note % 12 + 1, so periods 1..12, and a negative note plays period
    // 8. Example: note 61 plays period 2.
    const int32_t period = request.Note < 0 ? 8 : request.Note % 12 + 1;
    NoteOnNoise(voices_[kSongNoiseChannel], period, ChannelInstrument(kSongNoiseChannel), request.Volume,
                Context(kSongNoiseChannel), rate_);
  }
  // The note lasts one row's ticks, or 24 ticks when RowTicks is below 1. Example: 8 ticks of 1588
  // samples release after 12704 samples.
  previewSamplesLeft_ = samplesPerTick_ * (song_->RowTicks >= 1 ? song_->RowTicks : 24);
}

uint32_t TZmuPlayer::Render(int16_t* buffer, uint32_t frames) {
  // A stop takes effect at the start of the next block, which then writes no frames.
  if (stopRequested_.load()) ended_ = true;
  const bool preview = previewMode_.load();
  // The first row plays here, not in Restart, so playback begins with the first Render after a
  // reset.
  if (!preview && !started_ && !ended_) {
    PlayNextRow();
    started_ = true;
    samplesLeft_ = samplesPerTick_;
  }
  TakeRequests();
  anySolo_ = false;
  // Solo state is read once per block, and MixFrame uses anySolo_ for every frame in it.
  for (const std::atomic<bool>& solo : soloed_) anySolo_ = anySolo_ || solo.load();

  uint32_t written = 0;
  for (; written < frames && !ended_; written++) {
    MixFrame(buffer + 2 * static_cast<size_t>(written));
    if (!preview) {
      // The tick's commands run first: a tempo change sets the length of the tick it stands on.
      if (!releasing_ && --samplesLeft_ <= 0) {
        SongTick();
        samplesLeft_ = samplesPerTick_;
      }
    } else if (previewSamplesLeft_ > 0 && --previewSamplesLeft_ == 0) {
      ReleaseVoice(0);
      ReleaseVoice(kSongNoiseChannel);
    }
    // The song ends only once every voice, released ones included, is inactive.
    if (releasing_ && std::none_of(voices_.begin(), voices_.end(), [](const TPlayerVoice& v) { return v.Active; })) {
      ended_ = true;
    }
  }

  for (int v = 0; v < kPlayerVoices; v++) {
    // Meter levels are this block's peaks scaled by kMeterFullScale; the peaks are then reset for
    // the next block.
    levelsShown_[v].store(std::min(255, peaks_[v] * 255 / kMeterFullScale));
    peaks_[v] = 0;
  }
  // A short block shows the song as ended.
  endedShown_.store(written < frames);
  Publish();
  return written;
}

void TZmuPlayer::MixFrame(int16_t* frame) {
  // A voice with FadeLeft blends from FadeStart toward its new sample over fadeLength frames.
  // Example: with fadeLength 32 and FadeLeft 24, the output is 24/32 of FadeStart plus 8/32 of the
  // new sample.
  const int32_t fadeLength = static_cast<int32_t>(rate_.Audio.crossfadeLength);
  int32_t sum = 0;
  for (int v = 0; v < kPlayerVoices; v++) {
    TPlayerVoice& voice = voices_[v];
    StepEnvelope(voice, rate_);
    int32_t sample = RenderVoiceSample(voice, rate_);
    if (voice.FadeLeft > 0) {
      sample = static_cast<int32_t>(
          (static_cast<int64_t>(voice.FadeStart) * voice.FadeLeft + static_cast<int64_t>(sample) * (fadeLength - voice.FadeLeft)) /
          fadeLength);
      voice.FadeLeft--;
    }
    // LastOutput is stored before mute and solo apply.
    voice.LastOutput = sample;
    // While any voice is soloed, mute flags are ignored and only soloed voices sound.
    if (anySolo_ ? !soloed_[v].load(std::memory_order_relaxed) : muted_[v].load(std::memory_order_relaxed)) sample = 0;
    peaks_[v] = std::max(peaks_[v], std::abs(sample));
    sum += sample;
  }
  // The sum is halved, clamped to ±32767, and the same value goes to both sides.
  const int16_t out = static_cast<int16_t>(std::clamp(sum / 2, -32767, 32767));
  frame[0] = out;
  frame[1] = out;
}

void TZmuPlayer::SongTick() {
  for (int v = 0; v < kPlayerVoices; v++) {
    if (!voices_[v].Active) continue;
    // When an auto-off reaches 0, the voice is released instead of ticked.
    if (autoOff_[v] > 0 && --autoOff_[v] == 0) {
      ReleaseVoice(v);
      continue;
    }
    TickPlayerVoice(voices_[v]);
  }
  // rowTicksLeft_ counts the row's ticks including the current one; at 1, or at 0 after an end
  // jump, this tick starts the next row. Example: RowTicks 8 plays ticks 0..7 and then starts the
  // next row.
  if (rowTicksLeft_ < 2) {
    PlayNextRow();
    return;
  }
  rowTicksLeft_--;
  tickInRow_++;
  jump_ = false;
  ApplyCommandsDue(tickInRow_);
  // A jump made at a later tick starts its target row within this same tick.
  if (jump_ && !ended_ && !releasing_) PlayNextRow();
}

void TZmuPlayer::PlayNextRow() {
  // An end at a row's first tick goes on at the loop row at once; a loop pass
  // that plays no tick at all ends the song instead of spinning here.
  for (size_t jumps = 0; StartRow(); jumps++) {
    if (jumps > song_->Rows.size()) {
      ended_ = true;
      return;
    }
  }
}

bool TZmuPlayer::StartRow() {
  if (ended_) return false;
  const int32_t rowCount = static_cast<int32_t>(song_->Rows.size());
  // Passing the loop range's last row wraps to the range's first row before the song's own end is
  // checked.
  if (loopRangeEnd_ >= 0 && currentRow_ > loopRangeEnd_) {
    ClearAutoOffs();
    currentRow_ = loopRangeStart_;
  }
  if (currentRow_ < 0 || currentRow_ >= rowCount) {
    // Without looping, the song releases its voices, and returning false stops PlayNextRow.
    if (!song_->Loop) {
      ReleaseAllVoices();
      return false;
    }
    ClearAutoOffs();
    currentRow_ = song_->LoopStartRow;
  }
  // A loop row that names no row ends the song at once.
  if (currentRow_ < 0 || currentRow_ >= rowCount) {
    ended_ = true;
    return false;
  }
  playingRow_ = currentRow_;
  tickInRow_ = 0;
  commandIndex_ = 0;
  jump_ = false;
  const bool loopRow = song_->Loop && currentRow_ == song_->LoopStartRow;
  if (loopRow) {
    // The compiled song states every instrument and volume anew at its loop row.
    writtenInstrument_.fill(-1);
    writtenVolume_.fill(-1);
  }
  const TSongRow& row = song_->Rows[currentRow_];
  for (int c = 0; c < kSongChannels; c++) PlayCell(c, row.Cells[c]);
  ApplyCommandsDue(0);
  if (ended_) return false;
  // After a tick-0 jump, returning true makes PlayNextRow start the target row now, unless the end
  // has started a release.
  if (jump_) return !releasing_;
  // currentRow_ moves past this row before any tick runs, so it always names the next row.
  currentRow_++;
  currentRowShown_.store(currentRow_);
  // A row always lasts at least one tick.
  rowTicksLeft_ = std::max(song_->RowTicks, 1);
  return false;
}

void TZmuPlayer::PlayCell(int c, const TSongCell& cell) {
  const bool tone = c != kSongNoiseChannel;
  if (cell.Inst >= 0) {
    channelInstrument_[c] = cell.Inst;
    // Selecting another instrument takes its volume and duty (the compiled
    // song's instrument event); naming the current one again changes nothing.
    if (cell.Inst != writtenInstrument_[c]) {
      writtenInstrument_[c] = cell.Inst;
      const TSongInstrument& instrument = ChannelInstrument(c);
      channelVolume_[c] = writtenVolume_[c] = std::clamp(instrument.Volume, 0, 255);
      // Duty comes only from instruments in the table; a fallback default leaves the channel's
      // duty as it is.
      if (tone && static_cast<size_t>(cell.Inst) < song_->Instruments.size()) {
        channelDuty_[c] = NormalDuty(instrument.Duty);
      }
    }
  }
  if (cell.Volume >= 0) {
    // Volumes above 255 are capped at 255.
    const int32_t volume = std::min(cell.Volume, 255);
    if (volume != writtenVolume_[c]) {
      channelVolume_[c] = writtenVolume_[c] = volume;
      // With no note, a changed volume applies at once to the sounding tone voice; the noise
      // channel keeps it for its next note.
      if (tone && !cell.HasNote) SetVoiceVolume(voices_[c], volume, songVolume_);
    }
  }
  if (!cell.HasNote) return;
  if (cell.IsOff) {
    ReleaseVoice(c);
    return;
  }
  if (!tone) {
    // Period 0 acts as an off on the noise channel.
    if (cell.Period == 0) {
      ReleaseVoice(c);
      return;
    }
    NoteOnNoise(voices_[c], cell.Period, ChannelInstrument(c), channelVolume_[c], Context(c), rate_);
    autoOff_[c] = WaitCodeTicks(cell.Dur);
    return;
  }
  // A note outside 0..127 is ignored, and the voice is left as it was.
  if (cell.Note < 0 || cell.Note > 127) return;
  const int32_t note = cell.Note + channelTranspose_[c] + globalTranspose_;
  // Note 0, or a note that transposition moves outside 0..127, releases the voice instead.
  // Example: note 120 with a transpose of +12 gives 132 and releases.
  if (cell.Note == 0 || note < 0 || note > 127) {
    ReleaseVoice(c);
    return;
  }
  NoteOnTone(voices_[c], note, ChannelInstrument(c), channelVolume_[c], Context(c), rate_);
  // autoOff_ counts song ticks; the 0 given by an unusable wait code means no automatic off.
  autoOff_[c] = WaitCodeTicks(cell.Dur);
}

void TZmuPlayer::ApplyCommandsDue(int32_t tick) {
  // Before any row has played there are no commands to run.
  if (playingRow_ < 0) return;
  const TSongRow& row = song_->Rows[playingRow_];
  // A row with no timed commands runs only its FirstCommand, and only at tick 0.
  if (row.Commands.empty()) {
    if (tick == 0 && row.FirstCommand.Kind != sckUnknown) ApplyCommand(row.FirstCommand);
    return;
  }
  // Nothing after an end: the compiled row stops there.
  while (commandIndex_ < row.Commands.size() && row.Commands[commandIndex_].Tick <= tick && !ended_ && !jump_ &&
         !releasing_) {
    ApplyCommand(row.Commands[commandIndex_++]);
  }
}

void TZmuPlayer::ApplyCommand(const TSongTimedCmd& command) {
  const int32_t a = command.A;
  const int32_t b = command.B;
  switch (command.Kind) {
    case sckEnd:
      // When a loop range or the song's loop is in force, an end jumps. rowTicksLeft_ 0 makes the
      // next SongTick start the target row, and jump_ makes the caller start it now.
      if (loopRangeEnd_ >= 0 || song_->Loop) {
        ClearAutoOffs();
        currentRow_ = loopRangeEnd_ >= 0 ? loopRangeStart_ : song_->LoopStartRow;
        rowTicksLeft_ = 0;
        jump_ = true;
      } else {
        // Without looping, the song releases its voices and ends once they fall silent.
        ReleaseAllVoices();
      }
      break;
    case sckTempo:
      tickMs_ = kSongTickMsRange.Clamp(a);
      ComputeSamplesPerTick();
      break;
    case sckVolume:
      songVolume_ = kSongVolumeRange.Clamp(a);
      break;
    case sckStopAll:
      StopAllVoices();
      break;
    case sckTranspose:
      globalTranspose_ = std::clamp(a, -128, 127);
      break;
    case sckChannelStop:
      if (ValidVoice(a)) ReleaseVoice(a);
      break;
    case sckDuty:
      // Applies only to tone channels 0..3 with duty 1..99; the channel's voice takes the new PWM
      // base and threshold now.
      if (a >= 0 && a < kSongNoiseChannel && b >= 1 && b <= 99) {
        channelDuty_[a] = b;
        voices_[a].PwmBaseDuty = b;
        voices_[a].DutyThreshold = DutyThresholdOf(b);
      }
      break;
    case sckToneSlide:
      // Applies only to an active tone voice, and an amount of 0 or above kMaxToneSlideMilliHz is
      // ignored.
      if (a >= 0 && a < kSongNoiseChannel && b > 0 && b <= kMaxToneSlideMilliHz && voices_[a].Active &&
          !voices_[a].IsNoise) {
        StartToneSlide(voices_[a], b, command.C, rate_);
      }
      break;
    case sckNoiseMode:
      if (a >= 0 && a <= 3) voices_[kSongNoiseChannel].NoiseMode = a;
      break;
    case sckNoiseEnvelope:
      // Sets both the total and the remaining decay to A, with a negative A taken as 0.
      voices_[kSongNoiseChannel].DecayTotal = voices_[kSongNoiseChannel].DecayLeft = std::max(a, 0);
      break;
    case sckNoiseSlide:
      if (a > 0 && b > 0) {
        TPlayerVoice& voice = voices_[kSongNoiseChannel];
        // The slide runs from the noise voice's current period toward A, over B.
        voice.NoiseSlideFrom = voice.Period;
        voice.NoiseSlideTo = std::min(a, 65535);
        voice.NoiseSlideTotal = voice.NoiseSlideLeft = b;
      }
      break;
    case sckNoisePeriod:
      if (a > 0) {
        voices_[kSongNoiseChannel].Period = std::min(a, 65535);
        voices_[kSongNoiseChannel].PeriodCounter = 0;
      }
      break;
    case kSongCmdChannelTranspose:
      if (a >= 0 && a < kSongChannels) channelTranspose_[a] = std::clamp(b, -128, 127);
      break;
    default:
      break;
  }
}

void TZmuPlayer::Publish() {
  // Inactive voices show note -1.
  for (int v = 0; v < kPlayerVoices; v++) notesShown_[v].store(voices_[v].Active ? voices_[v].Note : -1);
  currentRowShown_.store(currentRow_);
}
