/*
 * Steps the PCG32 state in vm.random; RandomNext loads the default before its first step unless
 * RandomSeed has already set the state and marked it started.
 */
#include "vm/builtins/random.h"

#include <cassert>

#include "vm/vm.h"

namespace {
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
}

uint32_t RandomNext() {
  if (!vm.random.started) vm.random = kRandomDefault;
  uint64_t old = vm.random.state;
  vm.random.state = old * kMultiplier + vm.random.increment;
  uint32_t xorShifted = (uint32_t)(((old >> 18) ^ old) >> 27);
  uint32_t rotation = (uint32_t)(old >> 59);
  return (xorShifted >> rotation) | (xorShifted << ((32 - rotation) & 31));
}

uint32_t RandomBelow(uint32_t bound) {
  assert(bound != 0);
  // threshold is 2^32 mod bound (1 for bound 3); outputs below it are redrawn, so each remainder
  // is equally likely.
  uint32_t threshold = (0u - bound) % bound;
  for (;;) {
    uint32_t output = RandomNext();
    if (output >= threshold) return output % bound;
  }
}

void RandomSeed(int32_t seed) {
  vm.random.started = true;
  vm.random.increment = 3;
  vm.random.state = ((uint64_t)(int64_t)seed + 3) * kMultiplier + 3;
}
