// The synthesizer: seven voices (0..3 tone, 4 noise, 5..6 sample), 32 sample
// slots, a master volume and the music player, rendered in integer fixed point
// into mono signed 16-bit samples.
//
// Threads: SoundEngineRender runs on the audio callback thread; every other
// entry point is called from the interpreter thread with the audio device
// locked, and the callback holds the same lock while it renders, so the
// engine needs no lock of its own. Rendering never allocates or frees: sample
// and music data are released only by the interpreter-thread entry points.
//
// Fixed point: levels are 16.16 (0..255 << 16), oscillator phases are 32-bit
// (one cycle = 2^32), sample positions and steps are 16.16 bytes.
#pragma once

#include <cstdint>

#include "vm/sound/audio_settings.h"
#include "vm/sound/music_player.h"
#include "vm/sound/sound_command.h"

constexpr int kCommandRingSlots = 128;

enum EnvelopeStage : uint8_t { STAGE_IDLE = 0, STAGE_ATTACK = 1, STAGE_DECAY = 2, STAGE_SUSTAIN = 3, STAGE_RELEASE = 4 };

enum PostResult { POST_STORED = 0, POST_RING_FULL = 1, POST_INVALID = 2 };

struct SampleSlot {
  const int8_t* data;  // signed 8-bit mono
  uint32_t length;     // bytes
  uint32_t rate;       // Hz
  SoundDataFree freeData;
};

// A low-frequency oscillator (vibrato, PWM, tremolo). The phase advances by
// `rate` once per tick after `delay` ticks of each note; depth 0 is off.
struct Lfo {
  uint16_t phase;
  uint16_t rate;  // tenths of a hertz x 65536 / 2400
  uint8_t depth;
  uint16_t delay;
  uint16_t delayLeft;
};

struct SoundVoice {
  uint8_t active;
  uint8_t noise;
  uint8_t sample;
  uint8_t wave;
  uint8_t noiseMode;
  uint32_t phase;
  uint32_t baseIncrement;  // phase step per sample without vibrato
  uint32_t dutyThreshold;  // duty x 2^32 / 100
  uint16_t noisePeriod;    // register steps once per period samples at 22050 Hz
  uint32_t noiseAccumulator;
  uint16_t noiseRegister;
  int32_t darkFilter;
  uint8_t volume;  // level used by the mixer
  uint8_t slot;
  uint64_t samplePosition;  // 16.16 bytes
  uint32_t sampleStep;      // 16.16
  uint8_t loop;
  uint8_t duty;
  uint8_t envelopeTarget;
  uint8_t targetDuty;
  uint8_t priority;   // of the sound now playing; 0 when idle
  uint16_t duration;  // ticks left; 0 = no limit
  uint32_t envelopeLevel;  // 16.16
  int32_t envelopeStep;    // per sample
  uint32_t envelopeSamples;
  uint32_t slideTarget;  // increment at the end of a frequency slide
  int64_t slideStep;     // per tick
  uint16_t slideTicks;
  uint32_t dutyLevel;  // 16.16
  int32_t dutyStep;    // per tick
  uint16_t dutyTicks;
  uint32_t periodLevel;  // 16.16 noise period
  int64_t periodStep;    // per tick
  uint16_t targetPeriod;
  uint16_t periodTicks;
  uint16_t attack;
  uint16_t decay;
  uint16_t release;
  uint8_t sustain;
  uint8_t stage;
  uint32_t currentIncrement;  // base increment plus vibrato
  Lfo vibrato;
  Lfo pwm;
  Lfo tremolo;
  uint32_t tremoloGain;  // 16.16, 0x10000 = 1.0
  int32_t lastOutput;
  int32_t crossfadeStart;
  uint16_t crossfadeSamples;
};

struct SoundEngine {
  AudioSettings settings;
  SoundCommand ring[kCommandRingSlots];
  uint32_t readIndex;
  uint32_t writeIndex;
  uint32_t count;
  SoundVoice voices[kVoiceCount];
  SampleSlot slots[kSampleSlots];
  MusicPlayer music;
  uint16_t tickCounter;  // samples since the last envelope tick
  uint8_t masterVolume;
};

// Empties the ring, frees every sample slot and the music, zeroes the voices;
// master volume 255. Sets the engine's output settings.
void ResetSoundEngine(SoundEngine* engine, const AudioSettings& settings);
PostResult PostSoundCommand(SoundEngine* engine, const SoundCommand& command);
void ApplySoundCommand(SoundEngine* engine, const SoundCommand& command);
// Runs the posted commands, then renders `sampleCount` samples (any count).
void SoundEngineRender(SoundEngine* engine, int16_t* out, uint32_t sampleCount);
// The envelope of a new note of `volume`; `previous` is the voice's level before it.
void StartEnvelope(SoundEngine* engine, SoundVoice* voice, uint8_t volume, uint32_t previous);

// Frees the slot's old data (silencing a sample voice that plays it), then
// stores the new data, which the engine owns from then on.
void StoreSample(SoundEngine* engine, int slot, const int8_t* data, uint32_t length, uint32_t rate,
                 SoundDataFree freeData);
// False when the slot was empty.
bool UnloadSample(SoundEngine* engine, int slot);
bool SampleSlotFilled(const SoundEngine* engine, int slot);
bool IsVoiceActive(const SoundEngine* engine, int voice);

// Silences a voice at once: no release, no envelope ramp, no slide.
void SilenceVoice(SoundVoice* voice);
// A voice that sounds for a caller that outranks priority-0 notes (a sound effect).
inline bool VoiceHeldByEffect(const SoundVoice& voice) { return voice.active && voice.priority > 0; }

// The published tables: sine[i] = round(32767 sin(2 pi i / 512)) and the note
// frequencies round(440000 x 2^((n - 69) / 12)) milliHertz.
extern const int16_t* const kSineTable;
extern const uint32_t* const kNoteMilliHertz;
