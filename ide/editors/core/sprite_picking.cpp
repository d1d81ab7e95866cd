/*
 * Maps points in the zoomed view to image pixels and grid cells, and finds regions and colours in
 * the source image. ImagePixelAt and GridCellAt turn view coordinates into image coordinates by
 * dividing by zoom and flooring. GridCellSelection and GridLinePositions use floor division, so
 * the grid's pan offset works for negative values. AutoRegionAt flood-fills the shape under a
 * click to its bounding box, and DetectBackgroundColor finds the most frequent RGB colour.
 */
#include "ide/editors/core/sprite_picking.h"

#include <algorithm>
#include <cmath>

#include "ide/editors/core/zoomed_view.h"

namespace {

// Division that rounds toward negative infinity; C++ / truncates toward zero. For example, -7 / 2
// gives -3, with remainder -1 and signs that differ, so the result becomes -4.
int64_t FloorDiv(int64_t value, int64_t step) {
  int64_t quotient = value / step;
  if ((value % step != 0) && ((value < 0) != (step < 0))) --quotient;
  return quotient;
}

// RGB32 shares ARGB32's pixel layout and is used as it is. The returned reference may point into
// converted, so converted must outlive its use.
const QImage& AsArgb32(const QImage& image, QImage& converted) {
  if (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32) return image;
  converted = image.convertToFormat(QImage::Format_ARGB32);
  return converted;
}

}  // namespace

std::optional<QPoint> ImagePixelAt(QPoint viewPoint, QSize imageSize, double zoom) {
  // Negative points are rejected before flooring, so a point just left of the image cannot floor
  // to a negative pixel.
  if (!IsUsableZoom(zoom) || viewPoint.x() < 0 || viewPoint.y() < 0) return std::nullopt;
  // For example, zoom 2 maps view point (5, 3) to pixel (2, 1).
  const double x = std::floor(viewPoint.x() / zoom);
  const double y = std::floor(viewPoint.y() / zoom);
  if (x >= imageSize.width() || y >= imageSize.height()) return std::nullopt;
  return QPoint(static_cast<int>(x), static_cast<int>(y));
}

QRect GridCellAt(QPoint viewPoint, const SpriteGrid& grid, double zoom) {
  const int32_t width = std::max(grid.width, 1);
  const int32_t height = std::max(grid.height, 1);
  const auto imageX = static_cast<int64_t>(std::floor(viewPoint.x() / zoom));
  const auto imageY = static_cast<int64_t>(std::floor(viewPoint.y() / zoom));
  // Cells are counted from the pan offset. With panX 5, width 16 and imageX 3, FloorDiv(-2, 16) is
  // -1, so the cell's left edge is 5 - 16 = -11.
  const int64_t column = FloorDiv(imageX - grid.panX, width);
  const int64_t row = FloorDiv(imageY - grid.panY, height);
  return QRect(static_cast<int>(grid.panX + column * width), static_cast<int>(grid.panY + row * height), width, height);
}

std::optional<QRect> GridCellSelection(QPoint viewPoint, QSize imageSize, const SpriteGrid& grid, double zoom) {
  if (!IsUsableZoom(zoom) || imageSize.isEmpty()) return std::nullopt;
  const QRect cell = GridCellAt(viewPoint, grid, zoom);
  // Only cells wholly inside the image are selectable; the sums are done in 64 bits.
  if (cell.left() < 0 || cell.top() < 0 || int64_t{cell.left()} + cell.width() > imageSize.width() ||
      int64_t{cell.top()} + cell.height() > imageSize.height()) {
    return std::nullopt;
  }
  return cell;
}

std::vector<int> GridLinePositions(int32_t pan, int32_t step, int extent) {
  std::vector<int> lines;
  if (step <= 0 || extent < 0) return lines;
  // The first line is pan brought into [0, step). With pan -5 and step 16, the lines fall at 11,
  // 27 and so on, up to and including extent.
  for (int64_t line = pan - FloorDiv(pan, step) * step; line <= extent; line += step) lines.push_back(static_cast<int>(line));
  return lines;
}

