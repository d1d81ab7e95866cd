// An engine on the heap, rendered into plain vectors: no device, no script.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "vm/sound/sound_engine.h"

class SynthTest : public ::testing::Test {
 protected:
  // Each test begins at 22050 Hz with a freshly reset engine.
  void SetUp() override { Reset(22050); }
  void TearDown() override { Reset(22050); }  // frees what the test loaded

  // Rebuilds the settings for rate; a test that needs 44100 calls this after SetUp.
  void Reset(uint32_t rate) { ResetSoundEngine(engine_.get(), MakeAudioSettings(rate)); }

  SoundEngine* engine() { return engine_.get(); }
  SoundVoice& voice(int index) { return engine_->voices[index]; }
  // Derived from the rate in the settings, so it changes after Reset.
  uint32_t samplesPerTick() const { return engine_->settings.samplesPerTick; }

  PostResult Post(const SoundCommand& command) { return PostSoundCommand(engine_.get(), command); }

  // Returns count samples filled by a single SoundEngineRender call.
  std::vector<int16_t> Render(uint32_t count) {
    std::vector<int16_t> out(count);
    SoundEngineRender(engine_.get(), out.data(), count);
    return out;
  }

  static SoundCommand Tone(uint8_t voice, uint32_t hertz, uint8_t volume, uint8_t wave = WAVE_SQUARE,
                           uint16_t ticks = 0, uint8_t priority = 0) {
    SoundCommand command{};
    command.type = SOUND_TONE;
    command.voice = voice;
    // Stored as hertz times 1000, so 441 becomes 441000.
    command.frequency = hertz * 1000;
    command.level = volume;
    command.wave = wave;
    // Duty is fixed at 50 for every tone made here.
    command.duty = 50;
    command.ticks = ticks;
    command.priority = priority;
    return command;
  }

  static SoundCommand Noise(uint8_t volume, uint16_t period, uint8_t mode, uint16_t ticks = 0, uint8_t priority = 0) {
    SoundCommand command{};
    command.type = SOUND_NOISE;
    // Always the noise voice, whatever voice the test means.
    command.voice = kNoiseVoice;
    command.level = volume;
    command.period = period;
    command.noiseMode = mode;
    command.ticks = ticks;
    command.priority = priority;
    return command;
  }

  static SoundCommand Simple(uint8_t type, uint8_t voice = 0, uint8_t level = 0, uint16_t ticks = 0) {
    SoundCommand command{};
    command.type = type;
    command.voice = voice;
    command.level = level;
    command.ticks = ticks;
    return command;
  }

  // attack, decay and release in ticks.
  static SoundCommand Envelope(uint8_t voice, uint16_t attack, uint16_t decay, uint8_t sustain, uint16_t release) {
    // Packs the envelope into the generic fields: attack in ticks, sustain in level, decay in
    // targetPeriod and release in period.
    SoundCommand command = Simple(SOUND_ENVELOPE, voice, sustain, attack);
    command.targetPeriod = decay;
    command.period = release;
    return command;
  }

 private:
  // Made once per fixture; SetUp and TearDown reset it rather than replace it.
  std::unique_ptr<SoundEngine> engine_ = std::make_unique<SoundEngine>();
};
