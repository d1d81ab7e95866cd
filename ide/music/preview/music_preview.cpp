/*
 * Drives the single SDL audio device behind the preview. OpenDevice opens it paused at the preview
 * rate, Play swaps in a source and unpauses, and Stop and CloseDevice pause and drop the source.
 * The current source changes only while the SDL device is locked and `mutex_` is held. FillBuffer,
 * on the audio thread, copies the pointer under `mutex_` and renders outside the lock. A source
 * that finishes inside the callback is parked in `retired_`, so its last release happens in
 * CollectRetired on the main thread; Play, Stop and CloseDevice each end with that call.
 */
#include "ide/music/preview/music_preview.h"

#include <cstring>
#include <utility>

TMusicPreview::~TMusicPreview() { CloseDevice(); }

bool TMusicPreview::OpenDevice() {
  const int rate = GetPreviewSampleRate();
  // A device open at another rate is closed and reopened, and that drops the current source.
  if (opened_ && obtained_.freq == rate) return true;
  if (opened_) CloseDevice();
  // Otherwise SDL takes over SIGINT and SIGTERM, and the IDE no longer ends on them.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_S16LSB;
  wanted.channels = 2;
  // Both choices give buffers of about 93 ms: 2048 / 22050 and 4096 / 44100.
  wanted.samples = static_cast<Uint16>(rate <= 22050 ? 2048 : 4096);
  wanted.callback = &TMusicPreview::AudioCallback;
  wanted.userdata = this;
  // No changes allowed: SDL converts to whatever the hardware wants.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained_, 0);
  if (device_ == 0) {
    // Balances the subsystem init above, so a failed open leaves the audio subsystem as it was.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // Opened paused; only Play and Resume unpause it.
  SDL_PauseAudioDevice(device_, 1);
  opened_ = true;
  return true;
}

void TMusicPreview::CloseDevice() {
  if (!opened_) return;
  SDL_PauseAudioDevice(device_, 1);
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device_ = 0;
  opened_ = false;
  paused_ = false;
  // The source is taken out under the lock and released when this function returns, after the
  // device is closed.
  std::shared_ptr<IPreviewSource> old;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    old = std::move(current_);
  }
  CollectRetired();
}

std::shared_ptr<IPreviewSource> TMusicPreview::SwapCurrent(std::shared_ptr<IPreviewSource> source) {
  // With the device locked the callback cannot run, so a source is never rendered while it
  // restarts or is exchanged.
  SDL_LockAudioDevice(device_);
  if (source) source->Restart();
  std::shared_ptr<IPreviewSource> old;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    old = std::exchange(current_, std::move(source));
  }
  SDL_UnlockAudioDevice(device_);
  // Play and Stop discard the returned source at once, which releases it on the main thread.
  return old;
}

void TMusicPreview::Play(std::shared_ptr<IPreviewSource> source) {
  // An open device keeps its rate; only a closed one is opened, and then at the current preview
  // rate.
  if (!opened_ && !OpenDevice()) return;
  SwapCurrent(std::move(source));
  paused_ = false;
  SDL_PauseAudioDevice(device_, 0);
  CollectRetired();
}

void TMusicPreview::Stop() {
  if (!opened_) return;
  SDL_PauseAudioDevice(device_, 1);
  paused_ = false;
  SwapCurrent(nullptr);
  CollectRetired();
}

// Also true while paused; Pause and Resume use it to require a current source.
bool TMusicPreview::IsPlaying() {
  std::lock_guard<std::mutex> lock(mutex_);
  return opened_ && current_ != nullptr;
}

void TMusicPreview::Pause() {
  if (!opened_ || paused_ || !IsPlaying()) return;
  SDL_PauseAudioDevice(device_, 1);
  paused_ = true;
}

void TMusicPreview::Resume() {
  if (!opened_ || !paused_ || !IsPlaying()) return;
  SDL_PauseAudioDevice(device_, 0);
  paused_ = false;
}

std::string TMusicPreview::LastError() const {
  const char* text = SDL_GetError();
  return text != nullptr ? text : "";
}

void TMusicPreview::CollectRetired() {
  std::array<std::shared_ptr<IPreviewSource>, 4> freed;
  std::lock_guard<std::mutex> lock(mutex_);
  freed.swap(retired_);
  // `freed` is destroyed after the lock is released.
}

void SDLCALL TMusicPreview::AudioCallback(void* self, Uint8* stream, int length) {
  static_cast<TMusicPreview*>(self)->FillBuffer(stream, length);
}

void TMusicPreview::FillBuffer(Uint8* stream, int length) {
  // Silence first, so a missing source or a short render leaves zeros in the rest of the buffer.
  std::memset(stream, 0, static_cast<size_t>(length));
  std::shared_ptr<IPreviewSource> source;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    source = current_;
  }
  if (!source) return;
  // Four bytes per frame, two 16-bit channels; for example, 16384 bytes is 4096 frames.
  const uint32_t frames = static_cast<uint32_t>(length) / 4;
  if (source->Render(reinterpret_cast<int16_t*>(stream), frames) >= frames) return;
  // Finished: it stops being current, and the main thread frees it.
  std::lock_guard<std::mutex> lock(mutex_);
  // Play or Stop may have replaced the source while it rendered outside the lock; then it is not
  // retired here.
  if (current_ != source) return;
  // With all four slots full, the finished source stays current and is tried again on the next
  // callback.
  for (std::shared_ptr<IPreviewSource>& slot : retired_) {
    if (slot) continue;
    slot = std::move(current_);
    return;
  }
}

TMusicPreview& MusicPreview() {
  static TMusicPreview preview;
  return preview;
}
