// The synthesizer's voices, command ring and mixer. All arithmetic is integer:
// the rendered stream is the same on every machine.
#include "vm/sound/sound_engine.h"

#include <cstring>

#include "vm/sound/oscillators.h"

namespace {

constexpr int32_t kFullScale = kOscillatorFullScale;
constexpr uint16_t kTremoloStartPhase = 0x4000;  // a quarter cycle: the LFO starts at its peak (full gain)

// The phase step per sample is milliHertz × 2^32 / (sampleRate × 1000), computed in 64 bits so the
// shift cannot overflow. For 440000 mHz at 44100 Hz this is 42852281, so the 32-bit phase wraps
// about 440 times a second.
uint32_t IncrementFor(uint32_t milliHertz, uint32_t sampleRate) {
  return (uint32_t)(((uint64_t)milliHertz << 32) / ((uint64_t)sampleRate * 1000));
}

uint32_t DutyThreshold(uint32_t duty) { return (uint32_t)(((uint64_t)duty << 32) / 100); }

// A pulse keeps both a low and a high part: 0 becomes 1 and 100 becomes 99.
uint8_t ClampDuty(int32_t duty) { return (uint8_t)(duty < 1 ? 1 : duty > 99 ? 99 : duty); }

// LFO rates arrive in tenths of a hertz and are kept as phase steps per tick.
uint16_t LfoRate(uint8_t tenthsOfHertz) { return (uint16_t)((uint32_t)tenthsOfHertz * 65536 / 2400); }

// The LFO waveform: a 128-step sine over the 16-bit phase.
int32_t LfoSine(uint16_t phase) { return kSineTable[4 * (phase >> 9)]; }

// Counts down the LFO's delay, then advances its phase: false while delayed.
bool AdvanceLfo(Lfo* lfo) {
  // With a delay of 3, three ticks return false and the phase first moves on the fourth.
  if (lfo->delayLeft > 0) {
    lfo->delayLeft--;
    return false;
  }
  lfo->phase += lfo->rate;
  return true;
}

int32_t ToneSample(SoundVoice* voice) {
  uint32_t p = voice->phase;
  uint32_t dt = voice->currentIncrement;
  // The sample is taken at the phase before this step, so a note's first sample is at the phase
  // PlayTone set. The unsigned add wraps at 2^32, one cycle.
  voice->phase += dt;
  switch (voice->wave) {
    case WAVE_SQUARE:
      return SquareSample(p, dt);
    case WAVE_PULSE:
      return PulseSample(p, dt, voice->dutyThreshold);
    case WAVE_SAW:
      return SawSample(p, dt);
    case WAVE_TRIANGLE:
      return TriangleSample(p);
    case WAVE_SINE: {
      // The top 9 bits pick one of 512 entries and the next 16 bits are the fraction toward the
      // following entry; (i + 1) & 511 wraps entry 511 onto 0. The 32767 peak scales to 32767 ×
      // 16384 / 32768 = 16383.
      uint32_t i = p >> 23;
      int64_t f = (p >> 7) & 0xFFFF;
      int64_t v = kSineTable[i] + (((kSineTable[(i + 1) & 511] - kSineTable[i]) * f) >> 16);
      return (int32_t)(v * kFullScale / 32768);
    }
    default:
      return 0;
  }
}

int32_t NoiseSample(const AudioSettings& settings, SoundVoice* voice) {
  // The register steps at most once per sample and holds its value in between, so the level below
  // repeats until the next step.
  if (ClockNoise(&voice->noiseAccumulator, voice->noisePeriod, settings.noiseStepFactor)) {
    voice->noiseRegister = StepNoiseRegister(voice->noiseRegister, voice->noiseMode);
  }
  int32_t x = NoiseLevel(voice->noiseRegister);
  // Dark noise is a one-pole low-pass: each sample moves the filter 1/2^darkNoiseShift of the way
  // to the raw level. With shift 3, going from 0 toward 16384, the first sample gives 2048.
  if (voice->noiseMode == NOISE_DARK) {
    voice->darkFilter += (x - voice->darkFilter) >> settings.darkNoiseShift;
    x = voice->darkFilter;
  }
  return x;
}

int32_t SampleVoiceSample(const SoundEngine* engine, SoundVoice* voice) {
  // A slot index past the table counts as missing; a missing or emptied slot ends the voice
  // silently.
  const SampleSlot* slot = voice->slot < kSampleSlots ? &engine->slots[voice->slot] : nullptr;
  if (slot == nullptr || slot->data == nullptr || slot->length == 0) {
    voice->active = 0;
    return 0;
  }
  // The integer part of the 16.16 position is the byte index. The end is checked before reading,
  // so the voice stops on the sample after the last byte.
  if ((voice->samplePosition >> 16) >= slot->length) {
    if (!voice->loop) {
      voice->active = 0;
      return 0;
    }
    // The modulo keeps the fraction: with length 1000, position 1000.5 wraps to 0.5.
    voice->samplePosition %= (uint64_t)slot->length << 16;
  }
  // Scaling by 128 maps -128..127 onto -16384..16256, the oscillators' full scale.
  int32_t x = slot->data[voice->samplePosition >> 16] * 128;
  voice->samplePosition += voice->sampleStep;
  return x;
}

void EndVoice(SoundVoice* voice) {
  voice->active = 0;
  voice->stage = STAGE_IDLE;
  voice->priority = 0;
}

// Ramps from the current level to 0 over release × samplesPerTick samples; both callers start it
// only with release above 0. Level 200 (13107200) over 200 samples steps by -65536, one level per
// sample. The remainder that integer division leaves is dropped when VoiceOutput sets the level to
// the target at the end.
void StartRelease(const SoundEngine* engine, SoundVoice* voice) {
  voice->stage = STAGE_RELEASE;
  voice->envelopeTarget = 0;
  voice->envelopeSamples = (uint32_t)voice->release * engine->settings.samplesPerTick;
  voice->envelopeStep = -(int32_t)(voice->envelopeLevel / voice->envelopeSamples);
}

// One sample of an active voice, after its envelope and gain.
int32_t VoiceOutput(SoundEngine* engine, SoundVoice* voice) {
  int32_t x;
  // The sample flag wins over noise, and noise over tone. This is why each Play function sets all
  // three flags.
  if (voice->sample) {
    x = SampleVoiceSample(engine, voice);
  } else if (voice->noise) {
    x = NoiseSample(engine->settings, voice);
  } else {
    x = ToneSample(voice);
  }

  if (voice->envelopeSamples > 0) {
    // The signed step is added as unsigned; wrapping modulo 2^32 makes a negative step lower the
    // level.
    voice->envelopeLevel += (uint32_t)voice->envelopeStep;
    if (--voice->envelopeSamples == 0) {
      // At the end of a ramp the level is set exactly to the target, discarding per-sample
      // rounding, and the stage moves on.
      voice->envelopeLevel = (uint32_t)voice->envelopeTarget << 16;
      voice->volume = voice->envelopeTarget;
      switch (voice->stage) {
        case STAGE_ATTACK:
          if (voice->decay > 0 && voice->sustain < 255) {
            voice->stage = STAGE_DECAY;
            // Decay aims at sustain/255 of the attack's target: target 200 with sustain 128 decays
            // to 100.
            voice->envelopeTarget = (uint8_t)(voice->envelopeTarget * voice->sustain / 255);
            voice->envelopeSamples = (uint32_t)voice->decay * engine->settings.samplesPerTick;
            voice->envelopeStep =
                (int32_t)((((int64_t)voice->envelopeTarget << 16) - voice->envelopeLevel) / voice->envelopeSamples);
          } else {
            voice->stage = STAGE_SUSTAIN;
          }
          break;
        case STAGE_DECAY:
          voice->stage = STAGE_SUSTAIN;
          break;
        case STAGE_RELEASE:
          EndVoice(voice);
          break;
        default:
          break;
      }
    } else {
      voice->volume = (uint8_t)(voice->envelopeLevel >> 16);
    }
  }

  // Sample voices skip tremolo. Volume (0..255) times the 16.16 gain is divided by 255 × 65536
  // (0xFF0000), so volume 255 at gain 1.0 passes x unchanged.
  int64_t gain = voice->sample ? 0x10000 : voice->tremoloGain;
  int32_t out = (int32_t)((int64_t)voice->volume * x * gain / 0xFF0000);
  // Blends linearly from the old wave's last output into the new one as crossfadeSamples counts
  // down. With length 64 and 16 samples left, the output is 48/64 new and 16/64 old. The count is
  // only ever set to crossfadeLength, so a zero length never reaches the division.
  if (voice->crossfadeSamples > 0) {
    int64_t length = engine->settings.crossfadeLength;
    int64_t c = voice->crossfadeSamples;
    out = (int32_t)(((length - c) * out + c * voice->crossfadeStart) / length);
    voice->crossfadeSamples--;
  }
  voice->lastOutput = out;
  return out;
}

// The slow changes, once per envelope tick, of a tone or noise voice.
void TickVoice(SoundEngine* engine, SoundVoice* voice) {
  // The last tick sets slideTarget exactly, so rounding in slideStep never leaves the pitch off
  // target: base 1000 to 1300 over 3 ticks goes 1100, 1200, 1300.
  if (voice->slideTicks > 0) {
    if (--voice->slideTicks == 0) {
      voice->baseIncrement = voice->slideTarget;
    } else {
      voice->baseIncrement = (uint32_t)((int64_t)voice->baseIncrement + voice->slideStep);
    }
  }

  if (!voice->noise) {
    // Starting again from baseIncrement on each tick keeps vibrato swings from accumulating. It
    // also leaves the base pitch in place while the vibrato is delayed.
    voice->currentIncrement = voice->baseIncrement;
    if (voice->vibrato.depth > 0 && AdvanceLfo(&voice->vibrato)) {
      uint64_t a = (uint64_t)voice->vibrato.depth * 3900 / 255;  // depth 255: about a semitone
      // a / 65536 is the peak swing as a fraction of the base step: 3900 is about 5.95%, and depth
      // 128 gives 1957, about 3%. The sine then scales the swing between minus and plus that
      // amount.
      int64_t swing = (int64_t)((a * voice->baseIncrement) >> 16) * LfoSine(voice->vibrato.phase) / 32768;
      voice->currentIncrement = (uint32_t)((int64_t)voice->baseIncrement + swing);
    }
  }

  if (voice->dutyTicks > 0) {
    // Follows the frequency slide's pattern in 16.16 duty units, landing exactly on targetDuty.
    // The threshold is rebuilt on every slide tick.
    if (--voice->dutyTicks == 0) {
      voice->duty = voice->targetDuty;
      voice->dutyLevel = (uint32_t)voice->targetDuty << 16;
    } else {
      voice->dutyLevel += (uint32_t)voice->dutyStep;
      voice->duty = ClampDuty((int32_t)(voice->dutyLevel >> 16));
    }
    voice->dutyThreshold = DutyThreshold(voice->duty);
  }

  // PWM moves only the threshold, around the unchanged duty, by up to depth × 40 / 255 points.
  // Duty 50 at depth 255 swings 10..90; duty 30 at the same depth clamps to 1 at the trough.
  if (!voice->noise && voice->wave == WAVE_PULSE && voice->pwm.depth > 0 && AdvanceLfo(&voice->pwm)) {
    int32_t a = voice->pwm.depth * 40 / 255;
    uint8_t duty = ClampDuty(voice->duty + a * LfoSine(voice->pwm.phase) / 32768);
    voice->dutyThreshold = DutyThreshold(duty);
  }

  // Reset to 1.0 on every tick, so a delayed or switched-off tremolo leaves full gain.
  voice->tremoloGain = 0x10000;
  if (voice->tremolo.depth > 0 && AdvanceLfo(&voice->tremolo)) {
    // Gain falls from about 1.0 at the sine's peak to about 1 - depth/255 at its trough. At depth
    // 128 the trough takes 32896 off 65536, about 0.5.
    voice->tremoloGain = 0x10000 - (uint32_t)((32768 - LfoSine(voice->tremolo.phase)) * voice->tremolo.depth / 255);
  }

  if (voice->periodTicks > 0) {
    // Uses the same ramp pattern for the noise period, held at 1 or above.
    if (--voice->periodTicks == 0) {
      voice->noisePeriod = voice->targetPeriod;
      voice->periodLevel = (uint32_t)voice->targetPeriod << 16;
    } else {
      voice->periodLevel = (uint32_t)((int64_t)voice->periodLevel + voice->periodStep);
      uint32_t period = voice->periodLevel >> 16;
      voice->noisePeriod = (uint16_t)(period < 1 ? 1 : period);
    }
  }

  // A duration of 0 is never counted down, so that note plays until stopped. When a count ends, a
  // voice with a release fades out; otherwise it ends at once.
  if (voice->duration > 0 && --voice->duration == 0) {
    if (voice->release > 0 && voice->stage != STAGE_RELEASE) {
      StartRelease(engine, voice);
    } else {
      EndVoice(voice);
    }
  }
  // Ends a release whose ramp is no longer running, as after a volume slide with ticks 0, which
  // VoiceOutput alone would leave sounding.
  if (voice->stage == STAGE_RELEASE && voice->envelopeSamples == 0) EndVoice(voice);
}

void MixSamples(SoundEngine* engine, int16_t* out, uint32_t count) {
  for (uint32_t i = 0; i < count; i++) {
    int64_t sum = 0;
    for (SoundVoice& voice : engine->voices) {
      if (voice.active) sum += VoiceOutput(engine, &voice);
    }
    // Master 255 halves the voice sum (255 / 510), and the clamp is symmetric at ±32767. Seven
    // voices at 16384 sum to 114688, giving 57344 at master 255, which clips.
    int64_t y = sum * engine->masterVolume / 510;
    if (y > 32767) y = 32767;
    if (y < -32767) y = -32767;
    out[i] = (int16_t)y;

    // The tick counter lives in the engine, so ticks stay evenly spaced across render calls of any
    // length. Each tick runs after the sample it follows has been mixed.
    if (++engine->tickCounter >= engine->settings.samplesPerTick) {
      engine->tickCounter = 0;
      // Sample voices (5, 6) are skipped, so no tick-driven change reaches them.
      for (int v = 0; v <= kNoiseVoice; v++) {
        SoundVoice& voice = engine->voices[v];
        if (voice.active && !voice.sample) TickVoice(engine, &voice);
      }
    }
  }
}

// Stops every running ramp by zeroing its step and count; the targets stay, but nothing moves
// toward them.
void ClearSlides(SoundVoice* voice) {
  voice->envelopeStep = 0;
  voice->envelopeSamples = 0;
  voice->slideStep = 0;
  voice->slideTicks = 0;
  voice->dutyStep = 0;
  voice->dutyTicks = 0;
  voice->periodStep = 0;
  voice->periodTicks = 0;
}

// A new note's priority against the sound on the voice; the level it ramps from.
bool TakeVoice(const SoundVoice& voice, uint8_t priority, uint32_t* previous) {
  // Equal priority replaces the sounding note; only a lower one is refused. previous is a sounding
  // voice's 16.16 level, so an attack ramps from where the old note is, or from 0 out of silence.
  if (voice.active && priority < voice.priority) return false;
  *previous = voice.active ? voice.envelopeLevel : 0;
  return true;
}

void PlayTone(SoundEngine* engine, const SoundCommand& command) {
  if (command.voice >= kToneVoices || command.frequency == 0 || command.wave > WAVE_SINE) return;
  SoundVoice* voice = &engine->voices[command.voice];
  uint32_t previous;
  if (!TakeVoice(*voice, command.priority, &previous)) return;
  // A sounding voice keeps its phase for continuity and crossfades only when the wave changes.
  if (voice->active) {
    if (command.wave != voice->wave) {
      voice->crossfadeStart = voice->lastOutput;
      voice->crossfadeSamples = (uint16_t)engine->settings.crossfadeLength;
    }
  } else {
    voice->phase = command.wave == WAVE_TRIANGLE ? 1u << 30 : 0;  // the triangle starts at its zero crossing
  }
  voice->active = 1;
  voice->noise = 0;
  voice->sample = 0;
  voice->wave = command.wave;
  voice->baseIncrement = IncrementFor(command.frequency, engine->settings.sampleRate);
  voice->currentIncrement = voice->baseIncrement;
  // Each note restarts the LFOs and counts their delays again. Tremolo starts at its peak, so the
  // note begins at full gain.
  voice->vibrato.delayLeft = voice->vibrato.delay;
  voice->vibrato.phase = 0;
  voice->pwm.phase = 0;
  voice->pwm.delayLeft = voice->pwm.delay;
  voice->tremolo.phase = kTremoloStartPhase;
  voice->tremolo.delayLeft = voice->tremolo.delay;
  voice->tremoloGain = 0x10000;
  voice->duty = ClampDuty(command.duty);
  voice->dutyLevel = (uint32_t)voice->duty << 16;
  voice->targetDuty = voice->duty;
  voice->dutyThreshold = DutyThreshold(voice->duty);
  // Full level is set first. StartEnvelope lowers it to previous when there is an attack, and its
  // decay branch ramps down from this envelopeLevel.
  voice->volume = command.level;
  voice->envelopeTarget = command.level;
  voice->envelopeLevel = (uint32_t)command.level << 16;
  voice->priority = command.priority;
  voice->duration = command.ticks;
  voice->stage = STAGE_IDLE;
  // ClearSlides must run before StartEnvelope, whose ramp it would otherwise zero.
  ClearSlides(voice);
  voice->slideTarget = voice->baseIncrement;
  StartEnvelope(engine, voice, command.level, previous);
}

void PlayNoise(SoundEngine* engine, const SoundCommand& command) {
  if (command.voice != kNoiseVoice || command.noiseMode > NOISE_DARK) return;
  SoundVoice* voice = &engine->voices[kNoiseVoice];
  uint32_t previous;
  if (!TakeVoice(*voice, command.priority, &previous)) return;
  voice->active = 1;
  voice->noise = 1;
  voice->sample = 0;
  voice->noiseMode = command.noiseMode;
  voice->noisePeriod = command.period == 0 ? 1 : command.period;
  voice->periodLevel = (uint32_t)voice->noisePeriod << 16;
  voice->targetPeriod = voice->noisePeriod;
  // Every noise note restarts the same register sequence. Accumulator 0 makes ClockNoise step on
  // the first sample whenever the step factor is above 0.
  voice->noiseRegister = kNoiseSeed;
  voice->noiseAccumulator = 0;
  voice->darkFilter = 0;
  voice->volume = command.level;
  voice->envelopeTarget = command.level;
  voice->envelopeLevel = (uint32_t)command.level << 16;
  voice->priority = command.priority;
  voice->duration = command.ticks;
  voice->tremolo.phase = kTremoloStartPhase;
  voice->tremolo.delayLeft = voice->tremolo.delay;
  voice->tremoloGain = 0x10000;
  voice->pwm.depth = 0;
  voice->stage = STAGE_IDLE;
  ClearSlides(voice);
  StartEnvelope(engine, voice, command.level, previous);
}

void Slide(SoundEngine* engine, const SoundCommand& command) {
  // Any voice may be slid. The frequency, duty and period ramps advance in TickVoice, which skips
  // sample voices; the volume ramp runs in VoiceOutput for all voices.
  if (command.voice >= kVoiceCount) return;
  SoundVoice* voice = &engine->voices[command.voice];
  if (!voice->active) return;
  uint32_t ticks = command.ticks;

  if ((command.slideFlags & SLIDE_FREQUENCY) && command.targetFrequency != 0) {
    uint32_t target = IncrementFor(command.targetFrequency, engine->settings.sampleRate);
    voice->slideTarget = target;
    // Ticks 0 jumps at once. Otherwise the per-tick step is signed, so slides go down as well as
    // up.
    if (ticks == 0) {
      voice->baseIncrement = target;
      voice->currentIncrement = target;
      voice->slideTicks = 0;
    } else {
      voice->slideStep = ((int64_t)target - voice->baseIncrement) / ticks;
      voice->slideTicks = (uint16_t)ticks;
    }
  }

  if (command.slideFlags & SLIDE_VOLUME) {
    // Reuses the envelope ramp, replacing any attack or decay in progress. The stage is kept, so a
    // fade ending during STAGE_ATTACK still leads into a decay from the fade level.
    voice->envelopeTarget = command.fadeLevel;
    if (ticks == 0) {
      voice->volume = command.fadeLevel;
      voice->envelopeLevel = (uint32_t)command.fadeLevel << 16;
      voice->envelopeStep = 0;
      voice->envelopeSamples = 0;
    } else {
      voice->envelopeSamples = ticks * engine->settings.samplesPerTick;
      voice->envelopeStep =
          (int32_t)((((int64_t)command.fadeLevel << 16) - voice->envelopeLevel) / voice->envelopeSamples);
    }
  }

  if (command.slideFlags & SLIDE_DUTY) {
    voice->targetDuty = ClampDuty(command.targetDuty);
    if (ticks == 0) {
      voice->duty = voice->targetDuty;
      voice->dutyLevel = (uint32_t)voice->duty << 16;
      voice->dutyThreshold = DutyThreshold(voice->duty);
      voice->dutyTicks = 0;
    } else {
      voice->dutyStep = (int32_t)((((int64_t)voice->targetDuty << 16) - voice->dutyLevel) / ticks);
      voice->dutyTicks = (uint16_t)ticks;
    }
  }

  if (command.slideFlags & SLIDE_NOISE_PERIOD) {
    voice->targetPeriod = command.targetPeriod == 0 ? 1 : command.targetPeriod;
    if (ticks == 0) {
      voice->noisePeriod = voice->targetPeriod;
      voice->periodLevel = (uint32_t)voice->targetPeriod << 16;
      voice->periodTicks = 0;
    } else {
      voice->periodStep = (((int64_t)voice->targetPeriod << 16) - voice->periodLevel) / ticks;
      voice->periodTicks = (uint16_t)ticks;
    }
  }
}

void PlaySample(SoundEngine* engine, const SoundCommand& command) {
  if (command.voice < kFirstSampleVoice || command.voice >= kVoiceCount || command.slot >= kSampleSlots) return;
  const SampleSlot& slot = engine->slots[command.slot];
  if (slot.data == nullptr || slot.length == 0) return;
  SoundVoice* voice = &engine->voices[command.voice];
  voice->active = 1;
  voice->noise = 0;
  voice->sample = 1;
  voice->slot = command.slot;
  voice->samplePosition = 0;
  // playbackRate 0 uses the slot's own rate. The step is rate / sampleRate in 16.16 bytes: 22050
  // Hz at 44100 gives 32768, half a byte per output sample.
  uint32_t rate = command.playbackRate != 0 ? command.playbackRate : slot.rate;
  voice->sampleStep = (uint32_t)((uint64_t)rate * 65536 / engine->settings.sampleRate);
  voice->loop = command.loop ? 1 : 0;
  // A sample voice keeps the volume it last had; 0, as after a reset, becomes full level.
  if (voice->volume == 0) {
    voice->volume = 255;
    voice->envelopeLevel = 0xFF0000;
  }
  voice->envelopeTarget = voice->volume;
  // With priority 0, duration 0 and no envelope, it plays until its data runs out (unless it
  // loops) or it is stopped.
  voice->priority = 0;
  voice->duration = 0;
  voice->stage = STAGE_IDLE;
  ClearSlides(voice);
}

void StopVoice(SoundEngine* engine, uint8_t index) {
  if (index >= kVoiceCount) return;
  SoundVoice* voice = &engine->voices[index];
  // A tone or noise voice with a release fades out; setting duration to 0 keeps TickVoice's
  // countdown from cutting the fade short. Anything else is cut off, including a voice already
  // releasing.
  if (voice->active && !voice->sample && voice->release > 0 && voice->stage != STAGE_RELEASE) {
    voice->duration = 0;
    StartRelease(engine, voice);
  } else {
    SilenceVoice(voice);
  }
}

// Vibrato, PWM and tremolo: depth, rate and the delay that the next note waits.
// Depth 0 switches the effect off at once.
void SetLfo(SoundVoice* voice, const SoundCommand& command) {
  // Any type other than SOUND_VIBRATO or SOUND_PWM selects the tremolo. The delay is copied into
  // delayLeft only when a note starts, so a new delay waits for the next note.
  Lfo* lfo = command.type == SOUND_VIBRATO ? &voice->vibrato : command.type == SOUND_PWM ? &voice->pwm : &voice->tremolo;
  lfo->depth = command.level;
  lfo->rate = LfoRate(command.duty);
  lfo->delay = command.ticks;
  // A nonzero depth acts from the next tick with the current phase. Depth 0 also resets the LFO
  // and restores the unmodulated step, threshold or gain at once.
  if (command.level != 0) return;
  lfo->phase = 0;
  lfo->delayLeft = 0;
  if (command.type == SOUND_VIBRATO) {
    voice->currentIncrement = voice->baseIncrement;
  } else if (command.type == SOUND_PWM) {
    voice->dutyThreshold = DutyThreshold(voice->duty);
  } else {
    voice->tremoloGain = 0x10000;
  }
}

void ClearSlot(SoundEngine* engine, int index) {
  SampleSlot& slot = engine->slots[index];
  // The free callback receives the data and its length; a slot without a callback is only
  // forgotten.
  if (slot.data != nullptr && slot.freeData != nullptr) slot.freeData(const_cast<int8_t*>(slot.data), slot.length);
  // Sample voices on this slot are silenced before the slot is zeroed, so none keeps reading it.
  // index must be 0..kSampleSlots-1; nothing here checks it.
  for (int v = kFirstSampleVoice; v < kVoiceCount; v++) {
    SoundVoice& voice = engine->voices[v];
    if (voice.sample && voice.slot == index) SilenceVoice(&voice);
  }
  slot = SampleSlot{};
}

}  // namespace

