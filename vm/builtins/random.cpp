#include "vm/builtins/random.h"

#include <cassert>

namespace {
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
}

// The generator's published default state and increment.
RandomState g_randomState = {0x853c49e6748fea9bULL, 0xda3e39cb94b95bdbULL};

uint32_t RandomNext() {
  uint64_t old = g_randomState.state;
  g_randomState.state = old * kMultiplier + g_randomState.increment;
  uint32_t xorShifted = (uint32_t)(((old >> 18) ^ old) >> 27);
  uint32_t rotation = (uint32_t)(old >> 59);
  return (xorShifted >> rotation) | (xorShifted << ((32 - rotation) & 31));
}

uint32_t RandomBelow(uint32_t bound) {
  assert(bound != 0);
  uint32_t threshold = (0u - bound) % bound;
  for (;;) {
    uint32_t output = RandomNext();
    if (output >= threshold) return output % bound;
  }
}

void RandomSeed(int32_t seed) {
  g_randomState.increment = 3;
  g_randomState.state = ((uint64_t)(int64_t)seed + 3) * kMultiplier + 3;
}
