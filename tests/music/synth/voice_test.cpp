// A voice on its own: phase steps, envelopes, cross-fades and the noise registers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ide/music/synth/player_voice.h"
#include "ide/music/synth/song_def.h"
#include "vm/sound/oscillators.h"
#include "vm/sound/sound_command.h"

namespace {

// The two rates under test; the constants checked below halve or double between them, e.g. 92
// against 184 samples per tick.
const TVoiceRate kRate22 = MakeVoiceRate(22050);
const TVoiceRate kRate44 = MakeVoiceRate(44100);
// Full song volume; NoteVolumes passes 50 as the second value too, so only the first field varies
// there.
const TNoteContext kFull{255, 50};

// Kind is left at its default; the noise tests set skNoise themselves.
TSongInstrument Tone(int wave) {
  TSongInstrument instrument;
  instrument.Wave = wave;
  instrument.Volume = 255;
  return instrument;
}

TEST(SynthVoice, DerivedConstants) {
  // The frequency is in thousandths of a hertz: 440 / 22050 x 2^32 is 85704562.2, truncated to
  // 85704562.
  EXPECT_EQ(PhaseStepOf(440000, 22050), 85704562u);
  EXPECT_EQ(PhaseStepOf(0, 22050), 0u);
  // Envelope units are 1/240 s: 100 ms is 24 units, and 1 ms still rounds up to one unit while
  // zero and negative lengths give none.
  EXPECT_EQ(EnvelopeUnits(100), 24);
  EXPECT_EQ(EnvelopeUnits(1), 1);
  EXPECT_EQ(EnvelopeUnits(0), 0);
  EXPECT_EQ(EnvelopeUnits(-5), 0);
  // 22050 / 240 is 91.875, taken as 92 samples per unit; 44100 / 240 gives 184.
  EXPECT_EQ(kRate22.Audio.samplesPerTick, 92u);
  EXPECT_EQ(kRate44.Audio.samplesPerTick, 184u);
  EXPECT_EQ(kRate22.Audio.crossfadeLength, 48u);
  EXPECT_EQ(kRate44.Audio.crossfadeLength, 96u);
  // The noise step factor halves as the rate doubles, so a noise period clocks the same number of
  // times per second at either rate.
  EXPECT_EQ(kRate22.Audio.noiseStepFactor, 65536u);
  EXPECT_EQ(kRate44.Audio.noiseStepFactor, 32768u);
  // duty x (2^32 - 1) div 100: one below the VM's duty x 2^32 / 100.
  EXPECT_EQ(DutyThresholdOf(25), 1073741823u);
  // 50 x 4294967295 / 100 is 2147483647.5, truncated; for 25 it is 1073741823.75.
  EXPECT_EQ(DutyThresholdOf(50), 2147483647u);
  // Duty 0 falls back to 50 and 120 is clamped to 99.
  EXPECT_EQ(NormalDuty(0), 50);
  EXPECT_EQ(NormalDuty(120), 99);
}

TEST(SynthVoice, NoteSixtyNineOnASine) {
  TPlayerVoice voice;
  NoteOnTone(voice, 69, Tone(WAVE_SINE), -1, kFull, kRate22);
  // Note 69 gets the same step as 440000 above, so it plays 440 Hz; 16384 is the full level.
  EXPECT_EQ(voice.PhaseStep, 85704562u);
  EXPECT_EQ(voice.Level, 16384);
  EXPECT_EQ(RenderVoiceSample(voice, kRate22), 0);  // sin(0)
  TPlayerVoice outside;
  // Note 128 is outside the range and leaves the voice inactive.
  NoteOnTone(outside, 128, Tone(WAVE_SINE), -1, kFull, kRate22);
  EXPECT_FALSE(outside.Active);
}

TEST(SynthVoice, AWaveChangeFadesFromTheLastSampleAndTheSameWaveKeepsThePhase) {
  for (const TVoiceRate& rate : {kRate22, kRate44}) {
    TPlayerVoice voice;
    NoteOnTone(voice, 60, Tone(WAVE_SQUARE), -1, kFull, rate);
    // The test stores each sample in LastOutput itself, since a cross-fade starts from that field.
    for (int i = 0; i < 37; i++) voice.LastOutput = RenderVoiceSample(voice, rate);
    const uint32_t phase = voice.Phase;
    // A new note on the same wave keeps the running phase and starts no fade.
    NoteOnTone(voice, 64, Tone(WAVE_SQUARE), -1, kFull, rate);
    EXPECT_EQ(voice.Phase, phase);
    EXPECT_EQ(voice.FadeLeft, 0);
    // A wave change fades from the last output over crossfadeLength samples (48 at 22050, 96 at
    // 44100) and still keeps the phase.
    NoteOnTone(voice, 64, Tone(WAVE_SAW), -1, kFull, rate);
    EXPECT_EQ(voice.FadeStart, voice.LastOutput);
    EXPECT_EQ(voice.FadeLeft, static_cast<int32_t>(rate.Audio.crossfadeLength));
    EXPECT_EQ(voice.Phase, phase);
  }
}

TEST(SynthVoice, ATriangleStartsAtItsZeroCrossing) {
  TPlayerVoice voice;
  NoteOnTone(voice, 57, Tone(WAVE_TRIANGLE), -1, kFull, kRate22);
  // 0x40000000 is a quarter cycle, where the triangle crosses zero on its way up: the first sample
  // is 0, the next one positive.
  EXPECT_EQ(voice.Phase, 0x40000000u);
  EXPECT_EQ(RenderVoiceSample(voice, kRate22), 0);
  EXPECT_GT(RenderVoiceSample(voice, kRate22), 0);
}

TEST(SynthVoice, AnAttackOfAHundredMillisecondsLasts2208Samples) {
  TSongInstrument instrument = Tone(WAVE_SQUARE);
  instrument.AttackMs = 100;
  TPlayerVoice voice;
  NoteOnTone(voice, 60, instrument, -1, kFull, kRate22);
  EXPECT_EQ(voice.Stage, esAttack);
  EXPECT_EQ(voice.Level, 0);
  // 100 ms is 24 units of 92 samples: 2208 samples.
  EXPECT_EQ(voice.RampTotal, 2208);
  for (int i = 0; i < 2207; i++) StepEnvelope(voice, kRate22);
  EXPECT_EQ(voice.Stage, esAttack);
  EXPECT_LT(voice.Level, 16384);
  EXPECT_GT(voice.Level, 16300);
  StepEnvelope(voice, kRate22);
  EXPECT_EQ(voice.Stage, esSustain);
  EXPECT_EQ(voice.Level, 16384);
}

TEST(SynthVoice, AReleaseOnlyInstrumentPlaysAtFullLevelThenReleases) {
  TSongInstrument instrument = Tone(WAVE_SQUARE);
  instrument.ReleaseMs = 50;  // 12 units
  TPlayerVoice voice;
  NoteOnTone(voice, 60, instrument, -1, kFull, kRate22);
  EXPECT_EQ(voice.Stage, esSustain);
  EXPECT_EQ(voice.Level, 16384);
  ReleasePlayerVoice(voice, kRate22);
  EXPECT_EQ(voice.Stage, esRelease);
  // 12 units of 92 samples is 1104 steps; one step fewer leaves the voice active with some level
  // left.
  for (int i = 0; i < 12 * 92 - 1; i++) StepEnvelope(voice, kRate22);
  EXPECT_TRUE(voice.Active);
  EXPECT_GT(voice.Level, 0);
  StepEnvelope(voice, kRate22);
  // The last step ends the voice and resets its note to -1.
  EXPECT_FALSE(voice.Active);
  EXPECT_EQ(voice.Note, -1);

  // Without a release length the voice stops at once.
  TPlayerVoice plain;
  NoteOnTone(plain, 60, Tone(WAVE_SQUARE), -1, kFull, kRate22);
  ReleasePlayerVoice(plain, kRate22);
  EXPECT_FALSE(plain.Active);
}

TEST(SynthVoice, ALevelBelowOneIsSilentWhileTheVoiceStaysActive) {
  TSongInstrument instrument = Tone(WAVE_SQUARE);
  instrument.DecayMs = 10;  // 3 units to a sustain of 0
  TPlayerVoice voice;
  NoteOnTone(voice, 60, instrument, -1, kFull, kRate22);
  EXPECT_EQ(voice.Stage, esDecay);
  // 10 ms rounds up to 3 units, 276 steps, ending in sustain at level 0.
  for (int i = 0; i < 3 * 92; i++) StepEnvelope(voice, kRate22);
  EXPECT_EQ(voice.Stage, esSustain);
  EXPECT_EQ(voice.Level, 0);
  EXPECT_TRUE(voice.Active);
  const uint32_t phase = voice.Phase;
  // At level 0 the sample is 0 and the phase does not advance.
  EXPECT_EQ(RenderVoiceSample(voice, kRate22), 0);
  EXPECT_EQ(voice.Phase, phase);
}

TEST(SynthVoice, NoteVolumes) {
  struct Case {
    int songVolume, cellVolume, instrumentVolume, level;
  } cases[] = {
      {255, -1, 255, 16384}, {185, -1, 192, 8949}, {185, 255, 192, 11886}, {0, 200, 192, 0}, {255, 300, 192, 16384},
  };
  for (const Case& c : cases) {
    TSongInstrument instrument = Tone(WAVE_SQUARE);
    instrument.Volume = c.instrumentVolume;
    TPlayerVoice voice;
    NoteOnTone(voice, 60, instrument, c.cellVolume, TNoteContext{c.songVolume, 50}, kRate22);
    EXPECT_EQ(voice.Level, c.level) << c.songVolume << " " << c.cellVolume;
  }
}

TEST(SynthVoice, ShortNoiseNeverStaysAtZeroAndPeriodicNoiseRepeats) {
  // All 65536 register values step to a nonzero value in short mode.
  for (uint32_t r = 0; r <= 0xFFFF; r++) EXPECT_NE(StepNoiseRegister(static_cast<uint16_t>(r), NOISE_SHORT), 0);
  uint16_t r = kNoiseSeed;
  for (int i = 0; i < 16; i++) {
    r = StepNoiseRegister(r, NOISE_PERIODIC);
    if (i < 15) {
      EXPECT_NE(r, kNoiseSeed);
    }
  }
  // From the seed, periodic mode comes back to the seed after exactly 16 steps and never sooner.
  EXPECT_EQ(r, kNoiseSeed);
}

TEST(SynthVoice, NoisePeriodOneClocksEverySecondSampleAt44100) {
  TSongInstrument noise;
  noise.Kind = skNoise;
  noise.Volume = 255;
  noise.NoiseMode = NOISE_PERIODIC;
  for (const auto& [rate, clocks] : {std::pair{kRate44, 50}, std::pair{kRate22, 100}}) {
    TPlayerVoice voice;
    NoteOnNoise(voice, 1, noise, -1, kFull, rate);
    int steps = 0;
    for (int i = 0; i < 100; i++) {
      const uint16_t before = voice.ShiftRegister;
      RenderVoiceSample(voice, rate);
      // A clock is counted when the register changes; from the seed, periodic mode does not repeat
      // within 16 steps, so each clock shows.
      if (voice.ShiftRegister != before) steps++;
    }
    // Period 1 clocks every sample at 22050 (100 in 100) and every second sample at 44100 (50 in
    // 100).
    EXPECT_EQ(steps, clocks) << rate.SampleRate;
  }
}

TEST(SynthVoice, DarkNoiseIsFilteredTowardZero) {
  TSongInstrument noise;
  noise.Kind = skNoise;
  noise.Volume = 255;
  noise.NoiseMode = NOISE_DARK;
  TPlayerVoice voice;
  NoteOnNoise(voice, 1, noise, -1, kFull, kRate22);
  // 0xACE1 clocks to an odd register: +16384 filtered by 1/8.
  EXPECT_EQ(RenderVoiceSample(voice, kRate22), voice.DarkLevel);
  // 16384 / 8 is 2048.
  EXPECT_EQ(std::abs(voice.DarkLevel), 2048);
}

}  // namespace
