// Reduces pictures to a palette of at most 256 colours for the build's image
// export: median cut over the distinct colours (weighted by how often they
// occur), then every pixel is mapped to its nearest palette colour without
// dithering. Alpha plays no part: the exported BMPs have none.
#pragma once

#include <QImage>

#include <cstdint>
#include <unordered_map>
#include <vector>

using RgbColor = uint32_t;  // 0xRRGGBB

class ColorQuantizer {
 public:
  // The palette of the colours given (with their counts): the colours
  // themselves when there are at most maxColors, else maxColors median-cut
  // averages.
  ColorQuantizer(const std::vector<std::pair<RgbColor, uint64_t>>& colorCounts, int maxColors = 256);
  // The palette taken as it is.
  explicit ColorQuantizer(std::vector<RgbColor> palette);
  // The palette made from the picture's own colours.
  static ColorQuantizer FromImage(const QImage& image, int maxColors = 256);

  const std::vector<RgbColor>& palette() const { return palette_; }
  RgbColor nearest(RgbColor color);
  // Every pixel becomes its nearest palette colour; alpha is kept.
  void apply(QImage& image);

 private:
  std::vector<RgbColor> palette_;
  std::unordered_map<RgbColor, RgbColor> cache_;
};

// The distinct colours of a picture in the order they first occur.
std::vector<RgbColor> DistinctColors(const QImage& image);
