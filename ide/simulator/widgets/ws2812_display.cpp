/*
 * Draws a board of RGB LEDs from a fixed 3072-byte pixel store. Setters that change geometry mark
 * the layout dirty, and CurrentLayout recomputes it only when it is dirty or the widget's size
 * differs from the size it was made for. LedCell turns an LED index into a grid cell under the
 * chosen wiring. Render collects the cells of all drawable LEDs, paints an optional glow pass
 * under them, and then draws each socket and lens, scaling colours through BrightnessFactor.
 */
#include "ide/simulator/widgets/ws2812_display.h"


#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ide/simulator/widgets/canvas.h"
#include "ide/simulator/widgets/colors.h"

TWS2812Display::TWS2812Display(QWidget* parent) : TSimWidget(parent) { resize(sizeHint()); }

// Geometry fields also mark the layout dirty; Assign alone would only repaint.
void TWS2812Display::SetLayoutValue(int& field, int value) {
  if (field == value) return;
  field = value;
  layoutDirty_ = true;
  Invalidate();
}

void TWS2812Display::SetLedCount(int value) {
  value = ClampInt(value, 0, kMaxLeds);
  // Growing from 8 to 10 LEDs zeroes bytes 24..29, so colours left from an earlier longer strip do
  // not reappear.
  if (value > ledCount_) std::fill(pixels_.begin() + ledCount_ * 3, pixels_.begin() + value * 3, std::uint8_t{0});
  SetLayoutValue(ledCount_, value);
}

void TWS2812Display::SetBrightness(int value) { Assign(brightness_, ClampInt(value, 0, 255)); }

void TWS2812Display::SetLayoutMode(TWS2812LayoutMode value) {
  if (layoutMode_ == value) return;
  layoutMode_ = value;
  layoutDirty_ = true;
  Invalidate();
}

// The wiring only changes LedCell's mapping, not the grid size, so the layout stays valid.
void TWS2812Display::SetWiringMode(TWS2812WiringMode value) { Assign(wiringMode_, value); }
void TWS2812Display::SetMatrixCols(int value) { SetLayoutValue(matrixCols_, ClampInt(value, 0, kMaxLeds)); }
void TWS2812Display::SetMatrixRows(int value) { SetLayoutValue(matrixRows_, ClampInt(value, 0, kMaxLeds)); }
void TWS2812Display::SetLedSpacing(int value) { SetLayoutValue(ledSpacing_, ClampInt(value, 0, 20)); }
void TWS2812Display::SetGlowEnabled(bool value) { Assign(glowEnabled_, value); }
void TWS2812Display::SetPCBColor(const QColor& value) { Assign(pcbColor_, value); }

void TWS2812Display::LoadPixels(std::span<const std::uint8_t> source, int count, std::uint8_t brightness) {
  // n is the smaller of the clamped count and the whole triples in source: 10 bytes with count 5
  // give n = 3.
  const int n = std::min(ClampInt(count, 0, kMaxLeds), static_cast<int>(std::min<size_t>(source.size() / 3, kMaxLeds)));
  if (n <= 0) return;
  std::memcpy(pixels_.data(), source.data(), size_t(n) * 3);
  // When the strip shrinks, the triples between n and the old count are zeroed.
  if (n < ledCount_) std::fill(pixels_.begin() + n * 3, pixels_.begin() + ledCount_ * 3, std::uint8_t{0});
  brightness_ = brightness;
  // The layout is only marked dirty when the LED count actually changes.
  if (n != ledCount_) {
    ledCount_ = n;
    layoutDirty_ = true;
  }
  Invalidate();
}

QColor TWS2812Display::Pixel(int index) const {
  // The range check is against the store's size, not LedCount.
  if (index < 0 || index >= kMaxLeds) return QColor(0, 0, 0);
  const std::uint8_t* p = &pixels_[size_t(index) * 3];
  return QColor(p[0], p[1], p[2]);
}

double TWS2812Display::BrightnessFactor() const {
  // Example: brightness 128 gives (0.502)^0.45 ≈ 0.733, so a red byte of 200 is drawn as about
  // 147.
  return brightness_ == 255 ? 1.0 : std::pow(brightness_ / 255.0, 0.45);
}