void SilenceVoice(SoundVoice* voice) {
  // Unlike EndVoice alone, this also stops every running ramp.
  EndVoice(voice);
  ClearSlides(voice);
}

void StartEnvelope(SoundEngine* engine, SoundVoice* voice, uint8_t volume, uint32_t previous) {
  uint32_t samplesPerTick = engine->settings.samplesPerTick;
  // With an attack, the ramp starts at previous. For volume 200 from 0, over 2 ticks of 100
  // samples, the step is 65536, one level per sample.
  if (voice->attack > 0) {
    voice->volume = (uint8_t)(previous >> 16);
    voice->envelopeLevel = previous;
    voice->stage = STAGE_ATTACK;
    voice->envelopeTarget = volume;
    voice->envelopeSamples = (uint32_t)voice->attack * samplesPerTick;
    voice->envelopeStep = (int32_t)((((int64_t)volume << 16) - previous) / voice->envelopeSamples);
  } else if (voice->decay > 0 && voice->sustain != 255) {
    voice->stage = STAGE_DECAY;
    voice->envelopeTarget = (uint8_t)(voice->sustain * volume / 255);
    voice->envelopeSamples = (uint32_t)voice->decay * samplesPerTick;
    voice->envelopeStep =
        (int32_t)((((int64_t)voice->envelopeTarget << 16) - voice->envelopeLevel) / voice->envelopeSamples);
  } else {
    voice->stage = STAGE_SUSTAIN;
  }
}

