// Render vectors of the synthesizer: levels, envelopes, ring policy, voices.
#include <algorithm>
#include <cmath>
#include <set>

#include "synth_fixture.h"

namespace {

// Both helpers dereference the extreme element without checking for an empty vector, so every
// caller here passes a non-empty render.
int16_t Max(const std::vector<int16_t>& samples) { return *std::max_element(samples.begin(), samples.end()); }
int16_t Min(const std::vector<int16_t>& samples) { return *std::min_element(samples.begin(), samples.end()); }

// At 44100 the tick length and crossfade length double, the noise step factor halves and the
// dark-noise shift grows by one, compared with 22050.
TEST(AudioSettingsTest, DerivedQuantitiesPerRate) {
  struct Case {
    uint32_t rate, samplesPerTick, noiseStepFactor, crossfadeLength, darkShift;
  } cases[] = {{22050, 92, 65536, 48, 3}, {44100, 184, 32768, 96, 4}};
  for (const Case& c : cases) {
    AudioSettings settings = MakeAudioSettings(c.rate);
    EXPECT_EQ(settings.samplesPerTick, c.samplesPerTick) << c.rate;
    EXPECT_EQ(settings.noiseStepFactor, c.noiseStepFactor) << c.rate;
    EXPECT_EQ(settings.crossfadeLength, c.crossfadeLength) << c.rate;
    EXPECT_EQ(settings.darkNoiseShift, c.darkShift) << c.rate;
  }
}

// Only the exact texts "22050" and "44100" are accepted. An empty value, trailing characters, a
// sign or a value too large for 32 bits falls back to 22050 and prints one warning line. An unset
// variable falls back with no warning.
TEST(AudioSettingsTest, EnvironmentChoosesOnlyTheTwoRates) {
  struct Case {
    const char* text;  // null: unset
    uint32_t rate;
    bool warned;
  } cases[] = {{nullptr, 22050, false}, {"22050", 22050, false}, {"44100", 44100, false},
               {"48000", 22050, true},  {"", 22050, true},        {"44100x", 22050, true},
               {"-22050", 22050, true}, {"4410000000", 22050, true}};
  for (const Case& c : cases) {
    if (c.text) {
      // The overwrite flag of 1 makes each case replace the value left by the previous case.
      setenv("ZORV_AUDIO_SAMPLE_RATE", c.text, 1);
    } else {
      unsetenv("ZORV_AUDIO_SAMPLE_RATE");
    }
    ::testing::internal::CaptureStderr();
    // The warning goes to the stream passed in, so capturing stderr collects exactly what this
    // call printed.
    AudioSettings settings = AudioSettingsFromEnvironment(stderr);
    std::string warning = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(settings.sampleRate, c.rate) << (c.text ? c.text : "unset");
    if (c.warned) {
      EXPECT_EQ(warning, std::string("[Sound] ZORV_AUDIO_SAMPLE_RATE=") + c.text + " ignored (use 22050 or 44100)\n");
    } else {
      EXPECT_EQ(warning, "");
    }
  }
  // The variable is cleared so that later tests in the process read the default rate.
  unsetenv("ZORV_AUDIO_SAMPLE_RATE");
}

// The expected values are ceil(ms x 240 / 1000). For example, 1 ms gives 0.24 and rounds up to 1,
// and 65535 ms gives 15728.4 and rounds up to 15729.
TEST(AudioSettingsTest, MillisecondsRoundUpToTicks) {
  EXPECT_EQ(MillisecondsToTicks(0), 0u);
  EXPECT_EQ(MillisecondsToTicks(1), 1u);
  EXPECT_EQ(MillisecondsToTicks(100), 24u);
  EXPECT_EQ(MillisecondsToTicks(1000), 240u);
  EXPECT_EQ(MillisecondsToTicks(65535), 15729u);
}

TEST(SoundTablesTest, PublishedValues) {
  // The peak is at index 128 and the trough at 384, so a quarter cycle spans 128 indices and the
  // values are signed full scale.
  EXPECT_EQ(kSineTable[0], 0);
  EXPECT_EQ(kSineTable[128], 32767);
  EXPECT_EQ(kSineTable[256], 0);
  EXPECT_EQ(kSineTable[384], -32767);
  EXPECT_EQ(kSineTable[64], 23170);  // 32767 / sqrt(2)
  // Notes use standard MIDI numbering in millihertz: 69 is 440 Hz and 81 is one octave higher.
  EXPECT_EQ(kNoteMilliHertz[69], 440000u);
  EXPECT_EQ(kNoteMilliHertz[81], 880000u);
  EXPECT_EQ(kNoteMilliHertz[60], 261626u);
  EXPECT_EQ(kNoteMilliHertz[0], 8176u);
  EXPECT_EQ(kNoteMilliHertz[127], 12543854u);
}

using SynthEngineTest = SynthTest;

// 441 Hz at 22050 Hz: 50 samples per cycle, the edges at samples 0 and 25.
TEST_F(SynthEngineTest, FullSquareAtFullVolumeIsAQuarterOfFullScale) {
  ASSERT_EQ(Post(Tone(0, 441, 255)), POST_STORED);
  std::vector<int16_t> out = Render(5000);
  // One voice at full volume and full master peaks at 8192, a quarter of full scale, so four
  // voices can add up before clipping.
  EXPECT_EQ(Max(out), 8192);
  EXPECT_EQ(Min(out), -8192);
  for (int cycle = 0; cycle < 100; cycle++) {
    // Samples 12 and 37 sit mid-plateau, away from the corrected samples around the edges at 0 and
    // 25.
    EXPECT_EQ(out[cycle * 50 + 12], -8192) << cycle;  // first half: low
    EXPECT_EQ(out[cycle * 50 + 37], 8192) << cycle;
  }
}

TEST_F(SynthEngineTest, FourVoicesInPhaseClipSymmetrically) {
  for (uint8_t v = 0; v < 4; v++) Post(Tone(v, 441, 255));
  std::vector<int16_t> out = Render(5000);
  // Four in-phase voices sum to 4 x 8192 = 32768. This clips to 32767 on top, and the bottom is
  // -32767 rather than -32768, so the clip is symmetric.
  EXPECT_EQ(Max(out), 32767);
  EXPECT_EQ(Min(out), -32767);
  EXPECT_EQ(out[12], -32767);
  EXPECT_EQ(out[37], 32767);
}

// The plateau scales roughly as 8192 x volume/255 x master/255. For example, 128 and 255 give 8192
// x 128 / 255 = 4112, and volume 1 gives 32. Reset runs between cases because master volume
// persists.
TEST_F(SynthEngineTest, VolumesScaleThePlateau) {
  struct Case {
    uint8_t volume, master;
    int16_t level;
  } cases[] = {{255, 255, 8192}, {255, 128, 4112}, {128, 255, 4112}, {1, 255, 32}, {255, 0, 0}, {0, 255, 0}};
  for (const Case& c : cases) {
    Reset(22050);
    Post(Simple(SOUND_MASTER_VOLUME, 0, c.master));
    Post(Tone(0, 441, c.volume));
    std::vector<int16_t> out = Render(100);
    EXPECT_EQ(out[37], c.level) << int(c.volume) << "/" << int(c.master);
    EXPECT_EQ(out[12], -c.level) << int(c.volume) << "/" << int(c.master);
  }
}

TEST_F(SynthEngineTest, EdgesAreBandLimited) {
  // 441 Hz: the edge falls on a sample, which sits halfway.
  Post(Tone(0, 441, 255));
  // An edge that lands exactly on a sample renders that sample at the midpoint between the
  // plateaus, which is 0.
  EXPECT_EQ(Render(1)[0], 0);
  // 440 Hz: the edges fall between samples; the two samples around each are
  // corrected instead of jumping from one plateau to the other.
  Reset(22050);
  Post(Tone(0, 440, 255));
  // At 440 Hz a cycle is 22050/440 = 50.11 samples, so the rising edge lies just past sample 25
  // and the falling edge just past 50. Only the two samples straddling each edge leave the
  // plateau.
  std::vector<int16_t> out = Render(60);
  EXPECT_EQ(out[24], -8192);
  EXPECT_EQ(out[25], -904);
  EXPECT_EQ(out[26], 8166);
  EXPECT_EQ(out[27], 8192);
  EXPECT_EQ(out[50], 1756);
  EXPECT_EQ(out[51], -8086);
}

TEST_F(SynthEngineTest, EveryWaveStartsAtItsZeroCrossingAndStaysInRange) {
  for (uint8_t wave : {WAVE_SQUARE, WAVE_TRIANGLE, WAVE_SAW, WAVE_PULSE, WAVE_SINE}) {
    Reset(22050);
    SoundCommand tone = Tone(0, 110, 255, wave);
    // Duty only affects WAVE_PULSE, but it is set for every wave so one loop covers all of them.
    tone.duty = 25;
    Post(tone);
    // At 110 Hz a cycle is about 200 samples, so 2000 samples cover about ten cycles. Every wave
    // must reach within 192 of ±8192 without exceeding it.
    std::vector<int16_t> out = Render(2000);
    EXPECT_LE(Max(out), 8192) << int(wave);
    EXPECT_GE(Min(out), -8192) << int(wave);
    EXPECT_GT(Max(out), 8000) << int(wave);
    EXPECT_LT(Min(out), -8000) << int(wave);
    EXPECT_EQ(out[0], 0) << int(wave);
  }
}

TEST_F(SynthEngineTest, PulseDutySetsTheLowPart) {
  SoundCommand tone = Tone(0, 441, 255, WAVE_PULSE);
  tone.duty = 20;  // 10 of 50 samples low
  Post(tone);
  std::vector<int16_t> out = Render(50);
  int low = 0;
  // Only samples exactly at the low plateau are counted, so the two edge samples are excluded.
  for (int16_t x : out) low += x == -8192;
  EXPECT_EQ(low, 9);  // samples 1..9: samples 0 and 10 carry the edges
}

TEST_F(SynthEngineTest, RingHoldsOneHundredTwentyEightCommands) {
  // The ring holds 128 commands. The 129th is refused with POST_RING_FULL and the count stays at
  // 128.
  for (int i = 0; i < 128; i++) ASSERT_EQ(Post(Tone(0, 440, 100)), POST_STORED) << i;
  EXPECT_EQ(Post(Tone(0, 440, 100)), POST_RING_FULL);
  EXPECT_EQ(engine()->count, 128u);

  // Stop-all into a full ring empties it and is the only command left.
  EXPECT_EQ(Post(Simple(SOUND_STOP_ALL)), POST_STORED);
  EXPECT_EQ(engine()->count, 1u);
  // Rendering drains the ring; the stop-all is processed and the count returns to 0.
  Render(10);
  EXPECT_FALSE(IsVoiceActive(engine(), 0));
  EXPECT_EQ(engine()->count, 0u);

  // Command type 0 is refused as invalid and takes no slot.
  EXPECT_EQ(Post(Simple(0)), POST_INVALID);
  EXPECT_EQ(engine()->count, 0u);
}

TEST_F(SynthEngineTest, RingWrapsAroundInOrder) {
  for (int round = 0; round < 3; round++) {
    // Over three rounds, 300 commands pass through the 128-slot ring, so the read and write
    // positions wrap. Because the last volume of each round is the one seen, commands are applied
    // in posting order.
    for (int i = 0; i < 100; i++) ASSERT_EQ(Post(Simple(SOUND_MASTER_VOLUME, 0, (uint8_t)(i + round))), POST_STORED);
    Render(1);
    EXPECT_EQ(engine()->masterVolume, 99 + round);
  }
}

TEST_F(SynthEngineTest, PriorityDecidesWhoKeepsTheVoice) {
  struct Case {
    uint8_t second;
    bool replaced;
  } cases[] = {{2, false}, {4, false}, {5, true}, {9, true}};
  for (const Case& c : cases) {
    Reset(22050);
    // The held note has priority 5. A newcomer with a lower priority is dropped, while one with an
    // equal or higher priority takes the voice; baseIncrement shows which frequency is playing.
    Post(Tone(0, 440, 200, WAVE_SQUARE, 0, 5));
    Render(10);
    uint32_t first = voice(0).baseIncrement;
    Post(Tone(0, 880, 200, WAVE_SQUARE, 0, c.second));
    Render(10);
    EXPECT_EQ(voice(0).baseIncrement != first, c.replaced) << int(c.second);
    EXPECT_EQ(voice(0).priority, c.replaced ? c.second : 5) << int(c.second);
  }
}

TEST_F(SynthEngineTest, DecayFallsToSustainInItsTicks) {
  // attack 0, decay 100 ms (24 ticks), sustain 128: 200 falls to 200 x 128 / 255 = 100.
  Post(Envelope(0, 0, MillisecondsToTicks(100), 128, 0));
  Post(Tone(0, 440, 200));
  // One sample short of 24 ticks, volume already reads 100 while envelopeLevel, which holds the
  // level shifted left by 16, is still above 100 << 16. The final step of the ramp lands on the
  // 24th tick boundary.
  Render(24 * samplesPerTick() - 1);
  EXPECT_EQ(voice(0).stage, STAGE_DECAY);
  EXPECT_EQ(voice(0).volume, 100);  // the last step of the ramp is still to come
  EXPECT_GT(voice(0).envelopeLevel, 100u << 16);
  Render(1);
  EXPECT_EQ(voice(0).stage, STAGE_SUSTAIN);
  EXPECT_EQ(voice(0).volume, 100);
  EXPECT_EQ(voice(0).envelopeLevel, 100u << 16);

  Reset(22050);
  Post(Envelope(0, 0, 24, 128, 0));
  Post(Tone(0, 440, 200));
  // Decay is linear: 12 of 24 ticks from 200 toward 100 gives 150.
  Render(12 * samplesPerTick());
  EXPECT_EQ(voice(0).volume, 150);  // halfway
}

TEST_F(SynthEngineTest, AttackRisesThenDecays) {
  Post(Envelope(0, 10, 10, 51, 0));
  Post(Tone(0, 440, 250));
  // Attack starts at 0. The first sample plus 10 x samplesPerTick - 1 more makes exactly ten
  // ticks, when volume reaches 250 and decay begins. Ten more ticks reach 250 x 51 / 255 = 50.
  Render(1);
  EXPECT_EQ(voice(0).stage, STAGE_ATTACK);
  EXPECT_EQ(voice(0).volume, 0);
  Render(10 * samplesPerTick() - 1);
  EXPECT_EQ(voice(0).volume, 250);
  EXPECT_EQ(voice(0).stage, STAGE_DECAY);
  Render(10 * samplesPerTick());
  EXPECT_EQ(voice(0).volume, 50);  // 250 x 51 / 255
  EXPECT_EQ(voice(0).stage, STAGE_SUSTAIN);
}

TEST_F(SynthEngineTest, RetriggerRampsFromTheLevelItHad) {
  Post(Envelope(0, 10, 0, 255, 0));
  Post(Tone(0, 440, 200));
  // With a 10-tick attack, no decay and full sustain, the note settles at its volume of 200 well
  // within 20 ticks.
  Render(20 * samplesPerTick());
  EXPECT_EQ(voice(0).volume, 200);
  // A retrigger restarts the attack from the current level of 200 instead of from 0, then moves to
  // the new volume of 100 over the ten attack ticks.
  Post(Tone(0, 660, 100));
  Render(1);
  EXPECT_EQ(voice(0).stage, STAGE_ATTACK);
  EXPECT_GE(voice(0).volume, 199);  // starts where the voice was, then falls to 100
  Render(10 * samplesPerTick());
  EXPECT_EQ(voice(0).volume, 100);
}

TEST_F(SynthEngineTest, DurationEndsTheNoteOrItsRelease) {
  const uint32_t tick = samplesPerTick();
  // 1000 ms = 240 ticks, no release: silent exactly after 240 ticks.
  Post(Tone(0, 440, 200, WAVE_SQUARE, MillisecondsToTicks(1000)));
  // A duration of 240 ticks keeps the voice active through the last sample of tick 240 and
  // silences it on the next sample.
  Render(240 * tick - 1);
  EXPECT_TRUE(IsVoiceActive(engine(), 0));
  Render(1);
  EXPECT_FALSE(IsVoiceActive(engine(), 0));

  // A release of 100 ms (24 ticks) then fades linearly over 24 ticks.
  Reset(22050);
  // SOUND_RELEASE takes its time in ticks as the fourth argument. Here it is 24 ticks, and the
  // release starts only when the note's duration runs out.
  Post(Simple(SOUND_RELEASE, 0, 0, MillisecondsToTicks(100)));
  Post(Tone(0, 440, 200, WAVE_SQUARE, 240));
  Render(240 * tick);
  EXPECT_EQ(voice(0).stage, STAGE_RELEASE);
  Render(12 * tick);
  // The release fades linearly: halfway through 24 ticks, 200 has fallen to 100.
  EXPECT_EQ(voice(0).volume, 100);
  Render(12 * tick - 1);
  EXPECT_TRUE(IsVoiceActive(engine(), 0));
  Render(1);
  EXPECT_FALSE(IsVoiceActive(engine(), 0));
  // An ended voice drops its priority to 0, so any later note can claim it.
  EXPECT_EQ(voice(0).priority, 0);
}

TEST_F(SynthEngineTest, StopReleasesOrSilences) {
  // Only voice 1 gets a 5-tick release. Stopping a voice without a release cuts it at once, while
  // voice 1 enters release and goes silent after five ticks.
  Post(Simple(SOUND_RELEASE, 1, 0, 5));
  Post(Tone(0, 440, 200));
  Post(Tone(1, 440, 200));
  Render(10);
  Post(Simple(SOUND_STOP_VOICE, 0));
  Post(Simple(SOUND_STOP_VOICE, 1));
  Render(1);
  EXPECT_FALSE(IsVoiceActive(engine(), 0));  // no release: silenced at once
  EXPECT_EQ(voice(1).stage, STAGE_RELEASE);
  Render(5 * samplesPerTick());
  EXPECT_FALSE(IsVoiceActive(engine(), 1));
}

TEST_F(SynthEngineTest, FadesAndSlidesReachTheirTargets) {
  Post(Tone(0, 440, 200, WAVE_PULSE));
  Render(1);
  // This is a 10-tick slide of frequency, volume and duty together. Midway the volume is strictly
  // between the start and the target; after ten ticks every target is exact.
  SoundCommand slide = Simple(SOUND_SLIDE, 0, 0, 10);
  slide.slideFlags = SLIDE_FREQUENCY | SLIDE_VOLUME | SLIDE_DUTY;
  slide.targetFrequency = 880000;
  slide.fadeLevel = 40;
  slide.targetDuty = 10;
  Post(slide);
  Render(5 * samplesPerTick());
  EXPECT_GT(voice(0).volume, 40);
  EXPECT_LT(voice(0).volume, 200);
  Render(5 * samplesPerTick());
  EXPECT_EQ(voice(0).volume, 40);
  EXPECT_EQ(voice(0).duty, 10);
  // The duty threshold is duty percent of 2^32. baseIncrement is the phase step per sample:
  // millihertz x 2^32 / (rate x 1000).
  EXPECT_EQ(voice(0).dutyThreshold, (uint32_t)((10ull << 32) / 100));
  EXPECT_EQ(voice(0).baseIncrement, (uint32_t)((880000ull << 32) / (22050ull * 1000)));

  // Time 0: at once.
  SoundCommand now = Simple(SOUND_SLIDE, 0, 0, 0);
  now.slideFlags = SLIDE_VOLUME;
  now.fadeLevel = 7;
  Post(now);
  Render(1);
  EXPECT_EQ(voice(0).volume, 7);
}

TEST_F(SynthEngineTest, FadeOfASilentVoiceDoesNothing) {
  // A fade aimed at a voice that is not playing neither starts it nor changes its stored volume.
  SoundCommand fade = Simple(SOUND_SLIDE, 2, 0, 0);
  fade.slideFlags = SLIDE_VOLUME;
  fade.fadeLevel = 99;
  Post(fade);
  Render(10);
  EXPECT_FALSE(IsVoiceActive(engine(), 2));
  EXPECT_EQ(voice(2).volume, 0);
}

TEST_F(SynthEngineTest, VibratoSwingsAboutASemitone) {
  SoundCommand vibrato = Simple(SOUND_VIBRATO, 0, 255, 0);
  // The duty field carries the LFO rate. Sampling once per tick over 240 ticks covers about ten
  // full swings.
  vibrato.duty = 100;  // 10 Hz
  Post(vibrato);
  Post(Tone(0, 440, 200));
  uint32_t base = 0, low = UINT32_MAX, high = 0;
  for (int tick = 0; tick < 240; tick++) {
    Render(samplesPerTick());
    base = voice(0).baseIncrement;
    low = std::min(low, voice(0).currentIncrement);
    high = std::max(high, voice(0).currentIncrement);
  }
  EXPECT_NEAR((double)high / base, std::pow(2.0, 1.0 / 12), 0.002);
  // The swing is symmetric in increment, not in pitch. The low point is 2 - 2^(1/12) ≈ 0.9405 of
  // base, slightly below the 0.9439 a true semitone down would give.
  EXPECT_NEAR((double)low / base, 2.0 - std::pow(2.0, 1.0 / 12), 0.002);
}

TEST_F(SynthEngineTest, LfoDelayHoldsTheEffectBack) {
  // Depth 255 with a 10-tick delay. tremoloGain is a 16.16 factor, so 0x10000 is unity, and it
  // stays there until the delay ends.
  SoundCommand tremolo = Simple(SOUND_TREMOLO, 0, 255, 10);
  tremolo.duty = 50;
  Post(tremolo);
  Post(Tone(0, 440, 200));
  Render(10 * samplesPerTick());
  EXPECT_EQ(voice(0).tremoloGain, 0x10000u);
  uint32_t low = UINT32_MAX;
  for (int tick = 0; tick < 100; tick++) {
    Render(samplesPerTick());
    low = std::min(low, voice(0).tremoloGain);
  }
  // 0x400 is 1/64 of unity.
  EXPECT_LT(low, 0x400u);  // depth 255: down to about silence

  // Depth 0 switches it off at once.
  Post(Simple(SOUND_TREMOLO, 0, 0, 0));
  Render(1);
  EXPECT_EQ(voice(0).tremoloGain, 0x10000u);
}

TEST_F(SynthEngineTest, PwmMovesTheDutyAroundItsCentre) {
  SoundCommand pwm = Simple(SOUND_PWM, 0, 255, 0);
  pwm.duty = 100;
  Post(pwm);
  Post(Tone(0, 440, 200, WAVE_PULSE));
  uint32_t low = UINT32_MAX, high = 0;
  for (int tick = 0; tick < 100; tick++) {
    Render(samplesPerTick());
    low = std::min(low, voice(0).dutyThreshold);
    high = std::max(high, voice(0).dutyThreshold);
  }
  // At depth 255 the duty swings 39 points either side of 50, from 11 to 89 percent, stored as a
  // fraction of 2^32.
  EXPECT_EQ(high, (uint32_t)((89ull << 32) / 100));  // 50 + 39
  EXPECT_EQ(low, (uint32_t)((11ull << 32) / 100));
}

TEST_F(SynthEngineTest, WaveChangeCrossfadesFromTheLastOutput) {
  Post(Tone(0, 441, 255));
  Render(37);
  int32_t last = voice(0).lastOutput;
  // lastOutput is 16384, twice the rendered plateau, and scaling it by 255/510 gives the rendered
  // 8192.
  ASSERT_EQ(last, 16384);
  Post(Tone(0, 441, 255, WAVE_SINE));
  std::vector<int16_t> out = Render(60);
  EXPECT_EQ(out[0], last * 255 / 510);  // the crossfade starts at the old output
  // The crossfade is 48 samples at 22050, so it has finished within these 60 samples.
  EXPECT_EQ(voice(0).crossfadeSamples, 0);
  // A note of the same wave keeps its phase and does not crossfade.
  Post(Tone(0, 441, 255, WAVE_SINE));
  Render(1);
  // Retriggering the same wave keeps its phase and starts no crossfade.
  EXPECT_EQ(voice(0).crossfadeSamples, 0);
}

TEST_F(SynthEngineTest, ShortNoiseCyclesThroughOneHundredTwentySevenStates) {
  Post(Noise(255, 1, NOISE_SHORT));
  std::vector<uint16_t> states;
  for (int i = 0; i < 1000; i++) {
    Render(1);
    states.push_back(voice(kNoiseVoice).noiseRegister);
    ASSERT_NE(states.back(), 0) << i;
    // The short mode keeps the register within 1..0x7F, a 7-bit state that never reaches zero.
    ASSERT_LT(states.back(), 0x80) << i;
  }
  // The first state is left out; the rest cycle through all 127 non-zero 7-bit values and repeat
  // with period 127.
  std::set<uint16_t> distinct(states.begin() + 1, states.end());
  EXPECT_EQ(distinct.size(), 127u);
  for (size_t i = 128; i < states.size(); i++) ASSERT_EQ(states[i], states[i - 127]) << i;
}

TEST_F(SynthEngineTest, NoiseRegisterStepsOncePerPeriodAt22050Hz) {
  struct Case {
    uint32_t rate;
    uint16_t period;
    int samplesPerStep;
  } cases[] = {{22050, 1, 1}, {22050, 4, 4}, {44100, 1, 2}, {44100, 3, 6}};
  for (const Case& c : cases) {
    Reset(c.rate);
    Post(Noise(255, c.period, NOISE_WHITE));
    int changes = 0;
    // The comparison starts from 0xACE1, the value the register holds before the first step.
    uint16_t before = 0xACE1;
    for (int i = 0; i < 1200; i++) {
      Render(1);
      changes += voice(kNoiseVoice).noiseRegister != before;
      before = voice(kNoiseVoice).noiseRegister;
    }
    EXPECT_EQ(changes, 1200 / c.samplesPerStep) << c.rate << " " << c.period;
  }
}

TEST_F(SynthEngineTest, NoiseModesAreFullScaleOrFiltered) {
  for (uint8_t mode : {NOISE_WHITE, NOISE_PERIODIC, NOISE_SHORT}) {
    Reset(22050);
    Post(Noise(255, 1, mode));
    // White, periodic and short noise output only the two plateaus, ±8192.
    for (int16_t x : Render(500)) ASSERT_TRUE(x == 8192 || x == -8192) << int(mode);
  }
  Post(Noise(255, 1, NOISE_DARK));
  std::vector<int16_t> dark = Render(2000);
  // Dark noise is filtered: it never reaches the plateau but still swings above 2000.
  EXPECT_LT(Max(dark), 8192);
  EXPECT_GT(Max(dark), 2000);
  // Periodic noise from 0xACE1 repeats every 16 register steps.
  Post(Noise(255, 1, NOISE_PERIODIC));
  // With period 1 at 22050 the register steps once per sample, so a 16-step repeat appears as a
  // 16-sample repeat.
  std::vector<int16_t> periodic = Render(64);
  for (int i = 16; i < 64; i++) EXPECT_EQ(periodic[i], periodic[i - 16]) << i;
}

// Each byte renders as byte x 64 at full volume. For example, 10 becomes 640 and -40 becomes
// -2560.
int8_t g_sample[4] = {10, 20, 30, -40};

TEST_F(SynthEngineTest, SamplesPlayOnceOrLoop) {
  // The slot rate equals the engine rate, so one byte plays per sample. The null callback means
  // nothing is called when the slot is released.
  StoreSample(engine(), 3, g_sample, 4, 22050, nullptr);
  SoundCommand play = Simple(SOUND_PLAY_SAMPLE, 5);
  play.slot = 3;
  Post(play);
  std::vector<int16_t> once = Render(8);
  // A one-shot sample ends after its last byte: the voice goes silent and the rest of the buffer
  // is 0.
  EXPECT_EQ(once, (std::vector<int16_t>{640, 1280, 1920, -2560, 0, 0, 0, 0}));
  EXPECT_FALSE(IsVoiceActive(engine(), 5));

  play.loop = 1;
  play.voice = 6;
  Post(play);
  std::vector<int16_t> looped = Render(9);
  EXPECT_EQ(looped, (std::vector<int16_t>{640, 1280, 1920, -2560, 640, 1280, 1920, -2560, 640}));
  EXPECT_TRUE(IsVoiceActive(engine(), 6));

  // Half the slot's rate plays each byte twice; unloading the slot silences the voice.
  play.playbackRate = 11025;
  Post(play);
  // Reposting on voice 6 restarts at byte 0, and at half the slot's rate each byte lasts two
  // samples.
  EXPECT_EQ(Render(4), (std::vector<int16_t>{640, 640, 1280, 1280}));
  // Unloading returns true and stops the voice reading the slot. A second unload finds the slot
  // empty and returns false.
  EXPECT_TRUE(UnloadSample(engine(), 3));
  EXPECT_FALSE(IsVoiceActive(engine(), 6));
  EXPECT_FALSE(UnloadSample(engine(), 3));
}

TEST_F(SynthEngineTest, PlayingAnEmptySlotDoesNothing) {
  SoundCommand play = Simple(SOUND_PLAY_SAMPLE, 5);
  play.slot = 7;
  // Slot 7 was never filled, so the play command starts nothing.
  Post(play);
  Render(4);
  EXPECT_FALSE(IsVoiceActive(engine(), 5));
}

int g_freed = 0;
// Counts each call of the free callback.
void CountFree(void*, uint32_t) { g_freed++; }

TEST_F(SynthEngineTest, ResetFreesSlotsAndReplacingASlotFreesTheOldData) {
  g_freed = 0;
  StoreSample(engine(), 0, g_sample, 4, 8000, CountFree);
  // Storing into a filled slot frees the previous data once.
  StoreSample(engine(), 0, g_sample, 4, 8000, CountFree);
  EXPECT_EQ(g_freed, 1);
  StoreSample(engine(), 31, g_sample, 4, 8000, CountFree);
  // Reset frees the two remaining slots, 0 and 31, bringing the count to 3, and restores master
  // volume to 255.
  Reset(22050);
  EXPECT_EQ(g_freed, 3);
  EXPECT_FALSE(SampleSlotFilled(engine(), 0));
  EXPECT_EQ(engine()->masterVolume, 255);
}

TEST_F(SynthEngineTest, CommandsOutOfRangeForTheirTypeDoNothing) {
  // Each command breaks a rule for its type: a tone on voice 4, frequency 0, wave 5, noise mode 4,
  // noise on a tone voice, and command type 13. None of them activates a voice.
  SoundCommand commands[] = {Tone(4, 440, 200), Tone(0, 0, 200), Tone(0, 440, 200, 5), Noise(200, 10, 4)};
  commands[3].voice = kNoiseVoice;
  SoundCommand noiseOnTone = Noise(200, 10, NOISE_WHITE);
  noiseOnTone.voice = 0;
  for (const SoundCommand& command : commands) Post(command);
  Post(noiseOnTone);
  Post(Simple(13, 0, 200));
  Render(10);
  for (int v = 0; v < kVoiceCount; v++) EXPECT_FALSE(IsVoiceActive(engine(), v)) << v;
}

TEST_F(SynthEngineTest, RendersAnyBufferSize) {
  Post(Tone(0, 441, 255));
  std::vector<int16_t> whole = Render(1000);
  Reset(22050);
  Post(Tone(0, 441, 255));
  std::vector<int16_t> pieces;
  // The pieces total 1000 samples, including a zero-length call. Matching one whole render shows
  // that phase, edges and ticks carry across calls regardless of buffer size.
  for (uint32_t size : {1u, 7u, 512u, 0u, 480u}) {
    std::vector<int16_t> part = Render(size);
    pieces.insert(pieces.end(), part.begin(), part.end());
  }
  EXPECT_EQ(pieces, whole);
}

}  // namespace
