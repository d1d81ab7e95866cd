/*
 * Checks the random and randomize globals against an independent PCG32 written in the test. The
 * reference is first confirmed against known output, then matched draw by draw against the VM.
 * Each test saves vm.random before setup and restores it after teardown, so one test's draws do
 * not shift another's sequence. Every call advances the shared generator, so each check must take
 * reference draws in the same order and number as the VM calls.
 */
#include "vm/builtins/random.h"

#include "tests/unit/builtins/builtins_fixture.h"

namespace {

// The generator state when the process started, before any test drew a number
// (the VM state starts as zeros).
const RandomState kStartState = vm.random;

// An independent PCG32 (XSH RR, 64-bit state) written from the published algorithm.
struct ReferencePcg32 {
  uint64_t state;
  uint64_t inc;

  // Advances the 64-bit state by a multiply-add step, then builds the output from the old state: a
  // xorshift of its high bits, rotated right by its top five bits.
  uint32_t Next() {
    uint64_t old = state;
    state = old * 6364136223846793005ULL + inc;
    uint32_t xorshifted = (uint32_t)(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = (uint32_t)(old >> 59u);
    // Masking with 31 keeps the left shift below 32 when rot is 0.
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
  }
  // The increment is made odd from the sequence number, one step runs from state 0, the seed is
  // added, and one more step mixes it in.
  static ReferencePcg32 Seeded(uint64_t initState, uint64_t sequence) {
    ReferencePcg32 rng{0, (sequence << 1u) | 1u};
    rng.Next();
    rng.state += initState;
    rng.Next();
    return rng;
  }
  uint32_t Below(uint32_t bound) {
    // -bound % bound equals 2^32 mod bound. Rejecting draws below it leaves a number of accepted
    // values that is a multiple of bound, so r % bound is unbiased. For bound 6 the threshold is
    // 4.
    uint32_t threshold = -bound % bound;
    for (;;) {
      uint32_t r = Next();
      if (r >= threshold) return r % bound;
    }
  }
};

class RandomTest : public BuiltinsTest {
 protected:
  // Saved before the base SetUp, so the restore also undoes any change made during setup.
  void SetUp() override {
    saved_ = vm.random;
    BuiltinsTest::SetUp();
  }
  void TearDown() override {
    BuiltinsTest::TearDown();
    vm.random = saved_;
  }
  RandomState saved_;
};

TEST_F(RandomTest, ReferenceMatchesThePublishedDemoOutput) {
  ReferencePcg32 rng = ReferencePcg32::Seeded(42, 54);
  const uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
  for (uint32_t value : expected) EXPECT_EQ(rng.Next(), value);
}

TEST_F(RandomTest, UnseededSequenceStartsFromThePublishedDefault) {
  EXPECT_FALSE(kStartState.started);  // stands for the default until the first draw
  vm.random = kStartState;
  // An unstarted generator must act as this fixed default state and increment, used as they are
  // without Seeded.
  ReferencePcg32 rng{0x853c49e6748fea9bULL, 0xda3e39cb94b95bdbULL};
  for (int i = 0; i < 20; i++) {
    Scope scope;
    EXPECT_EQ(Show(Global("random", {})), std::to_string((int32_t)rng.Next()));
  }
}

TEST_F(RandomTest, RandomizeSeedsSequenceOne) {
  for (int32_t seed : {0, 1, 42, -7, 2147483647}) {
    EXPECT_EQ(Show(Global("randomize", {seed})), "nil");
    // randomize uses sequence 1 and sign-extends the seed to 64 bits, so -7 seeds with 2^64 - 7.
    ReferencePcg32 rng = ReferencePcg32::Seeded((uint64_t)(int64_t)seed, 1);
    for (int i = 0; i < 10; i++) {
      Scope scope;
      EXPECT_EQ(Show(Global("random", {})), std::to_string((int32_t)rng.Next())) << seed;
    }
  }
}

TEST_F(RandomTest, BoundsAndRanges) {
  Global("randomize", {99});
  ReferencePcg32 rng = ReferencePcg32::Seeded(99, 1);
  for (int i = 0; i < 200; i++) {
    Scope scope;
    // random(n) covers 0..n inclusive, hence Below(n + 1), and a float bound gives the same draw
    // as a float. Two bounds may come in either order: (3, 1) spans 1..3, and (-10, -8) spans
    // three values from -10.
    ASSERT_EQ(Show(Global("random", {5})), std::to_string(rng.Below(6)));
    ASSERT_EQ(Show(Global("random", {5.0})), ShowNumber((double)rng.Below(6)));
    ASSERT_EQ(Show(Global("random", {3, 1})), std::to_string(1 + (int32_t)rng.Below(3)));
    ASSERT_EQ(Show(Global("random", {-10, -8})), std::to_string(-10 + (int32_t)rng.Below(3)));
    // The full 32-bit range: the minimum plus one step, which covers it uniformly.
    ASSERT_EQ(Show(Global("random", {2147483647, -2147483647 - 1})), std::to_string((int32_t)(0x80000000u + rng.Next())));
    double lo = 1.5, hi = 2.5;
    // A float range scales a raw draw by 1 / (2^32 - 1) into [lo, hi], again with the bounds given
    // high first.
    ASSERT_EQ(Show(Global("random", {hi, lo})), ShowNumber(lo + (rng.Next() / 4294967295.0) * (hi - lo)));
  }
  EXPECT_EQ(Show(Global("random", {0})), "0");
  EXPECT_EQ(Show(Global("random", {0.5})), "0.0");
}

TEST_F(RandomTest, BadArgumentsRaiseClearErrors) {
  // NaN is refused with the same message as a negative bound, 4294967295.0 is refused as too
  // large, and two bounds must both be integers or both be floats.
  const CallCase cases[] = {
      {"random", {-1}, "ERR_INVALID_VALUE: Argument for 'random(max)' must not be negative."},
      {"random", {-5}, "ERR_INVALID_VALUE: Argument for 'random(max)' must not be negative."},
      {"random", {-0.5}, "ERR_INVALID_VALUE: Argument for 'random(max)' must not be negative."},
      {"random", {std::nan("")}, "ERR_INVALID_VALUE: Argument for 'random(max)' must not be negative."},
      {"random", {4294967295.0}, "ERR_INVALID_VALUE: Argument for 'random(max)' must be below 4294967295."},
      {"random", {"5"}, "ERR_TYPE_MISMATCH: Argument for 'random(max)' must be a number."},
      {"random", {true}, "ERR_TYPE_MISMATCH: Argument for 'random(max)' must be a number."},
      {"random", {1, 2.0}, "ERR_TYPE_MISMATCH: All arguments for 'random(min, max)' must be numbers of the same type."},
      {"random", {1, 2, 3}, "ERR_INVALID_ARG_NUMBER: Function 'random' expects 0, 1, or 2 arguments, but got 3."},
      {"randomize", {1.0}, "ERR_TYPE_MISMATCH: Argument for 'randomize' must be an integer."},
      {"randomize", {}, "ERR_INVALID_ARG_NUMBER: Function 'randomize' expects 1 argument, but got 0."},
  };
  ExpectGlobals(cases);
}

}  // namespace