QColor TWS2812Display::ShownColor(int index) const {
  const QColor raw = Pixel(index);
  // Full brightness returns the stored colour untouched.
  if (brightness_ == 255) return raw;
  const double b = BrightnessFactor();
  const auto scale = [b](int v) { return ClampInt(RoundEven(v * b), 0, 255); };
  return QColor(scale(raw.red()), scale(raw.green()), scale(raw.blue()));
}

void TWS2812Display::ComputeLayout() {
  layoutDirty_ = false;
  // The size is recorded so CurrentLayout can notice a resize.
  layoutSize_ = size();
  layout_ = Layout{};
  if (ledCount_ == 0) return;
  // a and b are the inner width and height after a 6 px margin on each side, at least 1.
  const int a = std::max(1, std::max(1, width()) - 12);
  const int b = std::max(1, std::max(1, height()) - 12);
  int cols;
  int rows;
  // Matrix mode uses its own sizes only when both are positive; otherwise it falls back to the
  // strip fit.
  if (layoutMode_ == lmMatrix && matrixCols_ > 0 && matrixRows_ > 0) {
    cols = matrixCols_;
    rows = matrixRows_;
  } else {
    // The number of columns follows the area's shape: 8 LEDs in 300 x 60 give a = 288 and b = 48,
    // so sqrt(8 * 6) ≈ 6.93 rounds to 7 columns and 2 rows.
    cols = std::min(ledCount_, std::max(1, RoundEven(std::sqrt(double(ledCount_) * a / b))));
    rows = (ledCount_ + cols - 1) / cols;
    if (rows == 1) cols = ledCount_;
  }
  const auto fit = [this](int room, int count) {
    return count < 2 ? room : (room - ledSpacing_ * (count - 1)) / count;
  };
  // Cell size is the tighter fit, clamped to 3..40. In the example, fit(288, 7) = 37 and fit(48,
  // 2) = 22, so the cell is 22.
  const int cell = ClampInt(std::min(fit(a, cols), fit(b, rows)), 3, 40);
  const int halfX = (a - ((cols - 1) * ledSpacing_ + cols * cell)) / 2;
  const int halfY = (b - ((rows - 1) * ledSpacing_ + rows * cell)) / 2;
  // Leftover space centres the grid: halfX = (288 - 178) / 2 = 55 gives offsetX 61. A grid wider
  // than the area keeps the 6 px offset.
  layout_ = Layout{cols, rows, cell, halfX < 0 ? 6 : 6 + halfX, halfY < 0 ? 6 : 6 + halfY};
}

const TWS2812Display::Layout& TWS2812Display::CurrentLayout() {
  if (layoutDirty_ || layoutSize_ != size()) ComputeLayout();
  return layout_;
}

bool TWS2812Display::LedCell(int index, int* column, int* row) {
  const Layout& l = CurrentLayout();
  if (index < 0 || index >= ledCount_ || l.columns < 1 || l.rows < 1) return false;
  // Row-major order is the default, used by strips and by sequential wiring.
  int c = index % l.columns;
  int r = index / l.columns;
  if (layoutMode_ == lmMatrix) {
    if (wiringMode_ == wmSerpentineH) {
      // With 4 columns, index 5 falls in row 1, column 1, and the odd row is reversed to column 2.
      if (r % 2 == 1) c = l.columns - 1 - c;
    } else if (wiringMode_ == wmSerpentineV) {
      // Vertical serpentine counts down columns and reverses odd ones: with 3 rows, index 3 lands
      // in column 1, row 2.
      c = index / l.rows;
      r = index % l.rows;
      if (c % 2 == 1) r = l.rows - 1 - r;
    }
  }
  *column = c;
  *row = r;
  // Past the last row (or, wired by columns, past the last column) an LED has no place on the board.
  return r < l.rows && c < l.columns;
}

QPoint TWS2812Display::LedCentre(int index) {
  int column = 0;
  int row = 0;
  // An index that LedCell rejects before assigning leaves column and row at 0, which gives the
  // first cell's centre.
  LedCell(index, &column, &row);
  const Layout& l = CurrentLayout();
  return QPoint(column * (l.cell + ledSpacing_) + l.offsetX + l.cell / 2, row * (l.cell + ledSpacing_) + l.offsetY + l.cell / 2);
}