std::optional<QRect> AutoRegionAt(const QImage& image, QPoint start, uint32_t background) {
  if (image.isNull() || !image.rect().contains(start)) return std::nullopt;
  QImage converted;
  const QImage& pixels = AsArgb32(image, converted);
  const int width = pixels.width();
  const int height = pixels.height();
  auto pixelAt = [&](int x, int y) { return reinterpret_cast<const QRgb*>(pixels.constScanLine(y))[x]; };
  // This first check compares the pixel's TColor. The fill below compares RGB bits with alpha
  // masked off, so both ignore alpha.
  const QRgb first = pixelAt(start.x(), start.y());
  // A background pixel starts no region, whatever its alpha.
  if (PixelTColor(first) == background) return std::nullopt;

  // Scanline fill: each run of shape pixels in a row is marked as a whole; the
  // rows above and below are scanned one pixel past each end (8-connected)
  // and each unmarked run found there is pushed once by its first pixel.
  const QRgb backgroundRgb = ((background & 0xFF) << 16) | (background & 0xFF00) | ((background >> 16) & 0xFF);
  std::vector<uint8_t> marked(static_cast<size_t>(width) * height, 0);
  auto isShape = [&](int x, int y) {
    return marked[static_cast<size_t>(y) * width + x] == 0 && (pixelAt(x, y) & 0xFFFFFF) != backgroundRgb;
  };
  std::vector<QPoint> stack{start};
  int minX = start.x(), maxX = start.x(), minY = start.y(), maxY = start.y();
  while (!stack.empty()) {
    const QPoint seed = stack.back();
    stack.pop_back();
    // A seed can be marked by another run after it was pushed, so it is checked again when popped.
    if (!isShape(seed.x(), seed.y())) continue;
    const int y = seed.y();
    int left = seed.x();
    int right = seed.x();
    while (left > 0 && isShape(left - 1, y)) --left;
    while (right + 1 < width && isShape(right + 1, y)) ++right;
    std::fill(marked.begin() + static_cast<ptrdiff_t>(y) * width + left,
              marked.begin() + static_cast<ptrdiff_t>(y) * width + right + 1, uint8_t{1});
    minX = std::min(minX, left);
    maxX = std::max(maxX, right);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
    for (const int row : {y - 1, y + 1}) {
      if (row < 0 || row >= height) continue;
      const int last = std::min(right + 1, width - 1);
      // The scan runs one pixel past each end of the run so that diagonal neighbours join the
      // shape.
      for (int x = std::max(left - 1, 0); x <= last; ++x) {
        if (!isShape(x, row)) continue;
        stack.emplace_back(x, row);
        while (x + 1 <= last && isShape(x + 1, row)) ++x;
      }
    }
  }
  // The corners are inclusive, so a single pixel gives a 1x1 rectangle.
  return QRect(QPoint(minX, minY), QPoint(maxX, maxY));
}

uint32_t DetectBackgroundColor(const QImage& image) {
  if (image.isNull()) return kNoColor;
  QImage converted;
  const QImage& pixels = AsArgb32(image, converted);
  // Colours are sorted into 256 buckets by red, then each bucket's green and
  // blue are counted in a 65,536-entry table that stays in the cache (one
  // table of all 2^24 colours is missed on nearly every pixel of a large image).
  std::vector<uint32_t> start(257, 0);
  for (int y = 0; y < pixels.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    for (int x = 0; x < pixels.width(); ++x) ++start[((row[x] >> 16) & 0xFF) + 1];
  }
  for (size_t red = 1; red < start.size(); ++red) start[red] += start[red - 1];
  std::vector<uint32_t> next(start.begin(), start.end() - 1);
  std::vector<uint16_t> greenBlue(static_cast<size_t>(pixels.width()) * pixels.height());
  for (int y = 0; y < pixels.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    // The low 16 bits keep green and blue; the bucket position supplies red, and alpha is dropped.
    for (int x = 0; x < pixels.width(); ++x) greenBlue[next[(row[x] >> 16) & 0xFF]++] = static_cast<uint16_t>(row[x]);
  }
  uint32_t best = kNoColor;
  uint32_t bestCount = 0;
  std::vector<uint32_t> counts(size_t{1} << 16);
  for (uint32_t red = 0; red < 256; ++red) {
    // A bucket with no more pixels than the best count so far cannot hold a more frequent colour,
    // so it is not counted.
    if (start[red + 1] - start[red] <= bestCount) continue;
    std::fill(counts.begin(), counts.end(), 0);
    for (uint32_t i = start[red]; i < start[red + 1]; ++i) ++counts[greenBlue[i]];
    for (uint32_t low = 0; low < counts.size(); ++low) {
      // Strictly greater, so on a tie the colour with the lowest red, then the lowest green and
      // blue, wins.
      if (counts[low] > bestCount) {
        bestCount = counts[low];
        best = PixelTColor((red << 16) | low);
      }
    }
  }
  return best;
}

uint32_t PickColorAt(const QImage& image, QPoint viewPoint, double zoom) {
  // A null image, or a point that maps outside it, returns 0.
  if (image.isNull()) return 0;
  const std::optional<QPoint> pixel = ImagePixelAt(viewPoint, image.size(), zoom);
  return pixel ? PixelTColor(image.pixel(*pixel)) : 0;
}

QImage ExtractImageRect(const QImage& image, const QRect& rect) {
  // The rectangle is clipped to the image; with no overlap the result is a null image.
  const QRect clipped = rect.intersected(image.rect());
  if (clipped.isEmpty()) return {};
  return image.copy(clipped);
}
