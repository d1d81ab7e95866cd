/*
 * Maps between magnified view pixels and image pixels, and paints any requested part of such a
 * view straight from the source image. ZoomedSize sizes the view, ViewToImage turns a click into
 * the image pixel it edits, and ImageRectInView turns an edited image area into the view rectangle
 * to repaint. RenderViewPart builds the opaque picture of one view rectangle, which PaintViewPart
 * draws and PaintPixelGrid may overlay. Each function takes the zoom as an argument, so none of
 * them keeps state between calls.
 */
#include "ide/editors/core/zoomed_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

bool IsUsableZoom(double zoom) { return std::isfinite(zoom) && zoom > 0; }

std::optional<QSize> ZoomedSize(QSize imageSize, double zoom) {
  if (!IsUsableZoom(zoom)) return std::nullopt;
  auto side = [zoom](int pixels) {
    // nearbyint rounds halves to even in the default rounding mode, so width 5 at zoom 0.5 gives
    // 2.5, which becomes 2. The clamp makes width 1 at zoom 0.1 come out as 1 rather than 0, and
    // it keeps huge zooms within int range.
    const double scaled = std::nearbyint(pixels * zoom);
    return static_cast<int>(std::clamp(scaled, 1.0, 1e9));
  };
  return QSize(side(imageSize.width()), side(imageSize.height()));
}

std::optional<QPoint> ViewToImage(QPoint point, QSize viewSize, QSize imageSize, double zoom) {
  // The bounds are those of the view control, which can differ from the zoomed image's size.
  if (point.x() < 0 || point.y() < 0 || point.x() >= viewSize.width() || point.y() >= viewSize.height()) {
    return std::nullopt;
  }
  if (!IsUsableZoom(zoom) || imageSize.isEmpty()) return std::nullopt;
  auto map = [zoom](int coordinate, int limit) {
    // The coordinate is never negative here, so trunc equals floor and matches the rendering: x 7
    // at zoom 2.5 gives 2.8, which becomes pixel 2.
    const double image = std::trunc(coordinate / zoom);
    return static_cast<int>(std::clamp(image, 0.0, static_cast<double>(limit - 1)));
  };
  return QPoint(map(point.x(), imageSize.width()), map(point.y(), imageSize.height()));
}

QPoint ImageToView(QPoint point, double zoom) {
  return QPoint(static_cast<int>(std::nearbyint(point.x() * zoom)), static_cast<int>(std::nearbyint(point.y() * zoom)));
}

QRect ImageRectInView(const QRect& rect, double zoom) {
  if (!IsUsableZoom(zoom) || rect.isEmpty()) return QRect();
  // The view pixels whose floor(v / zoom) falls in the rectangle.
  auto first = [zoom](int image) { return static_cast<int>(std::floor(image * zoom)) - 1; };
  auto last = [zoom](int image) { return static_cast<int>(std::ceil((image + 1) * zoom)) + 1; };
  return QRect(QPoint(first(rect.left()), first(rect.top())), QPoint(last(rect.right()), last(rect.bottom())));
}

QImage RenderViewPart(const QImage& image, double zoom, const QRect& part) {
  QImage out(part.size(), QImage::Format_RGB32);
  if (out.isNull()) return out;
  const std::optional<QSize> shown = IsUsableZoom(zoom) && !image.isNull() ? ZoomedSize(image.size(), zoom) : std::nullopt;
  // The image column of each view column of the part, -1 past the image.
  std::vector<int> columns(part.width());
  for (int i = 0; i < part.width(); ++i) {
    const int x = part.left() + i;
    columns[i] = shown && x >= 0 && x < shown->width()
                     ? std::min(static_cast<int>(std::floor(x / zoom)), image.width() - 1)
                     : -1;
  }
  for (int j = 0; j < part.height(); ++j) {
    const int y = part.top() + j;
    auto* target = reinterpret_cast<QRgb*>(out.scanLine(j));
    const QRgb* source = nullptr;
    if (shown && y >= 0 && y < shown->height()) {
      const int row = std::min(static_cast<int>(std::floor(y / zoom)), image.height() - 1);
      source = reinterpret_cast<const QRgb*>(image.constScanLine(row));
    }
    for (int i = 0; i < part.width(); ++i) {
      const int x = part.left() + i;
      if (source == nullptr || columns[i] < 0) {
        target[i] = CheckerColourAt(x, y);
        continue;
      }
      const QRgb pixel = source[columns[i]];
      const int alpha = qAlpha(pixel);
      if (alpha == 255) {
        target[i] = pixel;
      } else if (alpha == 0) {
        target[i] = CheckerColourAt(x, y);
      } else {
        const QRgb under = CheckerColourAt(x, y);
        // This mix rounds to the nearest value. For alpha 128, red 255 over a background of 80:
        // (32640 + 10160 + 127) / 255 = 168.
        auto mix = [alpha](int over, int back) { return (over * alpha + back * (255 - alpha) + 127) / 255; };
        target[i] = qRgb(mix(qRed(pixel), qRed(under)), mix(qGreen(pixel), qGreen(under)),
                         mix(qBlue(pixel), qBlue(under)));
      }
    }
  }
  return out;
}

void PaintViewPart(QPainter& painter, const QImage& image, double zoom, const QRect& part) {
  // An empty part would make an empty image, so nothing is drawn.
  if (part.isEmpty()) return;
  painter.drawImage(part.topLeft(), RenderViewPart(image, zoom, part));
}

void PaintPixelGrid(QPainter& painter, QSize imageSize, double zoom, const QRect& part) {
  if (!IsUsableZoom(zoom) || part.isEmpty()) return;
  const QColor colour = QColor::fromRgb(kPixelGridColour);
  auto lines = [&](int count, int from, int to, auto draw) {
    // Only the lines that can fall inside from .. to.
    const int first = std::max(0, static_cast<int>(std::floor(from / zoom)) - 1);
    const int last = std::min(count, static_cast<int>(std::ceil(to / zoom)) + 1);
    for (int i = first; i <= last; ++i) {
      const int at = static_cast<int>(std::nearbyint(i * zoom));
      if (at >= from && at <= to) draw(at);
    }
  };
  lines(imageSize.width(), part.left(), part.right(),
        [&](int x) { painter.fillRect(QRect(x, part.top(), 1, part.height()), colour); });
  lines(imageSize.height(), part.top(), part.bottom(),
        [&](int y) { painter.fillRect(QRect(part.left(), y, part.width(), 1), colour); });
}
