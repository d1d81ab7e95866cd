// One voice of the tracker player: four tone voices (0..3) and the noise voice
// (4). A voice sounds one note: its oscillator (shared with the VM's engine,
// vm/sound/oscillators.h), a 14-bit level with a per-sample envelope ramp,
// per-sample LFOs (vibrato, PWM, tremolo), and the per-song-tick decay and
// slides that the player advances.
//
// Units: phases are 32-bit (a cycle is 2^32); levels 0..16384 (full scale);
// envelope lengths in envelope units of 1/240 s; LFO and vibrato delays in
// samples. Integer arithmetic only, except the per-song-tick slides. No call
// allocates.
#pragma once

#include <cstdint>

#include "vm/sound/audio_settings.h"

struct TSongInstrumentSpec;
using TSongInstrument = TSongInstrumentSpec;  // the song document's instrument record

enum TEnvelopeStage : int32_t { esOff = 0, esAttack = 1, esDecay = 2, esSustain = 3, esRelease = 4 };

// The constants of the output rate R (22050 or 44100).
struct TVoiceRate {
  uint32_t SampleRate;
  // The VM's settings at R. Its samplesPerTick is the envelope unit (1/240 s,
  // 92 or 184 samples), not the song's tick.
  AudioSettings Audio;
};

TVoiceRate MakeVoiceRate(uint32_t sampleRate);

// f milli-hertz as a phase step per sample: f x 2^32 div (R x 1000), 0 for f <= 0.
uint32_t PhaseStepOf(int64_t milliHertz, uint32_t sampleRate);
// An LFO's phase step for r tenths of a hertz.
uint32_t LfoStepOf(int32_t tenthsOfHertz, uint32_t sampleRate);
// m ms as envelope units, rounded up; 0 for m <= 0.
int32_t EnvelopeUnits(int32_t milliseconds);
// d x R div 1000 samples; 0 for d <= 0.
uint32_t DelaySamples(int32_t milliseconds, uint32_t sampleRate);
// duty x (2^32 - 1) div 100, the duty clamped to 1..99 first.
uint32_t DutyThresholdOf(int32_t duty);
// Below 1 becomes 50, above 99 becomes 99.
int32_t NormalDuty(int32_t duty);
// A song's tick length: below 1 becomes 72 ms, above 255 becomes 255.
int32_t NormalTickMs(int32_t tickMs);
// A song's volume: below 1 becomes 185, above 255 becomes 255.
int32_t NormalSongVolume(int32_t volume);

struct TLfo {
  int32_t Depth = 0;
  uint32_t Step = 0;
  uint32_t Phase = 0;
  uint32_t DelayLeft = 0;  // samples
};

struct TPlayerVoice {
  bool Active = false;
  bool IsNoise = false;
  int32_t Wave = 0;
  int32_t NoiseMode = 0;
  int32_t Note = -1;
  uint32_t Phase = 0;
  uint32_t PhaseStep = 0;
  uint32_t DutyThreshold = 0;
  int32_t Period = 1;
  uint32_t PeriodCounter = 0;  // 16.16 samples at 22050 Hz
  uint16_t ShiftRegister = 0xACE1;
  int32_t DarkLevel = 0;
  int32_t BaseVolume = 0;
  int32_t Level = 0;
  // Per-song-tick decay of a note without envelope.
  int32_t DecayTotal = 0;
  int32_t DecayLeft = 0;
  // Per-song-tick slides.
  int32_t NoiseSlideTotal = 0;
  int32_t NoiseSlideLeft = 0;
  int32_t NoiseSlideFrom = 0;
  int32_t NoiseSlideTo = 0;
  int32_t ToneSlideTotal = 0;
  int32_t ToneSlideLeft = 0;
  uint32_t ToneSlideFrom = 0;
  uint32_t ToneSlideTo = 0;
  // Envelope: ramps over whole envelope units, stepped every sample.
  bool EnvelopeOn = false;
  int32_t Stage = esOff;
  int32_t Peak = 0;
  int32_t SustainLevel = 0;
  int32_t AttackUnits = 0;
  int32_t DecayUnits = 0;
  int32_t ReleaseUnits = 0;
  int64_t RampLeft = 0;
  int64_t RampTotal = 0;
  int32_t RampFrom = 0;
  int32_t RampTarget = 0;
  TLfo Vibrato;
  TLfo Pwm;
  int32_t PwmBaseDuty = 50;
  TLfo Tremolo;
  int32_t LastOutput = 0;
  int32_t FadeStart = 0;
  int32_t FadeLeft = 0;
};

// What a note needs of the player: the song volume 0..255 and the channel's duty.
struct TNoteContext {
  int32_t SongVolume;
  int32_t ChannelDuty;
};

// Note 0..127 on a tone voice (other notes do nothing); `volume` -1 takes the
// instrument's. `instrument` is the channel's, already resolved to the default
// one when outside the song's table.
void NoteOnTone(TPlayerVoice& voice, int32_t note, const TSongInstrument& instrument, int32_t volume,
                const TNoteContext& context, const TVoiceRate& rate);
void NoteOnNoise(TPlayerVoice& voice, int32_t period, const TSongInstrument& instrument, int32_t volume,
                 const TNoteContext& context, const TVoiceRate& rate);
// A new volume for the sounding tone note (a cell with volume and no note).
void SetVoiceVolume(TPlayerVoice& voice, int32_t volume, int32_t songVolume);
// Ramps to 0 over the release when the envelope has one; otherwise stops at once.
void ReleasePlayerVoice(TPlayerVoice& voice, const TVoiceRate& rate);
void StopPlayerVoice(TPlayerVoice& voice);
// The tone-slide command: to `milliHertz` over `ticks` song ticks (at once below 1).
void StartToneSlide(TPlayerVoice& voice, int32_t milliHertz, int32_t ticks, const TVoiceRate& rate);
// The per-song-tick work: decay, then the noise and tone slides.
void TickPlayerVoice(TPlayerVoice& voice);

// One sample of the envelope ramp.
void StepEnvelope(TPlayerVoice& voice, const TVoiceRate& rate);
// The voice's next sample, -16384..16384.
int32_t RenderVoiceSample(TPlayerVoice& voice, const TVoiceRate& rate);
