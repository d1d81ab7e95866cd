// The image editor's view and crop arithmetic, apart from its widgets: the
// fit zoom, the zoom steps, centring, the wheel zoom that keeps the image
// point under the mouse, the crop rectangle's clamps and the picture a save
// writes.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

inline constexpr int kFitMargin = 20;

// The zoom that shows the whole image in the client area less the margin
// (each side at least 1), within the document's zoom limits.
double FitZoom(QSize client, QSize image);
double ZoomStepIn(double zoom);
double ZoomStepOut(double zoom);
// The view's offset on one axis: centred when it is narrower than the client,
// else 0.
int CentredOffset(int client, int view);

// The image point under a client point (scroll position + point - view
// offset) / zoom, each coordinate clamped into 0 .. size - 1.
QPointF ImagePointUnder(QPoint scroll, QPoint mouse, QPoint viewOffset, double zoom, QSize image);
// The scroll position on one axis that brings imageCoord back under mouse at
// the new zoom: 0 when the view is narrower than the client.
int ScrollKeepingPoint(int client, int view, int viewOffset, double imageCoord, double zoom, int mouse);

// A crop rectangle in image pixels, by its edges.
struct CropEdges {
  double left = 0;
  double top = 0;
  double right = 32;
  double bottom = 32;
  bool operator==(const CropEdges&) const = default;
};
inline CropEdges WholeImageCrop(QSize image) { return CropEdges{0, 0, double(image.width()), double(image.height())}; }
// The whole image when reset is asked or the rectangle is empty; then each
// edge truncated and clamped into the image, at least one pixel wide and high.
CropEdges ClampCropEdges(const CropEdges& crop, QSize image, bool reset = false);
// The pixels a save in crop mode writes; nothing when the clamped rectangle
// is empty.
std::optional<QRect> CropRectForSave(const CropEdges& crop, QSize image);

// What a save writes: the crop rectangle at its own size, or else the whole
// image at the output size (each side at least 1), resampled smoothly when it
// differs. A null image with the reason when the result would be larger than
// the editors allow.
QImage ImageForSave(const QImage& image, const std::optional<QRect>& crop, QSize output, QString* error);

// "The image can be at most 16384 pixels a side and 33554432 pixels in all."
QString ImageSizeLimitText();
