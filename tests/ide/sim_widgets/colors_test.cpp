// The colour helpers, rounding and the safe ValueFormat formatter.
#include <gtest/gtest.h>

#include <QApplication>

#include "ide/simulator/widgets/colors.h"
#include "ide/simulator/widgets/value_format.h"
#include "ide/support/qt_test_main.h"

ZORV_QT_TEST_MAIN(QApplication)

namespace {

TEST(SimColors, MixLightenDarken) {
  struct Case {
    QColor got;
    QColor expected;
  };
  // Each case mixes a + t * (b - a) per channel and rounds. For example, 0.7 of the way from
  // (0,255,0) toward (70,65,60) gives 49, 255 - 133 = 122 and 42. Darken 0.3 scales 49, 122 and 42
  // by 0.7 to 34.3, 85.4 and 29.4. Lighten 0.12 moves 192 toward 255 by 7.56.
  const Case cases[] = {
      {MixColor(QColor(0, 255, 0), QColor(70, 65, 60), 0.7), QColor(49, 122, 42)},
      {Darken(QColor(49, 122, 42), 0.3), QColor(34, 85, 29)},
      {Lighten(QColor(0xC0, 0xC0, 0xC0), 0.12), QColor(200, 200, 200)},  // 199.56
      {MixColor(QColor(0, 0, 0), QColor(255, 255, 255), 2.0), QColor(255, 255, 255)},  // t clamped
      {MixColor(QColor(10, 20, 30), QColor(255, 255, 255), -1.0), QColor(10, 20, 30)},
      {MixColor(QColor(0, 0, 0), QColor(5, 7, 3), 0.5), QColor(2, 4, 2)},  // 2.5, 3.5, 1.5: halves to even
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.got.name().toStdString();
}

TEST(SimColors, RoundingAndClamps) {
  // Exact halves round to the even neighbour, so 2047.5 goes up and 2046.5 goes down. NaN gives 0,
  // and values past the int range stop at 2000000000.
  EXPECT_EQ(RoundEven(2047.5), 2048);
  EXPECT_EQ(RoundEven(2046.5), 2046);
  EXPECT_EQ(RoundEven(-0.5), 0);
  EXPECT_EQ(RoundEven(std::nan("")), 0);
  EXPECT_EQ(RoundEven(1e300), 2000000000);
  EXPECT_EQ(ClampInt(-3, 0, 10), 0);
  EXPECT_EQ(ClampInt(30, 0, 20), 20);
  EXPECT_DOUBLE_EQ(ClampFloat(0.5, 0.0, 1.0), 0.5);
}

TEST(SimValueFormat, AcceptsOneFloatingConversionOnly) {
  struct Case {
    const char* format;
    double value;
    const char* expected;
  };
  // A format is used only when it holds exactly one floating conversion and nothing that takes
  // another argument. Otherwise the value is printed with no decimals, so 7.6 under "%d" becomes
  // "8".
  const Case cases[] = {
      {"%.0f", 42.4, "42"},
      {"%.2f V", 1.5, "1.50 V"},
      {"%5.1f%%", 12.25, " 12.2%"},
      {"Level %+g", 3.0, "Level +3"},
      {"%e", 1000.0, "1.000000e+03"},
      {"100%%", 7.0, "7"},                      // no conversion: "%.0f"
      {"%d", 7.6, "8"},                        // integer conversion refused
      {"%s", 7.0, "7"},                        // would read a pointer
      {"%n%f", 7.0, "7"},                      // writes through a pointer
      {"%f %f", 7.0, "7"},                     // two arguments
      {"%*f", 7.0, "7"},                       // width from an argument
      {"%.999f", 1.0, "1"},                    // absurd precision
      {"%", 3.0, "3"},
      {"", 3.0, "3"},
      {"%.1f", 2.25, "2.2"},                   // printf's exact binary rounding
  };
  for (const Case& c : cases) EXPECT_EQ(FormatValue(c.format, c.value).toStdString(), c.expected) << c.format;
}

}  // namespace
