/*
 * Synthesises one voice of the tracker player. NoteOnTone and NoteOnNoise set the oscillator and
 * call StartLevel, which sets the volume, the per-tick decay or the envelope, and the tremolo.
 * TickPlayerVoice does the per-song-tick decay and slides; StepEnvelope and RenderVoiceSample run
 * per sample. Envelope ramps and LFO steps are sized from the TVoiceRate, so a note lasts the same
 * time at either output rate. SetVoiceVolume, ReleasePlayerVoice and StopPlayerVoice change a
 * sounding note.
 */
#include "ide/music/synth/player_voice.h"

#include <algorithm>
#include <cmath>

#include "ide/music/core/note_names.h"
#include "ide/music/synth/song_def.h"
#include "vm/sound/oscillators.h"
#include "vm/sound/sound_engine.h"

namespace {

// A quarter of the 2^32 cycle, the sine's peak. Tremolo starts here, so a note begins at full
// gain; a fresh triangle voice also starts its phase here.
constexpr uint32_t kQuarterCycle = 0x40000000u;
constexpr int32_t kFullLevel = kOscillatorFullScale;

// The LFO waveform: every fourth entry of the sine table, by the top 7 bits of the phase.
int32_t LfoSine(uint32_t phase) { return kSineTable[(phase >> 25) * 4]; }

// Counts the delay down first; false while it runs.
bool AdvanceLfo(TLfo& lfo) {
  // Counted in samples, one per call.
  if (lfo.DelayLeft > 0) {
    lfo.DelayLeft--;
    return false;
  }
  lfo.Phase += lfo.Step;
  return true;
}

void StartLfo(TLfo& lfo, int32_t depth, int32_t rate, int32_t delayMs, uint32_t phase, uint32_t sampleRate) {
  lfo.Depth = std::clamp(depth, 0, 255);
  // Rate 0 gives step 0, so the phase holds and the modulation stays at its starting value.
  lfo.Step = rate == 0 ? 0 : LfoStepOf(rate, sampleRate);
  lfo.Phase = phase;
  lfo.DelayLeft = DelaySamples(delayMs, sampleRate);
}

// A ramp of the level from where it is to `target` over whole envelope units.
void StartRamp(TPlayerVoice& voice, int32_t target, int32_t units, const TVoiceRate& rate) {
  voice.RampFrom = voice.Level;
  voice.RampTarget = target;
  // For example, 3 units at 22050 Hz, at 92 samples per unit, give a ramp of 276 samples.
  voice.RampTotal = static_cast<int64_t>(units) * rate.Audio.samplesPerTick;
  voice.RampLeft = voice.RampTotal;
  // With no length the level jumps to the target, and StepEnvelope ignores a RampLeft of 0 or
  // less.
  if (voice.RampTotal <= 0) voice.Level = target;
}

// Both volumes 0..255, so a level never passes full scale.
int32_t NoteLevel(int32_t songVolume, int32_t volume) {
  // 65025 is 255 x 255, so both volumes at 255 give exactly full scale; 185 and 255 give 185 x
  // 16384 / 255 = 11886.
  return static_cast<int32_t>(static_cast<int64_t>(kSongVolumeRange.Clamp(songVolume)) *
                              kSongVolumeRange.Clamp(volume) * kFullLevel / 65025);
}

// Steps 1 (remembered start level) and 5-7 shared by tone and noise notes:
// volume, tick decay, envelope, tremolo.
void StartLevel(TPlayerVoice& voice, int32_t startLevel, const TSongInstrument& instrument, int32_t volume,
                const TNoteContext& context, const TVoiceRate& rate) {
  // Volume -1 or any negative volume takes the instrument's volume.
  const int32_t v = std::clamp(volume >= 0 ? volume : instrument.Volume, 0, 255);
  voice.BaseVolume = NoteLevel(context.SongVolume, v);
  voice.Level = voice.BaseVolume;
  voice.DecayTotal = voice.DecayLeft = instrument.DecayTicks;
  voice.NoiseSlideLeft = voice.NoiseSlideTotal = 0;
  voice.ToneSlideLeft = voice.ToneSlideTotal = 0;

  // Any nonzero attack, decay or release turns the envelope on. The ramp then owns the level, so
  // the per-tick decay is zeroed below.
  voice.EnvelopeOn = instrument.AttackMs > 0 || instrument.DecayMs > 0 || instrument.ReleaseMs > 0;
  voice.Peak = voice.BaseVolume;
  voice.SustainLevel =
      static_cast<int32_t>(static_cast<int64_t>(std::clamp(instrument.Sustain, 0, 255)) * voice.BaseVolume / 255);
  voice.AttackUnits = EnvelopeUnits(instrument.AttackMs);
  voice.DecayUnits = EnvelopeUnits(instrument.DecayMs);
  voice.ReleaseUnits = EnvelopeUnits(instrument.ReleaseMs);
  voice.RampLeft = voice.RampTotal = 0;
  if (!voice.EnvelopeOn) {
    voice.Stage = esOff;
  } else {
    voice.DecayTotal = voice.DecayLeft = 0;
    if (voice.AttackUnits > 0) {
      voice.Stage = esAttack;
      // Attack rises from the level of a voice that was still sounding, or from 0 on a silent one.
      voice.Level = startLevel;
      StartRamp(voice, voice.Peak, voice.AttackUnits, rate);
    } else if (voice.DecayUnits > 0 && voice.SustainLevel < voice.Peak) {
      voice.Stage = esDecay;
      voice.Level = voice.Peak;
      StartRamp(voice, voice.SustainLevel, voice.DecayUnits, rate);
    } else {
      voice.Stage = esSustain;
      voice.Level = voice.Peak;
    }
  }
  StartLfo(voice.Tremolo, instrument.TremoloDepth, instrument.TremoloRate, instrument.TremoloDelay, kQuarterCycle,
           rate.SampleRate);
}

uint32_t SlideValue(double from, double to, int32_t total, int32_t left) {
  // Linear by ticks elapsed: from 100 to 200 over 4 ticks, with 3 left, gives 125. Results below 0
  // become 0.
  return static_cast<uint32_t>(std::max(0.0, std::nearbyint(from + (to - from) * (total - left) / total)));
}

int32_t SineSample(uint32_t p) {
  // The top 9 bits index the 512-entry table, and the next 16 bits interpolate toward the
  // following entry, which wraps after 511.
  const uint32_t i = p >> 23;
  const int64_t f = (p >> 7) & 0xFFFF;
  const int64_t v = kSineTable[i] + f * (kSineTable[(i + 1) & 511] - kSineTable[i]) / 65536;
  return static_cast<int32_t>(v * kFullLevel / 32768);
}

int32_t ToneWave(TPlayerVoice& voice) {
  uint32_t step = voice.PhaseStep;
  if (voice.Vibrato.Depth > 0 && AdvanceLfo(voice.Vibrato)) {
    // Depth 255 gives k = 3900, a swing of up to 3900 / 65536, about 6% of the step, either way.
    const int64_t k = static_cast<int64_t>(voice.Vibrato.Depth) * 3900 / 255;
    const int64_t swing = LfoSine(voice.Vibrato.Phase) * ((static_cast<int64_t>(step) * k) >> 16) / 32768;
    step = static_cast<uint32_t>(static_cast<int64_t>(step) + swing);
  }
  const uint32_t p = voice.Phase;
  voice.Phase += step;

  uint32_t threshold = voice.DutyThreshold;
  if (voice.Wave == WAVE_PULSE && voice.Pwm.Depth > 0 && AdvanceLfo(voice.Pwm)) {
    // The duty moves up to Depth x 40 / 255 points around the base: depth 255 swings 50 over
    // 10..90. DutyThresholdOf then clamps the result to 1..99.
    const int32_t duty = (voice.Pwm.Depth * 40 / 255) * LfoSine(voice.Pwm.Phase) / 32768 + voice.PwmBaseDuty;
    threshold = DutyThresholdOf(duty);
  }
  switch (voice.Wave) {
    case WAVE_SQUARE:
      return SquareSample(p, step);
    case WAVE_TRIANGLE:
      return TriangleSample(p);
    case WAVE_SAW:
      return SawSample(p, step);
    case WAVE_PULSE:
      return PulseSample(p, step, threshold);
    case WAVE_SINE:
      return SineSample(p);
    default:
      return 0;
  }
}

int32_t NoiseWave(TPlayerVoice& voice, const TVoiceRate& rate) {
  const uint32_t period = static_cast<uint32_t>(std::clamp(voice.Period, 1, 65535));
  // The shift register advances only when ClockNoise reports a step of the period counter.
  if (ClockNoise(&voice.PeriodCounter, period, rate.Audio.noiseStepFactor)) {
    voice.ShiftRegister = StepNoiseRegister(voice.ShiftRegister, static_cast<uint8_t>(voice.NoiseMode));
  }
  int32_t w = NoiseLevel(voice.ShiftRegister);
  if (voice.NoiseMode == NOISE_DARK) {
    // Truncated toward zero (the VM's filter shifts, which floors).
    voice.DarkLevel += (w - voice.DarkLevel) / (1 << rate.Audio.darkNoiseShift);
    w = voice.DarkLevel;
  }
  return w;
}

}  // namespace

