/*
 * Holds the process-wide preview sample rate in an atomic, so any thread can read or set it.
 */
#include "ide/music/synth/preview_source.h"

#include <atomic>

namespace {

std::atomic<int> g_previewSampleRate{kPreviewDefaultRate};

}  // namespace

void SetPreviewSampleRate(int rate) {
  if (rate == 22050 || rate == 44100) g_previewSampleRate.store(rate);
}

int GetPreviewSampleRate() { return g_previewSampleRate.load(); }
