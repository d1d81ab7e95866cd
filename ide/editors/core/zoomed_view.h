// An image shown magnified: the geometry between view pixels and image pixels,
// and the painting of any part of such a view straight from the image, so a
// view costs the same whatever the image's size or zoom (no scaled copy of the
// whole image is made). The image's pixel (0, 0) is at the view's top-left;
// the view is the image's size times the zoom.
//
// One view pixel (sx, sy) shows image pixel (floor(sx / zoom), floor(sy /
// zoom)), the pixel a click there edits (nearest neighbour, no smoothing),
// blended by its alpha over a checkerboard of 8 x 8 view-pixel cells
// (#505050 where sx / 8 + sy / 8 is odd, #3A3A3A elsewhere). View pixels past
// the zoomed image show the checkerboard only.
//
// The image, sprite and tile map editors paint their views with these.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>

#include <optional>

inline constexpr int kCheckerCell = 8;
inline constexpr QRgb kCheckerLight = 0xFF505050;
inline constexpr QRgb kCheckerDark = 0xFF3A3A3A;
inline constexpr QRgb kPixelGridColour = 0xFF454545;
// The grid is drawn from this zoom on.
inline constexpr double kPixelGridMinZoom = 8.0;

// True for a finite zoom above 0.
bool IsUsableZoom(double zoom);
// The view's size: each side of the image times zoom, rounded to the nearest
// integer (halves to even), at least 1. Nothing for an unusable zoom.
std::optional<QSize> ZoomedSize(QSize imageSize, double zoom);
// The image pixel under a view point: nothing outside the view or for an
// unusable zoom; otherwise each coordinate truncated from point / zoom and
// clamped into the image.
std::optional<QPoint> ViewToImage(QPoint point, QSize viewSize, QSize imageSize, double zoom);
// An image point's view position, each coordinate rounded (halves to even).
QPoint ImageToView(QPoint point, double zoom);
// The view pixels that show the image rectangle rect.
QRect ImageRectInView(const QRect& rect, double zoom);

// The checkerboard colour of a view pixel.
inline QRgb CheckerColourAt(int x, int y) {
  return ((x >> 3) + (y >> 3)) & 1 ? kCheckerLight : kCheckerDark;
}

// The view pixels of part (view coordinates) as an opaque Format_RGB32 image
// of part's size: the image over the checkerboard as described above.
QImage RenderViewPart(const QImage& image, double zoom, const QRect& part);
// Paints RenderViewPart of part at part's place.
void PaintViewPart(QPainter& painter, const QImage& image, double zoom, const QRect& part);
// The pixel grid inside part: a one-pixel line of kPixelGridColour at x =
// round(i * zoom) for i = 0 .. image width and at y = round(j * zoom) for j =
// 0 .. image height, each across the whole view.
void PaintPixelGrid(QPainter& painter, QSize imageSize, double zoom, const QRect& part);
