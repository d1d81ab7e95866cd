// The sprite editor's picking on a 4,096 x 4,096 image, each beside a
// reference measured in the same run, with the goal it is held to:
//  - the background guess on random noise (about 10.6 million colours), goal
//    1 s, against one pass that reads every pixel;
//  - an automatic region covering the whole image (one colour on another
//    background), goal 1 s, against QImage::fill of the image.
// Figures are medians.
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "bench_timing.h"
#include "ide/editors/core/sprite_picking.h"

namespace {

constexpr int kSide = 4096;

using bench::MedianMs;
using bench::Report;

}  // namespace

int main() {
  std::printf("Sprite editor picking, %d x %d image\n", kSide, kSide);
  QImage noise(kSide, kSide, QImage::Format_ARGB32);
  std::mt19937 random(12345);
  for (int y = 0; y < kSide; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(noise.scanLine(y));
    for (int x = 0; x < kSide; ++x) row[x] = 0xFF000000u | (random() & 0xFFFFFF);
  }
  uint64_t sum = 0;
  const double readPass = MedianMs(5, [&] {
    for (int y = 0; y < kSide; ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(noise.constScanLine(y));
      for (int x = 0; x < kSide; ++x) sum += row[x] & 0xFFFFFF;
    }
  });
  uint32_t guess = 0;
  const double guessing = MedianMs(5, [&] { guess = DetectBackgroundColor(noise); });
  int failures = Report("background guess on noise", guessing, "one read pass", readPass, 1000) ? 0 : 1;

  QImage plain(kSide, kSide, QImage::Format_ARGB32);
  plain.fill(0xFF00FF00);
  const double fill = MedianMs(5, [&] { plain.fill(0xFF00FF00); });
  std::optional<QRect> region;
  const double regionTime = MedianMs(5, [&] { region = AutoRegionAt(plain, {kSide / 2, kSide / 2}, 0xFF00FF); });
  if (!region || region->size() != QSize(kSide, kSide)) {
    std::printf("automatic region: wrong box\n");
    ++failures;
  }
  failures += Report("automatic region of the whole image", regionTime, "QImage::fill", fill, 1000) ? 0 : 1;
  std::printf("%s (%u %llu)\n", failures == 0 ? "all goals met" : "some goals missed", guess,
              static_cast<unsigned long long>(sum & 1));
  return 0;
}
