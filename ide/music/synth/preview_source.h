// What the preview output plays: a render source, and the process-wide
// sample rate that the output opens at and the synthesizer computes with.
#pragma once

#include <cstdint>

constexpr int kPreviewDefaultRate = 22050;

// A source of stereo frames for the preview output, held by std::shared_ptr:
// dropping the last reference frees it.
//
// Threads: Render runs on the output's audio thread; Restart runs with the
// audio thread excluded, when the source becomes current. A source must not
// allocate or free in Render.
class IPreviewSource {
 public:
  virtual ~IPreviewSource() = default;
  // Fills `frames` frames of signed 16-bit samples, left then right. Returns
  // the frames written: fewer than asked means the source has ended.
  virtual uint32_t Render(int16_t* buffer, uint32_t frames) = 0;
  // Rewinds to the source's start.
  virtual void Restart() = 0;
};

// 22050 at start; only 22050 and 44100 are taken, any other rate is ignored.
// A change takes effect at the next OpenDevice and for players created after it.
void SetPreviewSampleRate(int rate);
int GetPreviewSampleRate();
