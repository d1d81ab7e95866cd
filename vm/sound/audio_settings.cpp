/*
 * Derives the synthesizer's timing quantities from one sample rate and picks that rate from the
 * environment: AudioSettingsFromEnvironment reads the variable, ParseSampleRate accepts only the
 * two supported rates, and MakeAudioSettings derives the rest.
 */
#include "vm/sound/audio_settings.h"

#include <cstdlib>

AudioSettings MakeAudioSettings(uint32_t sampleRate) {
  AudioSettings settings;
  settings.sampleRate = sampleRate;
  // Rounds to the nearest sample: 22050 gives 22170 / 240 = 92, and 44100 gives 184.
  settings.samplesPerTick = (sampleRate + 120) / 240;
  settings.noiseStepFactor = 1445068800u / sampleRate;
  settings.crossfadeLength = sampleRate * 48 / 22050;
  settings.darkNoiseShift = sampleRate == 44100 ? 4 : 3;
  return settings;
}

bool ParseSampleRate(const char* text, uint32_t* rate) {
  if (text == nullptr || *text == '\0') return false;
  uint32_t value = 0;
  for (const char* c = text; *c != '\0'; c++) {
    // The bound stops overflow: the value is refused as soon as it passes 100000, far above either
    // accepted rate.
    if (*c < '0' || *c > '9' || value > 100000) return false;
    value = value * 10 + (uint32_t)(*c - '0');
  }
  if (value != 22050 && value != 44100) return false;
  *rate = value;
  return true;
}

AudioSettings AudioSettingsFromEnvironment(FILE* warnings) {
  const char* text = std::getenv("ZORV_AUDIO_SAMPLE_RATE");
  uint32_t rate = kDefaultSampleRate;
  if (text != nullptr && !ParseSampleRate(text, &rate)) {
    std::fprintf(warnings, "[Sound] ZORV_AUDIO_SAMPLE_RATE=%s ignored (use 22050 or 44100)\n", text);
    rate = kDefaultSampleRate;
  }
  return MakeAudioSettings(rate);
}