void ApplySoundCommand(SoundEngine* engine, const SoundCommand& command) {
  switch (command.type) {
    case SOUND_TONE:
      PlayTone(engine, command);
      break;
    case SOUND_NOISE:
      PlayNoise(engine, command);
      break;
    case SOUND_SLIDE:
      Slide(engine, command);
      break;
    case SOUND_PLAY_SAMPLE:
      PlaySample(engine, command);
      break;
    case SOUND_STOP_VOICE:
      StopVoice(engine, command.voice);
      break;
    case SOUND_STOP_ALL:
      for (SoundVoice& voice : engine->voices) SilenceVoice(&voice);
      break;
    case SOUND_MASTER_VOLUME:
      engine->masterVolume = command.level;
      break;
    case SOUND_RELEASE:
      // Envelope and release settings exist only for voices 0..4. They are read when a note starts
      // or a release begins.
      if (command.voice <= kNoiseVoice) engine->voices[command.voice].release = command.ticks;
      break;
    case SOUND_ENVELOPE:
      if (command.voice <= kNoiseVoice) {
        SoundVoice& voice = engine->voices[command.voice];
        voice.attack = command.ticks;
        voice.decay = command.targetPeriod;
        voice.release = command.period;
        voice.sustain = command.level;
      }
      break;
    case SOUND_VIBRATO:
    case SOUND_PWM:
      // Vibrato and PWM reach only tone voices; tremolo also reaches the noise voice.
      if (command.voice < kToneVoices) SetLfo(&engine->voices[command.voice], command);
      break;
    case SOUND_TREMOLO:
      if (command.voice <= kNoiseVoice) SetLfo(&engine->voices[command.voice], command);
      break;
    default:
      break;
  }
}

