// The LED and the WS2812 strip/matrix display: colours probed in offscreen
// grabs, layouts, wirings and LoadPixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ide/simulator/widgets/colors.h"
#include "ide/simulator/widgets/led_indicator.h"
#include "ide/simulator/widgets/ws2812_display.h"
#include "widget_probe.h"

namespace {

// Sizing to 80 x 80 puts the LED's centre at (40, 40), so the probe points (45, 49) and (31, 31)
// are that centre moved by (+5, +9) and (-9, -9).
TEST(LedIndicator, OnAndOffColours) {
  // 80 x 80: r = 35, inner = 33, d = 27; the reflection (on only) sits at
  // (+5, +9), the small highlight at (-9, -9).
  TLedIndicator led;
  // The default size is checked before the resize that the probe points depend on.
  EXPECT_EQ(led.size(), QSize(24, 24));
  led.resize(80, 80);
  const QColor green(0, 255, 0);
  EXPECT_EQ(led.EffectiveColor(), green);
  QImage image = Grab(led);
  // 45 = 40 + 5 and 49 = 40 + 9 hit the reflection, which is green mixed 15% towards white; 31 =
  // 40 - 9 hits the highlight, mixed 75% towards white.
  EXPECT_TRUE(ColorNear(image, 45, 49, MixColor(green, Qt::white, 0.15)));
  EXPECT_TRUE(ColorNear(image, 31, 31, MixColor(green, Qt::white, 0.75)));

  led.SetIsOn(false);
  const QColor off(34, 85, 29);  // Darken(MixColor(#00FF00, RGB 70,65,60, 0.7), 0.3)
  EXPECT_EQ(led.EffectiveColor(), off);
  image = Grab(led);
  EXPECT_TRUE(ColorNear(image, 31, 31, MixColor(off, Qt::white, 0.30)));
  // A tolerance of 0 demands an exact match, so any reflection-coloured pixel left at (45, 49)
  // would fail the check.
  EXPECT_FALSE(ColorNear(image, 45, 49, MixColor(off, Qt::white, 0.15), 0)) << "no reflection when off";
}

// Builds count RGB triples, all bytes set to value; the product is taken in size_t, so 8 LEDs give
// 24 bytes.
std::vector<std::uint8_t> Triples(int count, std::uint8_t value) {
  return std::vector<std::uint8_t>(size_t(count) * 3, value);
}

// 64 LEDs on 276 x 184 fill 10 columns by 7 rows (70 cells) of 21 pixels with a 4-pixel gap, 210 +
// 36 = 246 wide and 147 + 24 = 171 high.
TEST(WS2812Display, StripLayoutFitsTheShape) {
  TWS2812Display display;
  display.resize(276, 184);
  display.SetLedCount(64);
  const TWS2812Display::Layout& layout = display.CurrentLayout();
  EXPECT_EQ(layout.columns, 10);
  EXPECT_EQ(layout.rows, 7);
  EXPECT_EQ(layout.cell, 21);
  // (264 - (9 * 4 + 210)) / 2 = 9; (172 - (6 * 4 + 147)) / 2 = 0
  EXPECT_EQ(layout.offsetX, 15);
  // The offsets are the centring remainders 9 and 0 plus 6, half the 12 pixels by which 276 and
  // 184 exceed 264 and 172.
  EXPECT_EQ(layout.offsetY, 6);
  // One row: every LED in it.
  display.resize(300, 60);
  // On a 300 x 60 widget three LEDs fit side by side, so the layout keeps them in one row rather
  // than wrapping.
  display.SetLedCount(3);
  EXPECT_EQ(display.CurrentLayout().columns, 3);
  EXPECT_EQ(display.CurrentLayout().rows, 1);
}

TEST(WS2812Display, Wirings) {
  struct Case {
    TWS2812WiringMode wiring;
    int led;
    int column;
    int row;
  };
  // On an 8 x 8 matrix LED 8 starts row 1: sequential puts it at column 0, serpentine by rows runs
  // row 1 backwards to column 7, and serpentine by columns runs column 1 upwards to row 7.
  const Case cases[] = {
      {TWS2812Display::wmSequential, 8, 0, 1},    {TWS2812Display::wmSequential, 15, 7, 1},
      {TWS2812Display::wmSerpentineH, 8, 7, 1},   {TWS2812Display::wmSerpentineH, 15, 0, 1},
      {TWS2812Display::wmSerpentineH, 16, 0, 2},  {TWS2812Display::wmSerpentineV, 8, 1, 7},
      {TWS2812Display::wmSerpentineV, 15, 1, 0},  {TWS2812Display::wmSerpentineV, 16, 2, 0},
  };
  for (const Case& c : cases) {
    TWS2812Display display;
    display.resize(300, 300);
    display.SetLedCount(64);
    display.SetLayoutMode(TWS2812Display::lmMatrix);
    display.SetMatrixCols(8);
    display.SetMatrixRows(8);
    display.SetWiringMode(c.wiring);
    // Starting at -1 shows whether LedCell wrote the cell at all.
    int column = -1;
    int row = -1;
    EXPECT_TRUE(display.LedCell(c.led, &column, &row));
    EXPECT_EQ(column, c.column) << c.wiring << " LED " << c.led;
    EXPECT_EQ(row, c.row) << c.wiring << " LED " << c.led;
  }
}

TEST(WS2812Display, SmallMatrixDrawsOnlyWhatFits) {
  TWS2812Display display;
  display.resize(200, 200);
  display.SetLayoutMode(TWS2812Display::lmMatrix);
  display.SetMatrixCols(4);
  display.SetMatrixRows(4);
  const std::vector<std::uint8_t> white = Triples(64, 255);
  // LoadPixels takes its LED count from the data, 64 here, regardless of the 4 x 4 matrix holding
  // only 16.
  display.LoadPixels(white, 64, 255);
  EXPECT_EQ(display.LedCount(), 64);
  int column = 0;
  int row = 0;
  // LedCell returns false for every LED past the 16 matrix cells.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(display.LedCell(i, &column, &row), i < 16) << i;
  // Wired by columns, the LEDs past the fourth column have no place either.
  display.SetWiringMode(TWS2812Display::wmSerpentineV);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(display.LedCell(i, &column, &row), i < 16) << i;
  // Painting must complete even though 48 LEDs have no cell.
  Grab(display);
}

TEST(WS2812Display, BrightnessAndDarkLeds) {
  // 8 LEDs on 300 x 60: 7 columns, 2 rows, cell 22, so r = 11 and an LED's
  // centre shows its colour c (the highlight sits up and left of it).
  TWS2812Display display;
  std::vector<std::uint8_t> pixels = Triples(8, 0);
  pixels[0] = pixels[1] = pixels[2] = 255;  // LED 0 white
  pixels[3] = pixels[4] = pixels[5] = 2;    // LED 1 (2, 2, 2)
  pixels[6] = 200;                           // LED 2 red
  // Brightness 128 yields a factor of about 0.733, so white 255 shows as 255 * 0.733 ≈ 187.
  display.LoadPixels(pixels, 8, 128);
  EXPECT_EQ(display.CurrentLayout().cell, 22);
  EXPECT_NEAR(display.BrightnessFactor(), 0.733, 0.001);
  EXPECT_EQ(display.ShownColor(0), QColor(187, 187, 187));
  const QImage image = Grab(display);
  const QPoint white = display.LedCentre(0);
  EXPECT_TRUE(ColorNear(image, white.x(), white.y(), QColor(187, 187, 187)));
  // A dark LED is painted as the board colour mixed 40% towards a fixed grey, not as its own
  // scaled colour.
  const QColor off = MixColor(display.PCBColor(), QColor(45, 48, 45), 0.4);
  const QPoint dim = display.LedCentre(1);
  EXPECT_TRUE(ColorNear(image, dim.x(), dim.y(), off)) << "mean 2 is dark";
  const QPoint red = display.LedCentre(2);
  EXPECT_TRUE(ColorNear(image, red.x(), red.y(), display.ShownColor(2)));
}

// A count of 0 or less leaves the earlier LEDs and brightness untouched, a count above 1024 is cut
// to 1024, and a smaller count clears the LEDs it drops.
TEST(WS2812Display, LoadPixelsCounts) {
  struct Case {
    int count;
    int ledCount;
    int firstZeroed;  // first LED left black, or -1
  };
  const Case cases[] = {
      {0, 8, -1},      // nothing happens
      {-1, 8, -1},
      {2000, 1024, -1},  // cut to 1024
      {4, 4, 4},       // the old LEDs 4..7 are zeroed
  };
  for (const Case& c : cases) {
    TWS2812Display display;
    const std::vector<std::uint8_t> before = Triples(8, 9);
    // Eight LEDs of value 9 at brightness 255 are loaded first, so a load that is ignored keeps
    // showing them.
    display.LoadPixels(before, 8, 255);
    const std::vector<std::uint8_t> source = Triples(2000, 77);
    display.LoadPixels(source, c.count, 100);
    EXPECT_EQ(display.LedCount(), c.ledCount) << c.count;
    EXPECT_EQ(display.Brightness(), c.count > 0 ? 100 : 255) << c.count;
    if (c.count > 0) {
      EXPECT_EQ(display.Pixel(c.ledCount - 1), QColor(77, 77, 77)) << c.count;
    } else {
      EXPECT_EQ(display.Pixel(0), QColor(9, 9, 9)) << c.count;
    }
    if (c.firstZeroed >= 0) {
      // Growing back to eight LEDs reveals whether the dropped LEDs 4..7 were cleared to black.
      display.SetLedCount(8);
      EXPECT_EQ(display.Pixel(c.firstZeroed), QColor(0, 0, 0));
    }
  }
  // A source shorter than the count gives only what it holds.
  TWS2812Display display;
  const std::vector<std::uint8_t> short_source = Triples(5, 50);
  // Five triples with a count of 300 give five LEDs: the count never exceeds what the source
  // holds.
  display.LoadPixels(short_source, 300, 255);
  EXPECT_EQ(display.LedCount(), 5);
}

// Wiring, brightness and board colour leave the cached layout alone; only the spacing change makes
// the cell size differ.
TEST(WS2812Display, LayoutIsRecomputedOnlyWhenMarked) {
  TWS2812Display display;
  display.resize(276, 184);
  display.SetLedCount(64);
  const int cell = display.CurrentLayout().cell;
  display.SetWiringMode(TWS2812Display::wmSerpentineH);
  display.SetBrightness(10);
  display.SetPCBColor(Qt::blue);
  EXPECT_EQ(display.CurrentLayout().cell, cell);
  display.SetLedSpacing(0);
  EXPECT_NE(display.CurrentLayout().cell, cell);
  // Brightness is clamped to 255 and the LED count to 1024.
  display.SetBrightness(999);
  EXPECT_EQ(display.Brightness(), 255);
  display.SetLedCount(5000);
  EXPECT_EQ(display.LedCount(), 1024);
}

}  // namespace