TVoiceRate MakeVoiceRate(uint32_t sampleRate) { return TVoiceRate{sampleRate, MakeAudioSettings(sampleRate)}; }

uint32_t PhaseStepOf(int64_t milliHertz, uint32_t sampleRate) {
  if (milliHertz <= 0) return 0;
  // For example, 440000 mHz at 44100 Hz gives about 42852281, one cycle per 100.2 samples.
  return static_cast<uint32_t>((static_cast<uint64_t>(milliHertz) << 32) / (static_cast<uint64_t>(sampleRate) * 1000));
}

uint32_t LfoStepOf(int32_t tenthsOfHertz, uint32_t sampleRate) {
  if (tenthsOfHertz <= 0) return 0;
  // The same formula in tenths: rate 50 is 5 Hz.
  return static_cast<uint32_t>((static_cast<uint64_t>(tenthsOfHertz) << 32) / (static_cast<uint64_t>(sampleRate) * 10));
}

int32_t EnvelopeUnits(int32_t milliseconds) {
  return milliseconds <= 0 ? 0 : static_cast<int32_t>(MillisecondsToTicks(static_cast<uint32_t>(milliseconds)));
}

uint32_t DelaySamples(int32_t milliseconds, uint32_t sampleRate) {
  if (milliseconds <= 0) return 0;
  // For example, 100 ms at 22050 Hz is 2205 samples.
  return static_cast<uint32_t>(static_cast<uint64_t>(milliseconds) * sampleRate / 1000);
}