void TWS2812Display::Render(Canvas& canvas, int w, int h) {
  // Up to 1,024 LEDs of three shapes each: aliased shapes cost a quarter of
  // anti-aliased ones.
  canvas.Painter().setRenderHint(QPainter::Antialiasing, false);
  canvas.Fill(pcbColor_);
  canvas.OutlineRoundRect({0, 0, w, h}, 8, MixColor(pcbColor_, Qt::white, 0.07));
  const Layout l = CurrentLayout();
  // With cells of 2 px or less, or no LEDs, only the board is drawn.
  if (l.cell <= 2 || ledCount_ < 1) return;
  const QColor socket = MixColor(pcbColor_, QColor(35, 38, 35), 0.6);
  const QColor off = MixColor(pcbColor_, QColor(45, 48, 45), 0.4);
  const QColor edge = MixColor(pcbColor_, Qt::white, 0.05);
  const int r = l.cell / 2;
  const auto mean = [](const QColor& c) { return (c.red() + c.green() + c.blue()) / 3; };

  struct Led {
    int x, y;
  };
  std::vector<Led> drawn;
  std::vector<int> indices;
  drawn.reserve(size_t(ledCount_));
  indices.reserve(size_t(ledCount_));
  // Positions and indices are kept in parallel, so the glow pass and the LED pass skip the same
  // undrawn LEDs.
  for (int i = 0; i < ledCount_; ++i) {
    int column = 0;
    int row = 0;
    if (!LedCell(i, &column, &row)) continue;
    drawn.push_back({column * (l.cell + ledSpacing_) + l.offsetX + r, row * (l.cell + ledSpacing_) + l.offsetY + r});
    indices.push_back(i);
  }

  // The glow pass is skipped on small cells and above 512 LEDs. It finishes before any LED is
  // drawn, so halos never cover neighbouring lenses.
  if (glowEnabled_ && r > 4 && ledCount_ <= 512) {
    const int gr = r + std::max(2, r / 2);
    for (size_t k = 0; k < drawn.size(); ++k) {
      const QColor raw = Pixel(indices[k]);
      const int avg = mean(raw);
      if (avg <= 10) continue;
      // Example: brightness 255 and mean 200 give 1.0, which is clamped to 0.7; the floor of 0.15
      // keeps dim LEDs faintly visible.
      const double strength = ClampFloat(brightness_ / 255.0 * avg / 200.0, 0.15, 0.7);
      if (avg > 40 && r > 5) canvas.FillCircle(drawn[k].x, drawn[k].y, gr + 2, MixColor(pcbColor_, raw, strength * 0.5));
      canvas.FillCircle(drawn[k].x, drawn[k].y, gr, MixColor(pcbColor_, raw, strength));
    }
  }

  for (size_t k = 0; k < drawn.size(); ++k) {
    const int x = drawn[k].x;
    const int y = drawn[k].y;
    canvas.FillCircle(x, y, r, socket);
    const QColor c = ShownColor(indices[k]);
    // A shown colour whose mean is 2 or less is drawn as an unlit lens.
    if (mean(c) > 2) {
      canvas.FillCircle(x, y, std::max(1, r - 1), c);
      // Rim and highlights are added as the radius grows: the rim above 5 px, one highlight from
      // 10 px, and a second from 14 px.
      if (r > 5) canvas.OutlineEllipse({x - r + 1, y - r + 1, x + r, y + r}, Darken(c, 0.4));
      if (r >= 10) canvas.FillCircle(x - r / 3, y - r / 3, std::max(1, r / 4), MixColor(c, Qt::white, 0.45));
      if (r >= 14) canvas.FillCircle(x - r / 3 - 1, y - r / 3 - 1, std::max(1, r / 8), MixColor(c, Qt::white, 0.65));
    } else {
      canvas.FillCircle(x, y, std::max(1, r - 1), off);
      if (r >= 5) canvas.OutlineEllipse({x - r + 2, y - r + 2, x + r - 1, y + r - 1}, edge);
    }
  }
}
