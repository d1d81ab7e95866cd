/*
 * Pins the bit layout of boxed values: integers, nil, booleans and error codes are tagged patterns
 * under the 0x7FFC prefix, and objects carry their pointer. NaNs made by arithmetic, and both
 * quiet-NaN patterns, still read as doubles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vm/value.h"

TEST(Value, IntegerBoxing) {
  struct Case {
    int32_t value;
    uint64_t bits;
  };
  // An integer's 32 bits, taken unsigned, sit shifted left by 3 above the low bits 100: 1 gives 8
  // + 4 = 0xC, and -1 gives 0xFFFFFFFF << 3 | 4 = 0x7FFFFFFFC.
  const Case cases[] = {
      {0, 0x7FFC000000000004ULL},
      {1, 0x7FFC00000000000CULL},
      {-1, 0x7FFC0007FFFFFFFCULL},
      {INT32_MAX, 0x7FFC0003FFFFFFFCULL},
      {INT32_MIN, 0x7FFC000400000004ULL},
  };
  for (const Case& c : cases) {
    Value v = IntValue(c.value);
    EXPECT_EQ(v, c.bits) << c.value;
    EXPECT_TRUE(IsInt(v));
    EXPECT_FALSE(IsDouble(v) || IsObj(v) || IsBool(v) || IsNil(v) || IsErrorCode(v));
    EXPECT_EQ(AsInt(v), c.value);
  }
}

TEST(Value, Classification) {
  EXPECT_EQ(NIL_VAL, 0x7FFC000000000001ULL);
  EXPECT_EQ(FALSE_VAL, 0x7FFC000000000002ULL);
  EXPECT_EQ(TRUE_VAL, 0x7FFC000000000003ULL);
  EXPECT_TRUE(IsBool(TRUE_VAL) && IsBool(FALSE_VAL) && !IsBool(NIL_VAL));
  EXPECT_TRUE(IsNil(NIL_VAL));

  // NaNs produced by arithmetic stay doubles.
  for (double d : {0.0, -0.0, 1.5, std::numeric_limits<double>::infinity(), std::nan("")}) {
    EXPECT_TRUE(IsDouble(DoubleValue(d))) << d;
  }
  // The positive and negative quiet-NaN patterns lie outside the tagged range and stay doubles.
  uint64_t nanBits[] = {0x7FF8000000000000ULL, 0xFFF8000000000000ULL};
  for (uint64_t bits : nanBits) EXPECT_TRUE(IsDouble(bits));
  EXPECT_TRUE(std::isnan(AsDouble(DoubleValue(0.0 / std::numeric_limits<double>::infinity() * 0.0 + std::nan("")))));

  Value error = ErrorValue(14);
  EXPECT_TRUE(IsErrorCode(error));
  EXPECT_FALSE(IsInt(error));
  EXPECT_EQ(AsErrorCode(error), 14u);

  // EMPTY_VAL belongs to none of the kinds.
  EXPECT_FALSE(IsDouble(EMPTY_VAL) || IsInt(EMPTY_VAL) || IsObj(EMPTY_VAL) || IsNil(EMPTY_VAL) || IsBool(EMPTY_VAL));

  int dummy = 0;
  // Any address can be boxed, and the pointer comes back unchanged.
  Value object = ObjValue(&dummy);
  EXPECT_TRUE(IsObj(object));
  EXPECT_FALSE(IsDouble(object) || IsInt(object));
  EXPECT_EQ((void*)AsObj(object), (void*)&dummy);
}