PostResult PostSoundCommand(SoundEngine* engine, const SoundCommand& command) {
  if (command.type == 0) return POST_INVALID;
  if (engine->count >= kCommandRingSlots) {
    // Silencing everything must get through: it supersedes whatever waits.
    if (command.type != SOUND_STOP_ALL) return POST_RING_FULL;
    // The ring is emptied before the stop is stored, so the stop becomes the only queued command.
    engine->readIndex = engine->writeIndex = engine->count = 0;
  }
  // count, not the two indices, tells full from empty, since the indices are equal in both cases.
  engine->ring[engine->writeIndex] = command;
  engine->writeIndex = (engine->writeIndex + 1) % kCommandRingSlots;
  engine->count++;
  return POST_STORED;
}

void ResetSoundEngine(SoundEngine* engine, const AudioSettings& settings) {
  engine->settings = settings;
  engine->readIndex = engine->writeIndex = engine->count = 0;
  // Slots are cleared before the voices are zeroed, because ClearSlot frees data through each
  // slot's callback and checks the sample voices that the memset then wipes.
  for (int slot = 0; slot < kSampleSlots; slot++) ClearSlot(engine, slot);
  UnloadMusicData(engine);
  std::memset(engine->voices, 0, sizeof engine->voices);
  // The seed must be nonzero: a zero register stays zero in the periodic, white and dark modes.
  for (SoundVoice& voice : engine->voices) voice.noiseRegister = kNoiseSeed;
  engine->masterVolume = 255;
  engine->tickCounter = 0;
}

