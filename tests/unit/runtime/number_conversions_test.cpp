// The number conversions natives share: one rule per name.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vm/native_args.h"

namespace {

// One input with its expected result under each rule: 32-bit wrap, 32-bit saturation and 64-bit
// saturation.
struct ConversionCase {
  double given;
  int32_t wrapped;
  int32_t saturated;
  int64_t saturated64;
};

TEST(NumberConversions, WrapAndSaturateDifferOnlyOutsideTheRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // All rules truncate toward zero first, so 2.9 gives 2 and -2.9 gives -2. Wrapping reduces
  // modulo 2^32, so 3e9 - 4294967296 = -1294967296 and 4294967296 + 7 gives 7, but inputs beyond
  // the 64-bit range, infinities and NaN wrap to 0. Saturation clamps to the type's bounds and
  // also sends NaN to 0.
  const ConversionCase cases[] = {
      {2.9, 2, 2, 2},
      {-2.9, -2, -2, -2},
      {2147483647.0, INT32_MAX, INT32_MAX, 2147483647},
      {2147483648.0, INT32_MIN, INT32_MAX, 2147483648},
      {3e9, -1294967296, INT32_MAX, 3000000000},
      {-3e9, 1294967296, INT32_MIN, -3000000000},
      {4294967296.0 + 7, 7, INT32_MAX, 4294967303},
      {1e19, 0, INT32_MAX, INT64_MAX},
      {-1e19, 0, INT32_MIN, INT64_MIN},
      {infinity, 0, INT32_MAX, INT64_MAX},
      {-infinity, 0, INT32_MIN, INT64_MIN},
      {nan, 0, 0, 0},
  };
  for (const ConversionCase& c : cases) {
    EXPECT_EQ(WrapToInt32(c.given), c.wrapped) << c.given;
    EXPECT_EQ(SaturateToInt32(c.given), c.saturated) << c.given;
    EXPECT_EQ(SaturateToInt64(c.given), c.saturated64) << c.given;
    // Integers pass unchanged; doubles follow the rule of the name.
    EXPECT_EQ(NumberWrapToInt32(DoubleValue(c.given)), c.wrapped) << c.given;
    EXPECT_EQ(NumberSaturateToInt32(DoubleValue(c.given)), c.saturated) << c.given;
  }
  // An integer value is returned as is, even at the bottom of the range.
  EXPECT_EQ(NumberSaturateToInt32(IntValue(INT32_MIN)), INT32_MIN);
  // Out of range gives INT32_MIN instead of wrapping or clamping; in range it truncates.
  EXPECT_EQ(TruncateToInt32OrMin(3e9), INT32_MIN);
  EXPECT_EQ(TruncateToInt32OrMin(-7.5), -7);
}

TEST(NativeArgs, ChecksConvertOrRefuseWithoutStoring) {
  int32_t integer = 11;
  // A double is refused even when it holds a whole number, and the output keeps its old value.
  EXPECT_FALSE(CheckInt(DoubleValue(1.0), &integer));
  EXPECT_EQ(integer, 11);
  EXPECT_TRUE(CheckInt(IntValue(-4), &integer));
  EXPECT_EQ(integer, -4);

  double number = 0;
  EXPECT_TRUE(CheckNumber(IntValue(3), &number));
  EXPECT_EQ(number, 3.0);
  EXPECT_FALSE(CheckNumber(NIL_VAL, &number));
  int64_t wide = 0;
  // The int64_t overload saturates like SaturateToInt64.
  EXPECT_TRUE(CheckNumber(DoubleValue(-1e30), &wide));
  EXPECT_EQ(wide, INT64_MIN);
  // The same 3e9 gives INT32_MAX or -1294967296, depending on the rule chosen.
  EXPECT_TRUE(CheckNumberSaturated(DoubleValue(3e9), &integer));
  EXPECT_EQ(integer, INT32_MAX);
  EXPECT_TRUE(CheckNumberWrapped(DoubleValue(3e9), &integer));
  EXPECT_EQ(integer, -1294967296);
  bool flag = false;
  // Only true and false pass; the integer 1 is not a bool.
  EXPECT_FALSE(CheckBool(IntValue(1), &flag));
  EXPECT_TRUE(CheckBool(TRUE_VAL, &flag));
  EXPECT_TRUE(flag);

  // Optional arguments: absent gives the fallback, present is checked.
  Value args[3] = {NIL_VAL, IntValue(5), DoubleValue(2.5)};
  // With these args the first form falls back to 9, the second reads 5, and the third reaches the
  // double 2.5, which OptInt refuses while OptNumber below accepts it.
  EXPECT_TRUE(OptInt(1, args, 2, 9, &integer));
  EXPECT_EQ(integer, 9);
  EXPECT_TRUE(OptInt(2, args, 1, 9, &integer));
  EXPECT_EQ(integer, 5);
  EXPECT_FALSE(OptInt(2, args, 2, 9, &integer));
  EXPECT_TRUE(OptNumber(2, args, 2, 0.0, &number));
  EXPECT_EQ(number, 2.5);
}

}  // namespace
