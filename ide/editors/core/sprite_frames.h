// How the sprite editor shows its frames, without widgets: the strip's layout
// (where each frame is drawn and which span a right click hits) and the
// preview's cells (each frame on a cell of the largest frame's size, aligned,
// with the background optionally shown as transparent over a checkerboard).
#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

// The checkerboard behind frames whose background is shown as transparent.
inline constexpr QRgb kFrameCheckerLight = 0xFF696969;  // (105, 105, 105)
inline constexpr QRgb kFrameCheckerDark = 0xFF505050;   // (80, 80, 80)

// A copy of frame in which every opaque pixel of exactly colour (a TColor)
// is fully transparent.
QImage ClearedFrame(const QImage& frame, uint32_t colour);
// Fills rect with squares of side square, (105, 105, 105) where column + row
// counted from rect's corner is even, (80, 80, 80) elsewhere.
void FillChecker(QImage& target, const QRect& rect, int square);

// One frame of the strip: where it is drawn and the span of x a right click hits.
struct StripFrame {
  QRect rect;
  int hitLeft = 0;
  int hitRight = 0;  // inclusive
};
struct StripLayout {
  std::vector<StripFrame> frames;
  QSize size;  // what the strip needs: width x + 10, height (largest shown height) + 80
};
// Frames scaled to the strip's height minus 80, laid left to right from x = 10
// with 20 pixels between them.
StripLayout LayOutStrip(const std::vector<QSize>& frameSizes, int stripHeight);
// The frame whose span holds x, if any.
std::optional<size_t> StripFrameAt(const StripLayout& layout, int x);

// The preview's cell of a frame: a cell of cellSize filled with the swatch
// colour (or, with clearBackground, a checkerboard of checker-pixel squares
// and the frame's swatch-coloured pixels cleared), the frame centred
// horizontally and placed by alignment (0 centre, 1 top, 2 bottom).
struct PreviewOptions {
  QSize cellSize;
  int alignment = 0;
  uint32_t swatch = 0;  // TColor
  bool clearBackground = false;
  int checker = 16;
};
QImage PreviewCell(const QImage& frame, const PreviewOptions& options);
// The largest width and the largest height among the frames.
QSize LargestFrameSize(const std::vector<QImage>& frames);
