// Rendering cost of the simulator's LED strip/matrix display into its cached
// image (offscreen, so CPU work only), each against a reference run in the
// same go: the same number of plain filled circles of the same radius drawn
// into an image of the same size (aliased, as the display draws).
//  - 1,024 lit LEDs (32 x 32) with the glow off;
//  - 512 lit LEDs (32 x 16) with the glow on (the glow is skipped above 512).
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "ide/simulator/widgets/ws2812_display.h"

namespace {

constexpr int kRuns = 60;

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

template <typename Draw>
double MedianMilliseconds(Draw draw) {
  for (int i = 0; i < 5; i++) draw();  // warm-up
  std::vector<double> times;
  for (int i = 0; i < kRuns; i++) {
    const auto start = std::chrono::steady_clock::now();
    draw();
    times.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::vector<std::uint8_t> Rainbow(int count) {
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < count; ++i) {
    const QColor c = QColor::fromHsv((i * 7) % 360, 255, 230);
    pixels.insert(pixels.end(), {std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())});
  }
  return pixels;
}

void Measure(const char* name, int columns, int rows, int width, int height, bool glow) {
  const int count = columns * rows;
  TWS2812Display display;
  display.resize(width, height);
  display.SetLayoutMode(TWS2812Display::lmMatrix);
  display.SetMatrixCols(columns);
  display.SetMatrixRows(rows);
  display.SetGlowEnabled(glow);
  display.LoadPixels(Rainbow(count), count, 200);
  const TWS2812Display::Layout layout = display.CurrentLayout();
  const int r = layout.cell / 2;
  const double widget = MedianMilliseconds([&] {
    display.Invalidate();
    display.RenderedImage();
  });
  QImage image(width, height, QImage::Format_RGB32);
  const double reference = MedianMilliseconds([&] {
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::black);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 100, 50));
    for (int i = 0; i < count; ++i) {
      const int x = (i % columns) * (layout.cell + display.LedSpacing()) + layout.offsetX + r;
      const int y = (i / columns) * (layout.cell + display.LedSpacing()) + layout.offsetY + r;
      painter.drawEllipse(QRectF(x - r, y - r, 2 * r + 1, 2 * r + 1));
    }
  });
  std::printf("%-34s %4d LEDs, cell %2d: %7.3f ms  (plain circles %7.3f ms, ratio %.2f)\n", name, count, layout.cell,
              widget, reference, widget / reference);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  std::printf("LED matrix display, one full render (median of %d):\n", kRuns);
  Measure("32 x 32 matrix, glow off", 32, 32, 520, 520, false);
  Measure("32 x 16 matrix, glow on", 32, 16, 520, 270, true);
  return 0;
}
