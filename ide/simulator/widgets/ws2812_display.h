// TWS2812Display: a circuit board with up to 1024 RGB LEDs, laid out as a
// strip (rows and columns fitted to the widget's shape) or as a matrix with
// the sequential or serpentine wirings of real LED panels. The pixels are
// copied in by LoadPixels, so painting never reads the caller's memory.
#pragma once

#include <QColor>

#include <array>
#include <cstdint>
#include <span>

#include "ide/simulator/widgets/sim_widget.h"

class TWS2812Display : public TSimWidget {
  Q_OBJECT

 public:
  enum TWS2812LayoutMode { lmStrip, lmMatrix };
  Q_ENUM(TWS2812LayoutMode)
  enum TWS2812WiringMode { wmSequential, wmSerpentineH, wmSerpentineV };
  Q_ENUM(TWS2812WiringMode)

  static constexpr int kMaxLeds = 1024;

 private:
  Q_PROPERTY(int LedCount READ LedCount WRITE SetLedCount)
  Q_PROPERTY(int Brightness READ Brightness WRITE SetBrightness)
  Q_PROPERTY(TWS2812LayoutMode LayoutMode READ LayoutMode WRITE SetLayoutMode)
  Q_PROPERTY(TWS2812WiringMode WiringMode READ WiringMode WRITE SetWiringMode)
  Q_PROPERTY(int MatrixCols READ MatrixCols WRITE SetMatrixCols)
  Q_PROPERTY(int MatrixRows READ MatrixRows WRITE SetMatrixRows)
  Q_PROPERTY(int LedSpacing READ LedSpacing WRITE SetLedSpacing)
  Q_PROPERTY(bool GlowEnabled READ GlowEnabled WRITE SetGlowEnabled)
  Q_PROPERTY(QColor PCBColor READ PCBColor WRITE SetPCBColor)

 public:
  explicit TWS2812Display(QWidget* parent = nullptr);

  int LedCount() const { return ledCount_; }
  int Brightness() const { return brightness_; }
  TWS2812LayoutMode LayoutMode() const { return layoutMode_; }
  TWS2812WiringMode WiringMode() const { return wiringMode_; }
  int MatrixCols() const { return matrixCols_; }
  int MatrixRows() const { return matrixRows_; }
  int LedSpacing() const { return ledSpacing_; }
  bool GlowEnabled() const { return glowEnabled_; }
  QColor PCBColor() const { return pcbColor_; }

  // Out-of-range values are clamped. Raising LedCount zeroes the newly shown LEDs.
  void SetLedCount(int value);      // 0..1024
  void SetBrightness(int value);    // 0..255
  void SetLayoutMode(TWS2812LayoutMode value);
  void SetWiringMode(TWS2812WiringMode value);
  void SetMatrixCols(int value);    // 0..1024
  void SetMatrixRows(int value);    // 0..1024
  void SetLedSpacing(int value);    // 0..20
  void SetGlowEnabled(bool value);
  void SetPCBColor(const QColor& value);

  // Copies count RGB triples (red first) from source; count is clamped to
  // 0..1024 and to the triples the source holds, and nothing happens when it
  // is 0 or less. Triples from count up to the old LedCount are zeroed;
  // Brightness becomes brightness and LedCount becomes count.
  void LoadPixels(std::span<const std::uint8_t> source, int count, std::uint8_t brightness);

  // The stored colour of LED i (black outside 0..1023).
  QColor Pixel(int index) const;
  // The colour LED i is drawn in: each byte scaled by the brightness factor.
  QColor ShownColor(int index) const;
  // (Brightness / 255)^0.45, 1 at 255.
  double BrightnessFactor() const;

  struct Layout {
    int columns = 0;
    int rows = 0;
    int cell = 0;
    int offsetX = 6;
    int offsetY = 6;
  };
  // The layout for the current size, recomputed only when something changed it.
  const Layout& CurrentLayout();
  // Column and row of LED i under the current wiring; false when the LED is
  // not drawn (its row lies below the last).
  bool LedCell(int index, int* column, int* row);
  // Centre of LED i in the widget.
  QPoint LedCentre(int index);

  QSize sizeHint() const override { return QSize(300, 60); }

 protected:
  void Render(Canvas& canvas, int width, int height) override;

 private:
  void SetLayoutValue(int& field, int value);
  void ComputeLayout();

  int ledCount_ = 8;
  int brightness_ = 255;
  TWS2812LayoutMode layoutMode_ = lmStrip;
  TWS2812WiringMode wiringMode_ = wmSequential;
  int matrixCols_ = 0;
  int matrixRows_ = 0;
  int ledSpacing_ = 4;
  bool glowEnabled_ = true;
  QColor pcbColor_{0x14, 0x18, 0x14};

  std::array<std::uint8_t, kMaxLeds * 3> pixels_{};
  Layout layout_;
  QSize layoutSize_;  // the size the layout was made for
  bool layoutDirty_ = true;
};

using TWS2812LayoutMode = TWS2812Display::TWS2812LayoutMode;
using TWS2812WiringMode = TWS2812Display::TWS2812WiringMode;
