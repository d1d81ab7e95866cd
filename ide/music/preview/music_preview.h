// TMusicPreview: the IDE's one audio output for everything the music tools
// let the user hear. It drives one SDL2 audio device (signed 16-bit stereo at
// the preview sample rate) and plays at most one render source at a time.
//
// Threads. Every operation runs on the main thread; SDL's audio thread runs
// the callback. The callback takes the current source under `mutex_` and
// renders it outside the lock. Play, Stop and CloseDevice change the current
// source with the device locked (SDL_LockAudioDevice), so the callback never
// runs meanwhile: no source is rendered while its Restart runs, and the
// callback's own reference is never the last one. A source that finishes on
// the audio thread goes to a small retire list instead of being dropped
// there; the main thread frees it (CollectRetired, also called by Play, Stop
// and CloseDevice). The callback allocates and frees nothing.
#pragma once

#include <SDL.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>

#include "ide/music/synth/preview_source.h"

class TMusicPreview {
 public:
  TMusicPreview() = default;
  ~TMusicPreview();
  TMusicPreview(const TMusicPreview&) = delete;
  TMusicPreview& operator=(const TMusicPreview&) = delete;

  // Opens the default device at the preview sample rate (2048-frame buffers at
  // 22050 Hz, 4096 at 44100); a device open at another rate is reopened.
  // False on failure, with the text in LastError.
  bool OpenDevice();
  void CloseDevice();
  // Opens a closed device (whatever the rate), makes `source` current after
  // its Restart and unpauses. On failure to open nothing else happens.
  void Play(std::shared_ptr<IPreviewSource> source);
  // Pauses the device and drops the current source.
  void Stop();
  bool IsPlaying();
  bool IsPaused() const { return paused_; }
  void Pause();
  void Resume();
  // SDL's last error text; empty when there is none.
  std::string LastError() const;
  // Frees the sources that finished on the audio thread (Music IV's display timer calls it).
  void CollectRetired();

  bool IsOpen() const { return opened_; }
  // What the device was opened with: rate and buffer frames (0 when closed).
  int DeviceRate() const { return opened_ ? obtained_.freq : 0; }
  int DeviceFrames() const { return opened_ ? obtained_.samples : 0; }

 private:
  static void SDLCALL AudioCallback(void* self, Uint8* stream, int length);
  void FillBuffer(Uint8* stream, int length);
  // Swaps the current source with the device locked; the old one is returned
  // so that it is released on the main thread.
  std::shared_ptr<IPreviewSource> SwapCurrent(std::shared_ptr<IPreviewSource> source);

  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec obtained_{};
  bool opened_ = false;
  bool paused_ = false;
  std::mutex mutex_;  // guards current_ and retired_
  std::shared_ptr<IPreviewSource> current_;
  std::array<std::shared_ptr<IPreviewSource>, 4> retired_;
};

// The process-wide output, created on first use and closed at exit.
TMusicPreview& MusicPreview();
