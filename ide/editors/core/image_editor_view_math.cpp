/*
 * Stateless arithmetic for the image editor's view. It fits and steps the zoom, centres the view,
 * maps the mouse to a pixel, clamps the crop and builds the picture a save writes. Callers pass
 * client, view and image sizes in pixels; the fit and the steps keep zoom within the document's
 * kMinZoom..kMaxZoom.
 */
#include "ide/editors/core/image_editor_view_math.h"

#include <algorithm>
#include <cmath>

#include "ide/editors/core/image_document.h"
#include "ide/editors/core/image_size.h"

namespace {

double clampZoom(double zoom) {
  return std::clamp(zoom, TImageEditorFinalDocument::kMinZoom, TImageEditorFinalDocument::kMaxZoom);
}

int truncated(double value) {
  // Non-finite crop edges become 0 and huge ones saturate at the int range, so the cast never sees
  // a value it cannot hold.
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

}  // namespace

double FitZoom(QSize client, QSize image) {
  if (image.width() < 1 || image.height() < 1) return 1.0;
  const double width = std::max(1, client.width() - kFitMargin);
  const double height = std::max(1, client.height() - kFitMargin);
  // Example: an 820 x 620 client leaves 800 x 600; a 400 x 100 image gives min(2, 6) = 2 before
  // the clamp.
  return clampZoom(std::min(width / image.width(), height / image.height()));
}

double ZoomStepIn(double zoom) { return std::min(zoom * 1.25, TImageEditorFinalDocument::kMaxZoom); }
double ZoomStepOut(double zoom) { return std::max(zoom * 0.8, TImageEditorFinalDocument::kMinZoom); }

int CentredOffset(int client, int view) { return view < client ? (client - view) / 2 : 0; }

QPointF ImagePointUnder(QPoint scroll, QPoint mouse, QPoint viewOffset, double zoom, QSize image) {
  const double x = (scroll.x() + mouse.x() - viewOffset.x()) / zoom;
  const double y = (scroll.y() + mouse.y() - viewOffset.y()) / zoom;
  return QPointF(std::clamp(x, 0.0, std::max(0.0, image.width() - 1.0)),
                 std::clamp(y, 0.0, std::max(0.0, image.height() - 1.0)));
}

int ScrollKeepingPoint(int client, int view, int viewOffset, double imageCoord, double zoom, int mouse) {
  if (view < client) return 0;
  // Example: with offset 0, image x 10 at zoom 4 lands at 40; with the mouse at 15 the scroll
  // becomes 25, and it never goes below 0.
  return std::max(0, viewOffset + static_cast<int>(std::lround(imageCoord * zoom)) - mouse);
}

CropEdges ClampCropEdges(const CropEdges& crop, QSize image, bool reset) {
  CropEdges result = crop;
  if (reset || result.right <= result.left || result.bottom <= result.top) result = WholeImageCrop(image);
  const int width = std::max(1, image.width());
  const int height = std::max(1, image.height());
  const int left = std::clamp(truncated(result.left), 0, width - 1);
  const int top = std::clamp(truncated(result.top), 0, height - 1);
  // Right and bottom are pushed to at least one past left and top, then capped at the image edge.
  // Left is at most width - 1, so the cap keeps the rectangle at least one pixel wide.
  const int right = std::min(std::max(truncated(result.right), left + 1), width);
  const int bottom = std::min(std::max(truncated(result.bottom), top + 1), height);
  return CropEdges{double(left), double(top), double(right), double(bottom)};
}

std::optional<QRect> CropRectForSave(const CropEdges& crop, QSize image) {
  const CropEdges clamped = ClampCropEdges(crop, image);
  if (clamped.left >= clamped.right || clamped.top >= clamped.bottom) return std::nullopt;
  // QRect's two-point form is inclusive, hence the -1 on the far edges: edges 2, 3, 10, 8 give a
  // rect at (2,3) sized 8 x 5.
  return QRect(QPoint(int(clamped.left), int(clamped.top)), QPoint(int(clamped.right) - 1, int(clamped.bottom) - 1));
}

QImage ImageForSave(const QImage& image, const std::optional<QRect>& crop, QSize output, QString* error) {
  if (crop) return image.copy(*crop);
  const QSize size(std::max(1, output.width()), std::max(1, output.height()));
  if (size == image.size()) return image.copy();
  if (!IsImageSizeAllowed(size)) {
    if (error != nullptr) *error = ImageSizeLimitText();
    return QImage();
  }
  // Aspect is ignored so the result is exactly the requested size; it is then converted to ARGB32
  // like other editor images.
  QImage result = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
  if (result.isNull() && error != nullptr) *error = QStringLiteral("out of memory");
  return result;
}

QString ImageSizeLimitText() {
  return QStringLiteral("The image can be at most %1 pixels a side and %2 pixels in all.")
      .arg(kMaxImageSide)
      .arg(kMaxImagePixels);
}