uint32_t DutyThresholdOf(int32_t duty) {
  // Duty 25 gives 0x3FFFFFFF, a quarter of the cycle.
  return static_cast<uint32_t>(static_cast<uint64_t>(std::clamp(duty, 1, 99)) * 0xFFFFFFFFull / 100);
}

int32_t NormalDuty(int32_t duty) { return duty < 1 ? 50 : std::min(duty, 99); }

int32_t NormalTickMs(int32_t tickMs) { return tickMs < 1 ? 72 : kSongTickMsRange.Clamp(tickMs); }

int32_t NormalSongVolume(int32_t volume) { return volume < 1 ? 185 : kSongVolumeRange.Clamp(volume); }

void NoteOnTone(TPlayerVoice& voice, int32_t note, const TSongInstrument& instrument, int32_t volume,
                const TNoteContext& context, const TVoiceRate& rate) {
  if (note < 0 || note > 127) return;
  const bool wasActive = voice.Active;
  // Captured before Active is set, so StartLevel can ramp an attack from the level of a
  // still-sounding voice.
  const int32_t startLevel = wasActive ? voice.Level : 0;
  voice.Active = true;
  voice.IsNoise = false;
  voice.Note = note;
  voice.PhaseStep = PhaseStepOf(MidiNoteToMilliHz(note), rate.SampleRate);
  // A waveform change on a sounding voice records the last output and a crossfade length for the
  // switch.
  if (wasActive && instrument.Wave != voice.Wave) {
    voice.FadeStart = voice.LastOutput;
    voice.FadeLeft = static_cast<int32_t>(rate.Audio.crossfadeLength);
  }
  voice.Wave = instrument.Wave;
  // A sounding voice keeps its phase, so a new note continues the wave without a phase jump.
  if (!wasActive) voice.Phase = voice.Wave == WAVE_TRIANGLE ? kQuarterCycle : 0;
  const int32_t duty = NormalDuty(context.ChannelDuty);
  voice.DutyThreshold = DutyThresholdOf(duty);
  // Runs after the oscillator fields are set and before the vibrato and PWM LFOs restart;
  // StartLevel also restarts the tremolo.
  StartLevel(voice, startLevel, instrument, volume, context, rate);
  StartLfo(voice.Vibrato, instrument.VibratoDepth, instrument.VibratoRate, instrument.VibratoDelay, 0,
           rate.SampleRate);
  StartLfo(voice.Pwm, instrument.PwmDepth, instrument.PwmRate, instrument.PwmDelay, 0, rate.SampleRate);
  // PWM swings around the normalised channel duty.
  voice.PwmBaseDuty = duty;
}

