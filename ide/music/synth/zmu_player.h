// TZmuPlayer: the IDE's tracker player. It sequences a TSongDef's rows, ticks
// and commands on five voices (four tone, one noise) and mixes them into
// stereo signed 16-bit frames for the preview output. Besides whole songs it
// sounds single notes (instrument test and keyboard) in preview mode.
//
// It plays what the compiled song (.zmu) plays in a game: a channel's volume
// follows the compiler's rules (a selected instrument's volume until a cell
// names another, 255 before any), a tempo change takes effect on the tick it
// stands on, an end command at a row's first tick jumps to the loop at once,
// note 0 and noise period 0 are note-offs, and global and channel transposes
// apply as in the VM.
//
// Threads. Render runs on the audio thread; everything else on the main
// thread. SetStartRow, SetLoopRange and EnterPreviewMode are called before the
// player is made current; Restart is called by the output with the audio
// thread excluded. While the player is current the main thread only uses the
// requests (Stop, RequestRelease, PreviewNote, PreviewNoteOff, mute, solo) and
// the reads (GetPlayingRow, GetVoiceNote, GetVoiceLevel, HasEnded): atomics,
// and for PreviewNote a slot that the audio thread takes with try_lock, never
// waiting. Requests take effect at the start of the next block.
//
// Render allocates and frees nothing. The player reads its song in place and
// keeps it alive through its shared_ptr; preview mode writes the song's
// instrument 0.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "ide/music/synth/player_voice.h"
#include "ide/music/synth/preview_source.h"
#include "ide/music/synth/song_def.h"

constexpr int kPlayerVoices = 5;

class TZmuPlayer final : public IPreviewSource {
 public:
  // Tick length below 1 becomes 72 ms, song volume below 1 becomes 185.
  explicit TZmuPlayer(std::shared_ptr<TSongDef> song, uint32_t sampleRate = GetPreviewSampleRate());

  uint32_t Render(int16_t* buffer, uint32_t frames) override;
  void Restart() override;

  // Before the player is current.
  void SetStartRow(int32_t row);
  // Playback cycles through rows first..last (first below 0 becomes 0, last below first becomes first).
  void SetLoopRange(int32_t first, int32_t last);
  // Single-note preview: no row is ever played.
  void EnterPreviewMode();
  bool IsPreviewMode() const { return previewMode_.load(); }

  // Requests, any time.
  void Stop();
  // The notes ring out, then the player ends.
  void RequestRelease();
  // Sounds `note` with `instrument` (copied into the song's instrument 0) at
  // `volume` (-1: the instrument's). Tone instruments on voice 0 (a negative
  // note plays 60), noise on voice 4 with the period note mod 12 + 1 (8 for a
  // negative note). The note lasts the song's row, or 24 ticks.
  void PreviewNote(const TSongInstrument& instrument, int32_t note, int32_t volume);
  void PreviewNoteOff();
  // Voices 0..4; other numbers are ignored. While any voice is soloed, only soloed voices sound.
  void SetVoiceMute(int voice, bool flag);
  void SetVoiceSolo(int voice, bool flag);

  // Reads, any time.
  // The row being played (0 before the first).
  int32_t GetPlayingRow() const;
  // The note of an active tone voice after the last block, else -1.
  int32_t GetVoiceNote(int voice) const;
  // 0..255, measured over the last block; 0 outside 0..4.
  int32_t GetVoiceLevel(int voice) const;
  // The last Render wrote fewer frames than asked.
  bool HasEnded() const { return endedShown_.load(); }

  uint32_t SampleRate() const { return rate_.SampleRate; }
  // A voice as Render left it: for the audio thread and for tests.
  const TPlayerVoice& VoiceState(int voice) const { return voices_[voice]; }
  // Samples of one song tick at the current tempo (1588 for 72 ms at 22050 Hz).
  int64_t SamplesPerSongTick() const { return samplesPerTick_; }

 private:
  struct TPreviewRequest {
    TSongInstrument Instrument;
    int32_t Note = -1;
    int32_t Volume = -1;
  };

  void ResetChannels();
  void ClearAutoOffs() { autoOff_.fill(0); }
  void ComputeSamplesPerTick();
  const TSongInstrument& ChannelInstrument(int channel) const;
  TNoteContext Context(int channel) const { return TNoteContext{songVolume_, channelDuty_[channel]}; }

  void TakeRequests();
  void StartPreviewNote(const TPreviewRequest& request);
  void MixFrame(int16_t* frame);
  void SongTick();
  void PlayNextRow();
  bool StartRow();  // true when a command at the row's first tick jumped
  void PlayCell(int channel, const TSongCell& cell);
  void ApplyCommandsDue(int32_t tick);
  void ApplyCommand(const TSongTimedCmd& command);
  void ReleaseVoice(int voice);
  void ReleaseAllVoices();
  void StopAllVoices();
  void Publish();

  std::shared_ptr<TSongDef> song_;
  TVoiceRate rate_;
  std::array<TPlayerVoice, kPlayerVoices> voices_{};

  // Sequencer.
  int32_t currentRow_ = 0;
  int32_t playingRow_ = -1;
  int32_t tickInRow_ = 0;
  size_t commandIndex_ = 0;
  bool jump_ = false;
  int32_t rowTicksLeft_ = 0;
  int64_t samplesLeft_ = 0;
  int64_t samplesPerTick_ = 1;
  int32_t tickMs_ = 72;
  int32_t songVolume_ = 185;
  bool started_ = false;
  bool ended_ = false;
  bool releasing_ = false;

  // Channels: the automatic off in song ticks (0 none), the instrument the
  // notes use, the duty, the volume, and what the compiler last wrote
  // (instrument id and volume, -1 unknown), which decides whether a cell
  // selects or sets anew.
  std::array<int32_t, kSongChannels> autoOff_{};
  std::array<int32_t, kSongChannels> channelInstrument_{};
  std::array<int32_t, kSongChannels> channelDuty_{};
  std::array<int32_t, kSongChannels> channelVolume_{};
  std::array<int32_t, kSongChannels> writtenInstrument_{};
  std::array<int32_t, kSongChannels> writtenVolume_{};
  std::array<int32_t, kSongChannels> channelTranspose_{};
  int32_t globalTranspose_ = 0;

  int32_t loopRangeStart_ = -1;
  int32_t loopRangeEnd_ = -1;
  int32_t startRow_ = 0;

  // Preview mode.
  std::atomic<bool> previewMode_{false};
  std::mutex previewMutex_;  // guards previewRequest_; the audio thread only tries it
  TPreviewRequest previewRequest_;
  std::atomic<bool> previewTrigger_{false};
  std::atomic<bool> previewRelease_{false};
  int64_t previewSamplesLeft_ = 0;

  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> releaseRequested_{false};

  // Output.
  std::array<int32_t, kPlayerVoices> peaks_{};
  std::array<std::atomic<bool>, kPlayerVoices> muted_{};
  std::array<std::atomic<bool>, kPlayerVoices> soloed_{};
  bool anySolo_ = false;
  std::array<std::atomic<int32_t>, kPlayerVoices> levelsShown_{};
  std::array<std::atomic<int32_t>, kPlayerVoices> notesShown_{};
  std::atomic<int32_t> currentRowShown_{0};
  std::atomic<bool> endedShown_{false};
};
