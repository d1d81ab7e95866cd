// What a click on the sprite editor's image grid picks, without widgets: the
// grid cell under a point, the automatic region (the bounding box of the
// 8-connected shape of non-background pixels), the background guess and the
// eyedropper. Points are in view pixels of the zoomed image (zoomed_view.h):
// view pixel (x, y) shows image pixel (floor(x / zoom), floor(y / zoom)).
// Colours are TColor values (0x00BBGGRR), alpha ignored.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

// The "no colour" value the guess starts from (an empty image keeps it).
inline constexpr uint32_t kNoColor = 0x1FFFFFFF;

// The pixel's red, green and blue as a TColor.
inline uint32_t PixelTColor(QRgb pixel) { return qRed(pixel) | (qGreen(pixel) << 8) | (qBlue(pixel) << 16); }

// The grid: cells of width x height image pixels whose origin is (panX, panY).
struct SpriteGrid {
  int32_t width = 16;
  int32_t height = 16;
  int32_t panX = 0;
  int32_t panY = 0;
};

// The image pixel under a view point, by truncation; nothing outside the image.
std::optional<QPoint> ImagePixelAt(QPoint viewPoint, QSize imageSize, double zoom);

// The cell (in image pixels) under a view point, whether or not it fits the image.
QRect GridCellAt(QPoint viewPoint, const SpriteGrid& grid, double zoom);
// The cell under a view point when it lies wholly inside the image; nothing
// for a cell that crosses the image's edge.
std::optional<QRect> GridCellSelection(QPoint viewPoint, QSize imageSize, const SpriteGrid& grid, double zoom);
// The positions of the grid lines from 0 to extent (inclusive), in image pixels.
std::vector<int> GridLinePositions(int32_t pan, int32_t step, int extent);

// The bounding box of the 8-connected region of pixels whose colour is not
// background reached from start; nothing when start is outside the image or
// has the background colour.
std::optional<QRect> AutoRegionAt(const QImage& image, QPoint start, uint32_t background);

// The image's most frequent colour (counted exactly); kNoColor for an empty
// image. Among equally frequent colours any may be given.
uint32_t DetectBackgroundColor(const QImage& image);

// The colour under a view point for the eyedropper; 0 outside the image.
uint32_t PickColorAt(const QImage& image, QPoint viewPoint, double zoom);

// A copy of rect clipped to the image; a null image when nothing is left.
QImage ExtractImageRect(const QImage& image, const QRect& rect);
