/*
 * Builds a colour palette by median cut and maps colours onto it. When the counted colours already
 * fit, the constructor keeps them as they are. Otherwise it starts from one box holding every
 * colour and keeps splitting the box with the widest channel spread at its count-weighted median
 * along that channel. Each box's weighted average then becomes a palette entry. FromImage and
 * DistinctColors collect colours in first-seen order, and nearest searches the palette by squared
 * RGB distance, remembering each answer in cache_ for apply's per-pixel calls.
 */
#include "ide/shell/core/build/color_quantizer.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace {

// Channel 0 is red (bits 16 to 23), 1 is green and 2 is blue; for example, 0x12AB34 with channel 1
// gives 0xAB.
int Channel(RgbColor color, int channel) { return static_cast<int>((color >> (16 - 8 * channel)) & 0xFF); }

struct ColorBox {
  std::vector<std::pair<RgbColor, uint64_t>> colors;
  int longestChannel = 0;
  int range = 0;

  // Records the channel with the largest max-minus-min spread over the box's colours; a tie keeps
  // the lower channel because the test is strict. Starting range at -1 lets a one-colour box,
  // where every spread is 0, still pick channel 0 with range 0.
  void measure() {
    std::array<int, 3> low{255, 255, 255}, high{0, 0, 0};
    for (const auto& [color, count] : colors) {
      for (int c = 0; c < 3; ++c) {
        low[c] = std::min(low[c], Channel(color, c));
        high[c] = std::max(high[c], Channel(color, c));
      }
    }
    range = -1;
    for (int c = 0; c < 3; ++c) {
      if (high[c] - low[c] > range) {
        range = high[c] - low[c];
        longestChannel = c;
      }
    }
  }

  // Count-weighted mean of each channel, rounded to nearest by adding total/2 before dividing. For
  // example, reds 10 (count 1) and 20 (count 2) give sums 50 and total 3, so (50+1)/3 = 17.
  RgbColor average() const {
    std::array<uint64_t, 3> sums{0, 0, 0};
    uint64_t total = 0;
    for (const auto& [color, count] : colors) {
      for (int c = 0; c < 3; ++c) sums[c] += static_cast<uint64_t>(Channel(color, c)) * count;
      total += count;
    }
    if (total == 0) return 0;
    RgbColor result = 0;
    for (int c = 0; c < 3; ++c) result = (result << 8) | static_cast<RgbColor>((sums[c] + total / 2) / total);
    return result;
  }
};

}  // namespace

ColorQuantizer::ColorQuantizer(const std::vector<std::pair<RgbColor, uint64_t>>& colorCounts, int maxColors) {
  // When the colours fit, the palette is the input colours in input order, with no averaging.
  if (static_cast<int>(colorCounts.size()) <= maxColors) {
    for (const auto& entry : colorCounts) palette_.push_back(entry.first);
    return;
  }
  std::vector<ColorBox> boxes(1);
  boxes[0].colors = colorCounts;
  boxes[0].measure();
  while (static_cast<int>(boxes.size()) < maxColors) {
    // Split the box with the widest spread that still holds two colours.
    auto widest = boxes.end();
    for (auto box = boxes.begin(); box != boxes.end(); ++box) {
      // Only boxes with at least two colours can be split; among equal ranges the first box found
      // wins.
      if (box->colors.size() > 1 && (widest == boxes.end() || box->range > widest->range)) widest = box;
    }
    // Every box holds a single colour, so the palette ends with fewer than maxColors entries.
    if (widest == boxes.end()) break;
    const int channel = widest->longestChannel;
    auto& colors = widest->colors;
    // Sorts by the one channel only; std::sort is not stable, so colours equal on that channel
    // have no fixed order.
    std::sort(colors.begin(), colors.end(),
              [channel](const auto& a, const auto& b) { return Channel(a.first, channel) < Channel(b.first, channel); });
    uint64_t total = 0;
    for (const auto& entry : colors) total += entry.second;
    // The weighted median, keeping at least one colour on each side.
    uint64_t running = 0;
    size_t cut = 1;
    // Stopping at size-1 keeps the upper box non-empty. Counts 5,1,1,1 (total 8) cut after the
    // first colour, since 10 >= 8; counts 1,1,1,1 cut at 2, since 4 >= 4.
    for (size_t i = 0; i + 1 < colors.size(); ++i) {
      running += colors[i].second;
      cut = i + 1;
      if (running * 2 >= total) break;
    }
    ColorBox upper;
    upper.colors.assign(colors.begin() + static_cast<std::ptrdiff_t>(cut), colors.end());
    colors.resize(cut);
    // Both boxes are measured before push_back, which may reallocate boxes and invalidate the
    // widest iterator.
    widest->measure();
    upper.measure();
    boxes.push_back(std::move(upper));
  }
  for (const ColorBox& box : boxes) palette_.push_back(box.average());
}

ColorQuantizer::ColorQuantizer(std::vector<RgbColor> palette) : palette_(std::move(palette)) {}

// Converting to ARGB32 makes every scan line an array of QRgb. Alpha is masked off, so one RGB
// value at different alphas counts as one colour.
ColorQuantizer ColorQuantizer::FromImage(const QImage& image, int maxColors) {
  std::unordered_map<RgbColor, uint64_t> counts;
  std::vector<RgbColor> order;
  const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < pixels.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    for (int x = 0; x < pixels.width(); ++x) {
      RgbColor color = line[x] & 0xFFFFFF;
      if (counts[color]++ == 0) order.push_back(color);
    }
  }
  std::vector<std::pair<RgbColor, uint64_t>> colorCounts;
  colorCounts.reserve(order.size());
  // Going through order rather than the map gives a result that does not depend on hash iteration
  // order.
  for (RgbColor color : order) colorCounts.emplace_back(color, counts[color]);
  return ColorQuantizer(colorCounts, maxColors);
}

// An empty palette returns the colour unchanged and caches nothing. Among equally near entries the
// earliest wins, and an exact match ends the search early.
RgbColor ColorQuantizer::nearest(RgbColor color) {
  if (palette_.empty()) return color;
  auto cached = cache_.find(color);
  if (cached != cache_.end()) return cached->second;
  RgbColor best = palette_[0];
  int bestDistance = INT32_MAX;
  for (RgbColor candidate : palette_) {
    int distance = 0;
    for (int c = 0; c < 3; ++c) {
      int d = Channel(color, c) - Channel(candidate, c);
      distance += d * d;
    }
    if (distance < bestDistance) {
      bestDistance = distance;
      best = candidate;
      if (distance == 0) break;
    }
  }
  cache_.emplace(color, best);
  return best;
}

void ColorQuantizer::apply(QImage& image) {
  image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Keeps each pixel's alpha byte and replaces only its RGB bits.
    for (int x = 0; x < image.width(); ++x) line[x] = (line[x] & 0xFF000000u) | nearest(line[x] & 0xFFFFFF);
  }
}

std::vector<RgbColor> DistinctColors(const QImage& image) {
  std::vector<RgbColor> colors;
  std::unordered_set<RgbColor> seen;
  const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < pixels.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    for (int x = 0; x < pixels.width(); ++x) {
      RgbColor color = line[x] & 0xFFFFFF;
      if (seen.insert(color).second) colors.push_back(color);
    }
  }
  return colors;
}
