/*
 * Helpers without widgets for showing frames. ClearedFrame and FillChecker draw a transparent
 * background over a checkerboard. LayOutStrip and StripFrameAt place frames on the strip and map a
 * click x back to a frame. PreviewCell draws one frame on a cell whose size usually comes from
 * LargestFrameSize.
 */
#include "ide/editors/core/sprite_frames.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ide/editors/core/sprite_picking.h"

QImage ClearedFrame(const QImage& frame, uint32_t colour) {
  QImage cleared = frame.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < cleared.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(cleared.scanLine(y));
    for (int x = 0; x < cleared.width(); ++x) {
      // Only fully opaque pixels are cleared, so a pixel of the colour with partial alpha is kept.
      if (qAlpha(row[x]) == 255 && PixelTColor(row[x]) == colour) row[x] = 0;
    }
  }
  return cleared;
}

void FillChecker(QImage& target, const QRect& rect, int square) {
  // A square of at least 1 avoids a division by zero.
  square = std::max(square, 1);
  const QRect area = rect.intersected(target.rect());
  for (int y = area.top(); y <= area.bottom(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(target.scanLine(y));
    // The pattern is counted from rect's corner, not the target's, and only the part inside the
    // target is written. For example, with square 16 the pixel 17 right of and 3 below the corner
    // has column 1 + row 0, which is odd, so it is dark.
    const int rowIndex = (y - rect.top()) / square;
    for (int x = area.left(); x <= area.right(); ++x) {
      row[x] = ((x - rect.left()) / square + rowIndex) % 2 == 0 ? kFrameCheckerLight : kFrameCheckerDark;
    }
  }
}

StripLayout LayOutStrip(const std::vector<QSize>& frameSizes, int stripHeight) {
  StripLayout layout;
  // Every frame is scaled to this height, at least 1. For example, with stripHeight 200 a 32x64
  // frame scales by 120 / 64 to 60x120, with top round((160 - 120) / 2) + 20 = 40.
  const double available = std::max(stripHeight - 80, 1);
  int x = 10;
  int tallest = 0;
  for (const QSize& size : frameSizes) {
    StripFrame frame;
    // A frame of zero height keeps scale 1.
    const double scale = size.height() > 0 ? available / size.height() : 1.0;
    const int width = static_cast<int>(std::lround(size.width() * scale));
    const int height = static_cast<int>(std::lround(size.height() * scale));
    const int top = std::max(0, static_cast<int>(std::lround(((stripHeight - 40) - height) / 2.0))) + 20;
    frame.rect = QRect(x, top, width, height);
    frame.hitLeft = x;
    // The hit span runs 10 pixels past the frame, half the 20-pixel gap, so neighbouring spans
    // never overlap.
    frame.hitRight = x + width + 10;
    layout.frames.push_back(frame);
    tallest = std::max(tallest, height);
    x += width + 20;
  }
  // With no frames the size is 20x80.
  layout.size = QSize(x + 10, tallest + 80);
  return layout;
}

std::optional<size_t> StripFrameAt(const StripLayout& layout, int x) {
  for (size_t i = 0; i < layout.frames.size(); ++i) {
    if (x >= layout.frames[i].hitLeft && x <= layout.frames[i].hitRight) return i;
  }
  return std::nullopt;
}

// An empty cellSize makes a null image, which is returned as it is.
QImage PreviewCell(const QImage& frame, const PreviewOptions& options) {
  QImage cell(options.cellSize, QImage::Format_ARGB32);
  if (cell.isNull()) return cell;
  const uint32_t swatch = options.swatch;
  // The TColor's low byte is red, the next green and the third blue.
  cell.fill(qRgb(swatch & 0xFF, (swatch >> 8) & 0xFF, (swatch >> 16) & 0xFF));
  // With clearBackground the checkerboard covers the whole cell, replacing the swatch fill.
  if (options.clearBackground) FillChecker(cell, cell.rect(), options.checker);
  const QImage shown = options.clearBackground ? ClearedFrame(frame, swatch) : frame;
  // An offset is negative when the frame is larger than the cell, and the painter then clips the
  // frame.
  const int dx = (options.cellSize.width() - frame.width()) / 2;
  // Any alignment other than 1 or 2 centres the frame vertically.
  const int dy = options.alignment == 1   ? 0
                 : options.alignment == 2 ? options.cellSize.height() - frame.height()
                                          : (options.cellSize.height() - frame.height()) / 2;
  QPainter painter(&cell);
  painter.drawImage(dx, dy, shown);
  return cell;
}

QSize LargestFrameSize(const std::vector<QImage>& frames) {
  QSize largest(0, 0);
  // The width and the height may come from different frames; an empty list gives 0x0.
  for (const QImage& frame : frames) largest = largest.expandedTo(frame.size());
  return largest;
}
