// PCG32 (XSH RR output) behind `random`, `randomize` and the modules that draw numbers.
#pragma once

#include <cstdint>

// Part of the VM state (vm.random), not reset by InitVM. Until the first draw
// or seed it stands for the generator's published default state and increment
// (so that the VM state can start as all zeros).
struct RandomState {
  uint64_t state;
  uint64_t increment;
  bool started;
};
constexpr RandomState kRandomDefault = {0x853c49e6748fea9bULL, 0xda3e39cb94b95bdbULL, true};

// One generator step: the 32-bit output.
uint32_t RandomNext();
// Uniform in 0 .. bound - 1 without modulo bias; bound must not be 0.
uint32_t RandomBelow(uint32_t bound);
// Seeding with sequence 1: equal seeds give equal sequences.
void RandomSeed(int32_t seed);
