// SoundCommand: the record the Sound natives post to the engine's ring and the
// music player applies directly. Each type reads some of the fields; times are
// envelope ticks (AudioSettings::samplesPerTick samples each).
#pragma once

#include <cstdint>

enum SoundCommandType : uint8_t {
  SOUND_TONE = 1,           // voice 0..3: frequency, wave, duty, level, ticks (duration), priority
  SOUND_NOISE = 2,          // voice 4: period, noiseMode, level, ticks (duration), priority
  SOUND_SLIDE = 3,          // slideFlags over ticks: targetFrequency, fadeLevel, targetDuty, targetPeriod
  SOUND_PLAY_SAMPLE = 4,    // voice 5..6: slot, playbackRate (0 = the slot's), loop
  SOUND_STOP_VOICE = 5,     // release, or silence
  SOUND_STOP_ALL = 6,
  SOUND_MASTER_VOLUME = 7,  // level
  SOUND_RELEASE = 8,        // ticks
  SOUND_ENVELOPE = 9,       // attack = ticks, decay = targetPeriod, release = period, sustain = level
  SOUND_VIBRATO = 10,       // depth = level, rate = duty (tenths of a hertz), delay = ticks
  SOUND_PWM = 11,
  SOUND_TREMOLO = 12,
};

enum SoundSlideFlag : uint8_t {
  SLIDE_FREQUENCY = 1,
  SLIDE_VOLUME = 2,
  SLIDE_DUTY = 4,
  SLIDE_NOISE_PERIOD = 8,
};

enum SoundWave : uint8_t { WAVE_SQUARE = 0, WAVE_TRIANGLE = 1, WAVE_SAW = 2, WAVE_PULSE = 3, WAVE_SINE = 4 };

enum NoiseMode : uint8_t { NOISE_WHITE = 0, NOISE_PERIODIC = 1, NOISE_SHORT = 2, NOISE_DARK = 3 };

constexpr int kToneVoices = 4;     // voices 0..3
constexpr int kNoiseVoice = 4;
constexpr int kFirstSampleVoice = 5;
constexpr int kVoiceCount = 7;
constexpr int kSampleSlots = 32;

struct SoundCommand {
  uint32_t playbackRate;
  uint32_t frequency;        // milliHertz
  uint32_t targetFrequency;  // milliHertz
  uint16_t period;
  uint16_t targetPeriod;
  uint16_t ticks;
  uint8_t type;
  uint8_t voice;
  uint8_t level;
  uint8_t fadeLevel;
  uint8_t wave;
  uint8_t noiseMode;
  uint8_t slot;
  uint8_t duty;
  uint8_t targetDuty;
  uint8_t priority;
  uint8_t slideFlags;
  uint8_t loop;
};