void SoundEngineRender(SoundEngine* engine, int16_t* out, uint32_t sampleCount) {
  // Every queued command applies before any sample of this buffer, so all of them land on its
  // first sample.
  while (engine->count > 0) {
    SoundCommand command = engine->ring[engine->readIndex];
    engine->readIndex = (engine->readIndex + 1) % kCommandRingSlots;
    engine->count--;
    ApplySoundCommand(engine, command);
  }

  // Mix in chunks that end where the next music event is due, so that events
  // land on their exact sample.
  MusicPlayer& music = engine->music;
  uint32_t done = 0;
  while (done < sampleCount) {
    StepSequencer(engine);
    uint32_t n = sampleCount - done;
    // While a music event is pending, each chunk stops at it, so the next pass calls StepSequencer
    // exactly there. With 512 samples asked and the event 100 away, 100 are mixed, then the rest.
    bool waiting = music.playing && !music.paused && music.samplesToNextEvent != 0;
    if (waiting && music.samplesToNextEvent < n) n = (uint32_t)music.samplesToNextEvent;
    MixSamples(engine, out + done, n);
    if (waiting) music.samplesToNextEvent -= n;
    done += n;
  }
}

void StoreSample(SoundEngine* engine, int slot, const int8_t* data, uint32_t length, uint32_t rate,
                 SoundDataFree freeData) {
  // Frees the old data and silences any sample voice on it before the new pointer is stored; slot
  // must be 0..kSampleSlots-1.
  ClearSlot(engine, slot);
  engine->slots[slot] = SampleSlot{data, length, rate, freeData};
}

bool UnloadSample(SoundEngine* engine, int slot) {
  // An empty slot is left alone and reports false.
  if (engine->slots[slot].data == nullptr) return false;
  ClearSlot(engine, slot);
  return true;
}

bool SampleSlotFilled(const SoundEngine* engine, int slot) { return engine->slots[slot].data != nullptr; }

bool IsVoiceActive(const SoundEngine* engine, int voice) {
  // Unlike the slot functions, this checks its index.
  return voice >= 0 && voice < kVoiceCount && engine->voices[voice].active;
}
