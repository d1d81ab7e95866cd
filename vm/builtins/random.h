// PCG32 (XSH RR output) behind `random`, `randomize` and the modules that draw numbers.
#pragma once

#include <cstdint>

struct RandomState {
  uint64_t state;
  uint64_t increment;
};

// Lives as long as the process: InitVM does not reset it.
extern RandomState g_randomState;

// One generator step: the 32-bit output.
uint32_t RandomNext();
// Uniform in 0 .. bound - 1 without modulo bias; bound must not be 0.
uint32_t RandomBelow(uint32_t bound);
// Seeding with sequence 1: equal seeds give equal sequences.
void RandomSeed(int32_t seed);