void NoteOnNoise(TPlayerVoice& voice, int32_t period, const TSongInstrument& instrument, int32_t volume,
                 const TNoteContext& context, const TVoiceRate& rate) {
  const int32_t startLevel = voice.Active ? voice.Level : 0;
  voice.Active = true;
  voice.IsNoise = true;
  voice.Note = -1;
  voice.Period = std::clamp(period, 1, 65535);
  voice.PeriodCounter = 0;
  // Register, counter and filter are reset, so every noise note begins the same sequence.
  voice.ShiftRegister = kNoiseSeed;
  voice.DarkLevel = 0;
  voice.NoiseMode = instrument.NoiseMode;
  // Cancels any crossfade left from a tone note.
  voice.FadeLeft = 0;
  StartLevel(voice, startLevel, instrument, volume, context, rate);
  // StartLevel has already cleared any previous slide; a new one starts only when both a target
  // and a length are given.
  if (instrument.SlideTargetPeriod > 0 && instrument.SlideTicks > 0) {
    voice.NoiseSlideFrom = voice.Period;
    voice.NoiseSlideTo = instrument.SlideTargetPeriod;
    voice.NoiseSlideTotal = voice.NoiseSlideLeft = instrument.SlideTicks;
  }
  // Noise has no pitch or duty to modulate; the tremolo set by StartLevel stays.
  voice.Vibrato = TLfo{};
  voice.Pwm = TLfo{};
}

void SetVoiceVolume(TPlayerVoice& voice, int32_t volume, int32_t songVolume) {
  if (!voice.Active || volume < 0) return;
  voice.BaseVolume = NoteLevel(songVolume, std::min(volume, 255));
  if (voice.EnvelopeOn) {
    // A note in release stops at once instead of being raised back up.
    if (voice.Stage == esRelease) {
      StopPlayerVoice(voice);
      return;
    }
    // The level jumps to the new volume, and any ramp in progress ends there.
    voice.Peak = voice.Level = voice.BaseVolume;
    voice.RampLeft = 0;
  } else if (voice.DecayTotal > 0) {
    // A decaying note keeps its position: base 8000 with 3 of 12 ticks left gives 2000.
    voice.Level = static_cast<int32_t>(static_cast<int64_t>(voice.BaseVolume) * voice.DecayLeft / voice.DecayTotal);
  } else {
    voice.Level = voice.BaseVolume;
  }
}

void ReleasePlayerVoice(TPlayerVoice& voice, const TVoiceRate& rate) {
  // Only an envelope with a release, and not already releasing, ramps down; any other case, a
  // second release included, stops the note at once.
  if (voice.Active && voice.EnvelopeOn && voice.ReleaseUnits > 0 && voice.Stage != esRelease) {
    voice.Stage = esRelease;
    voice.ToneSlideLeft = voice.ToneSlideTotal = 0;
    StartRamp(voice, 0, voice.ReleaseUnits, rate);
    return;
  }
  StopPlayerVoice(voice);
}

void StopPlayerVoice(TPlayerVoice& voice) {
  voice.Active = false;
  voice.Note = -1;
  voice.ToneSlideLeft = voice.ToneSlideTotal = 0;
  voice.EnvelopeOn = false;
  voice.Stage = esOff;
  voice.RampLeft = 0;
}

