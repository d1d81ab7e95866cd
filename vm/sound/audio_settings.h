// Output settings of the synthesizer: the sample rate and the quantities
// derived from it. Chosen once per process and never changed afterwards.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr uint32_t kDefaultSampleRate = 22050;

struct AudioSettings {
  uint32_t sampleRate;        // 22050 or 44100
  uint32_t samplesPerTick;    // one envelope tick, about 1/240 s: (rate + 120) / 240
  uint32_t noiseStepFactor;   // 65536 x 22050 / rate: the noise clock runs at 22050 Hz at any rate
  uint32_t crossfadeLength;   // samples of a wave-change crossfade: rate x 48 / 22050
  uint32_t darkNoiseShift;    // low-pass strength of dark noise
};

AudioSettings MakeAudioSettings(uint32_t sampleRate);

// The rate named by the text of ZORV_AUDIO_SAMPLE_RATE: a decimal 22050 or 44100.
// Anything else (a null text included) is refused.
bool ParseSampleRate(const char* text, uint32_t* rate);

// Reads ZORV_AUDIO_SAMPLE_RATE. A value that is set but refused is reported
// on `warnings` and the default rate is kept.
AudioSettings AudioSettingsFromEnvironment(FILE* warnings);

// Script durations (milliseconds) as envelope ticks, rounded up: 0 stays 0.
inline uint32_t MillisecondsToTicks(uint32_t ms) {
  return (uint32_t)(((uint64_t)ms * 240 + 999) / 1000);
}
