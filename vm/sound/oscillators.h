// The oscillator core shared by the VM's synthesizer and the IDE's tracker
// player: band-limited edges, the square, pulse, saw and triangle waves, and
// the noise shift registers with their clock. Everything around it (levels,
// envelopes, LFOs, mixing) belongs to each engine.
//
// Phases are 32-bit and wrap (one cycle = 2^32); a phase step is the phase
// advance per sample. Wave values lie in -kOscillatorFullScale..kOscillatorFullScale.
// Integer arithmetic only, so both engines render the same samples on every machine.
#pragma once

#include <cstdint>

#include "vm/sound/sound_command.h"

constexpr uint32_t kHalfCycle = 0x80000000u;
constexpr uint64_t kFullCycle = 0x100000000ull;
constexpr int32_t kOscillatorFullScale = 16384;
constexpr uint16_t kNoiseSeed = 0xACE1;
// A short-mode register that reaches 0 would stay there for ever: it restarts here.
constexpr uint16_t kShortNoiseRestart = 0x5F;

inline int32_t ClampToFullScale(int32_t x) {
  return x > kOscillatorFullScale ? kOscillatorFullScale : x < -kOscillatorFullScale ? -kOscillatorFullScale : x;
}

// Polynomial correction of a rising step at phase 0 of a wave whose phase
// advances dt per sample: smooths the edge over at most one sample on each
// side. dt is limited to half a cycle; dt 0 gives 0.
inline int32_t BandLimitedStep(uint32_t t, uint32_t dt) {
  uint64_t c = dt < kHalfCycle ? dt : kHalfCycle;
  if (t < c) {
    uint64_t u = 65536 - (uint64_t)t * 65536 / c;
    return -(int32_t)((u * u * 16384) >> 32);
  }
  uint64_t before = kFullCycle - t;
  if (before < c) {
    uint64_t u = 65536 - before * 65536 / c;
    return (int32_t)((u * u * 16384) >> 32);
  }
  return 0;
}

// Low below the threshold, high from it on, both edges band-limited.
inline int32_t PulseSample(uint32_t p, uint32_t dt, uint32_t threshold) {
  return ClampToFullScale((p < threshold ? -kOscillatorFullScale : kOscillatorFullScale) - BandLimitedStep(p, dt) +
                          BandLimitedStep(p - threshold, dt));
}

inline int32_t SquareSample(uint32_t p, uint32_t dt) { return PulseSample(p, dt, kHalfCycle); }

inline int32_t SawSample(uint32_t p, uint32_t dt) {
  return ClampToFullScale(((int32_t)(p >> 16) - 32768) / 2 - BandLimitedStep(p, dt));
}

// Zero at a quarter cycle (phase 2^30), rising.
inline int32_t TriangleSample(uint32_t p) {
  uint32_t q = p >= kHalfCycle ? ~p : p;
  return ((int32_t)(q >> 15) - 32768) / 2;
}

// One clock of the 16-bit register: periodic mode rotates it, short mode runs
// a 7-bit register, white, dark and unknown modes a 16-bit feedback register.
inline uint16_t StepNoiseRegister(uint16_t r, uint8_t mode) {
  switch (mode) {
    case NOISE_PERIODIC:
      return (uint16_t)((r >> 1) | ((r & 1) << 15));
    case NOISE_SHORT: {
      uint16_t bit = (r ^ (r >> 1)) & 1;
      r = (uint16_t)((((r >> 1) & 0x3F) | (bit << 6)));
      return r == 0 ? kShortNoiseRestart : r;
    }
    default: {
      uint16_t bit = (r ^ (r >> 2) ^ (r >> 3) ^ (r >> 5)) & 1;
      return (uint16_t)((r >> 1) | (bit << 15));
    }
  }
}

// The noise clock, once per sample: the register steps 22050 / period times a
// second at any rate (at most once per sample). `counter` is 16.16 samples at
// 22050 Hz; `decrement` is AudioSettings::noiseStepFactor; period 1..65535.
// True when the register steps at this sample.
inline bool ClockNoise(uint32_t* counter, uint32_t period, uint32_t decrement) {
  bool step = *counter < decrement;
  if (step) *counter += period << 16;
  *counter -= decrement;
  return step;
}

inline int32_t NoiseLevel(uint16_t r) { return (r & 1) ? kOscillatorFullScale : -kOscillatorFullScale; }