void StartToneSlide(TPlayerVoice& voice, int32_t milliHertz, int32_t ticks, const TVoiceRate& rate) {
  const uint32_t target = PhaseStepOf(milliHertz, rate.SampleRate);
  // Fewer than 1 tick jumps straight to the target.
  if (ticks < 1) {
    voice.PhaseStep = target;
    voice.ToneSlideLeft = voice.ToneSlideTotal = 0;
    return;
  }
  voice.ToneSlideFrom = voice.PhaseStep;
  voice.ToneSlideTo = target;
  voice.ToneSlideTotal = voice.ToneSlideLeft = ticks;
}

void TickPlayerVoice(TPlayerVoice& voice) {
  if (voice.DecayLeft > 0) {
    voice.DecayLeft--;
    // Linear by ticks: with DecayTotal 4, the level falls to 3/4, 2/4 and 1/4 of the base, and at
    // 0 the voice stops.
    voice.Level = static_cast<int32_t>(static_cast<int64_t>(voice.BaseVolume) * voice.DecayLeft / voice.DecayTotal);
    if (voice.DecayLeft == 0) voice.Active = false;
  }
  if (voice.NoiseSlideLeft > 0) {
    voice.NoiseSlideLeft--;
    const uint32_t period = SlideValue(voice.NoiseSlideFrom, voice.NoiseSlideTo, voice.NoiseSlideTotal,
                                       voice.NoiseSlideLeft);
    voice.Period = static_cast<int32_t>(std::clamp<uint32_t>(period, 1, 65535));
  }
  if (voice.ToneSlideLeft > 0) {
    voice.ToneSlideLeft--;
    voice.PhaseStep = SlideValue(voice.ToneSlideFrom, voice.ToneSlideTo, voice.ToneSlideTotal, voice.ToneSlideLeft);
  }
}

void StepEnvelope(TPlayerVoice& voice, const TVoiceRate& rate) {
  // Works only while a ramp runs; the stage advances when RampLeft reaches 0.
  if (!voice.Active || !voice.EnvelopeOn || voice.RampLeft <= 0) return;
  if (--voice.RampLeft > 0) {
    voice.Level = static_cast<int32_t>(voice.RampFrom + static_cast<int64_t>(voice.RampTarget - voice.RampFrom) *
                                                            (voice.RampTotal - voice.RampLeft) / voice.RampTotal);
    return;
  }
  voice.Level = voice.RampTarget;
  switch (voice.Stage) {
    case esAttack:
      // After the attack, the note decays when sustain is below the level reached; otherwise it
      // holds there.
      if (voice.DecayUnits > 0 && voice.SustainLevel < voice.Level) {
        voice.Stage = esDecay;
        StartRamp(voice, voice.SustainLevel, voice.DecayUnits, rate);
      } else {
        voice.Stage = esSustain;
      }
      break;
    case esDecay:
      voice.Stage = esSustain;
      break;
    case esRelease:
      StopPlayerVoice(voice);
      break;
    default:
      break;
  }
}

int32_t RenderVoiceSample(TPlayerVoice& voice, const TVoiceRate& rate) {
  // A silent or inactive voice returns 0 without advancing its oscillator or LFOs.
  if (!voice.Active || voice.Level < 1) return 0;
  int64_t gain = 65536;
  if (voice.Tremolo.Depth > 0 && AdvanceLfo(voice.Tremolo)) {
    const int64_t s = LfoSine(voice.Tremolo.Phase);
    // A peak of s gives full gain; the trough gives 65536 x (1 - Depth / 255), which is 0 at depth
    // 255.
    gain = 65536 - voice.Tremolo.Depth * (65536 - (s + 32768)) / 255;
  }
  const int64_t amplitude = voice.Level * gain / 65536;
  const int32_t w = voice.IsNoise ? NoiseWave(voice, rate) : ToneWave(voice);
  // Dividing by full scale keeps the result within the wave's range, scaled by the current level.
  return static_cast<int32_t>(w * amplitude / kFullLevel);
}
