/*
 * Pixel-exact drawing primitives for the image editor, working directly on scan lines of a
 * Format_ARGB32 image. Each tool clips its work to the image, reports the affected box through the
 * before hook ahead of the first write, and then stores colours directly. StampBrush is the
 * building block for lines; CommitShape sends a finished drag to the line, rectangle or ellipse
 * routine. FloodFill fills span by span using an explicit seed stack.
 */
#include "ide/editors/core/pixel_tools.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Largest w with w * w <= n (n >= 0).
int intSqrt(int n) {
  // The floating-point root can be off by one near perfect squares; the two loops below correct it
  // in either direction, e.g. n = 8 gives 2, n = 9 gives 3.
  int w = static_cast<int>(std::sqrt(static_cast<double>(n)));
  while (w * w > n) --w;
  while ((w + 1) * (w + 1) <= n) ++w;
  return w;
}

QRect boxOf(QPoint a, QPoint b) {
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

void tell(const BeforePixelChange& before, const QRect& box) {
  if (before && !box.isEmpty()) before(box);
}

QRgb* row(QImage& image, int y) { return reinterpret_cast<QRgb*>(image.scanLine(y)); }
const QRgb* constRow(const QImage& image, int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y)); }

// Sets pixels x0..x1 (inclusive, already inside the image) of row y.
void setSpan(QImage& image, int y, int x0, int x1, QRgb colour) {
  QRgb* line = row(image, y);
  std::fill(line + x0, line + x1 + 1, colour);
}

}  // namespace

void StampBrush(QImage& image, QPoint centre, int brushSize, QRgb colour, const BeforePixelChange& before) {
  const int r = std::max(brushSize - 1, 0);
  // The square box is clipped first, so every row visited lies within r of the centre and r² - dy²
  // never goes negative.
  const QRect box = QRect(centre.x() - r, centre.y() - r, 2 * r + 1, 2 * r + 1) & image.rect();
  if (box.isEmpty()) return;
  tell(before, box);
  for (int y = box.top(); y <= box.bottom(); ++y) {
    const int dy = y - centre.y();
    // Half-width of the disc on this row. For size 3 (r = 2): rows dy = 0, ±1, ±2 give w = 2, 1,
    // 0, which is 5 + 3+3 + 1+1 = 13 pixels.
    const int w = intSqrt(r * r - dy * dy);
    const int x0 = std::max(centre.x() - w, 0);
    // Clipping the box only limited the rows; the span is clamped to the image's columns here.
    const int x1 = std::min(centre.x() + w, image.width() - 1);
    if (x0 <= x1) setSpan(image, y, x0, x1, colour);
  }
}

void DrawBrushLine(QImage& image, QPoint from, QPoint to, int brushSize, QRgb colour,
                   const BeforePixelChange& before) {
  int x = from.x();
  int y = from.y();
  const int dx = std::abs(to.x() - x);
  const int dy = std::abs(to.y() - y);
  const int sx = x < to.x() ? 1 : -1;
  const int sy = y < to.y() ? 1 : -1;
  // Bresenham error term. From (0,0) to (3,1): dx = 3, dy = 1, err = 2, and the stamped points are
  // (0,0), (1,0), (2,1), (3,1).
  int err = dx - dy;
  for (;;) {
    // Each stamp reports its own box, so the hook is called once per point, with boxes that
    // overlap.
    StampBrush(image, QPoint(x, y), brushSize, colour, before);
    if (x == to.x() && y == to.y()) break;
    const int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
}

void DrawRectangleShape(QImage& image, QPoint corner1, QPoint corner2, QRgb colour, bool filled, QRgb fill,
                        const BeforePixelChange& before) {
  const QRect box = boxOf(corner1, corner2);
  const QRect clipped = box & image.rect();
  if (clipped.isEmpty()) return;
  tell(before, clipped);
  for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
    // Edges are tested against the unclipped box, so a border that lies outside the image is not
    // drawn along the image's edge instead.
    const bool edgeRow = y == box.top() || y == box.bottom();
    QRgb* line = row(image, y);
    for (int x = clipped.left(); x <= clipped.right(); ++x) {
      if (edgeRow || x == box.left() || x == box.right()) {
        line[x] = colour;
      } else if (filled) {
        // Inside pixels of an unfilled rectangle stay as they were, yet they are still part of the
        // reported box.
        line[x] = fill;
      }
    }
  }
}

void FillEllipseInside(QImage& image, QPoint corner1, QPoint corner2, QRgb colour, const BeforePixelChange& before) {
  const QRect box = boxOf(corner1, corner2);
  const QRect clipped = box & image.rect();
  if (clipped.isEmpty()) return;
  // The 0.5 floor keeps a one-pixel-wide box from dividing by zero. Box (0,0)-(4,2) gives rx = 2,
  // ry = 1, centre (2,1): row 0 sets x = 2, row 1 sets x = 0..4, row 2 sets x = 2, seven pixels in
  // all.
  const double rx = std::max((box.right() - box.left()) / 2.0, 0.5);
  const double ry = std::max((box.bottom() - box.top()) / 2.0, 0.5);
  const double cx = (box.left() + box.right()) / 2.0;
  const double cy = (box.top() + box.bottom()) / 2.0;
  tell(before, clipped);
  for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
    const double ny = (y - cy) / ry;
    QRgb* line = row(image, y);
    for (int x = clipped.left(); x <= clipped.right(); ++x) {
      const double nx = (x - cx) / rx;
      if (nx * nx + ny * ny <= 1.0) line[x] = colour;
    }
  }
}

void DrawEllipseOutline(QImage& image, QPoint corner1, QPoint corner2, int penWidth, QRgb colour,
                        const BeforePixelChange& before) {
  const QRect box = boxOf(corner1, corner2);
  const int pen = std::max(penWidth, 1);
  // Half the pen, rounded up, plus one pixel to cover anti-aliased coverage past the stroke: pen 1
  // grows the box by 2, pen 3 by 3.
  const int grow = (pen + 1) / 2 + 1;
  const QRect touched = box.adjusted(-grow, -grow, grow, grow) & image.rect();
  if (touched.isEmpty()) return;
  tell(before, touched);
  const double rx = std::max((box.right() - box.left()) / 2.0, 1.0);
  const double ry = std::max((box.bottom() - box.top()) / 2.0, 1.0);
  const QPointF centre((box.left() + box.right()) / 2.0, (box.top() + box.bottom()) / 2.0);
  QPainterPath ellipse;
  ellipse.addEllipse(centre, rx, ry);
  // The stroke is filled as a shape, so each pixel gets the area the ring
  // covers (Qt draws a one-pixel pen with its thin-line rasterizer, which
  // leaves a curve's middle at about three quarters).
  QPainterPathStroker stroker;
  stroker.setWidth(pen);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Clipping to the reported box means nothing is painted outside what the history has saved.
  painter.setClipRect(touched);
  // Qt's pixel (x, y) spans x .. x + 1; the shape's geometry puts centres on
  // integer coordinates.
  painter.translate(0.5, 0.5);
  painter.fillPath(stroker.createStroke(ellipse), QColor::fromRgb(colour));
}

void CommitShape(QImage& image, TImageEditorFinalTool tool, QPoint start, QPoint end, const ShapeStyle& style,
                 const BeforePixelChange& before) {
  switch (tool) {
    case iftLine:
      DrawBrushLine(image, start, end, style.brushSize, style.colour, before);
      break;
    case iftRectangle:
      DrawRectangleShape(image, start, end, style.colour, style.filled, style.other, before);
      break;
    case iftEllipse:
      // The fill is drawn first with the other colour, so the outline blends over the filled
      // inside instead of under it.
      if (style.filled) FillEllipseInside(image, start, end, style.other, before);
      DrawEllipseOutline(image, start, end, style.brushSize, style.colour, before);
      break;
    default:
      break;
  }
}

int64_t FloodFill(QImage& image, QPoint seed, QRgb colour, const BeforePixelChange& before) {
  if (!image.rect().contains(seed)) return 0;
  const QRgb target = constRow(image, seed.y())[seed.x()];
  // Besides meaning there is nothing to do, returning here keeps the loop finite: filled pixels
  // would otherwise still match target and be filled again.
  if (target == colour) return 0;
  image.bits();  // detaches now, so row pointers taken below stay valid across writes
  const int width = image.width();
  const int height = image.height();
  int64_t filled = 0;
  std::vector<QPoint> seeds;
  seeds.reserve(256);
  seeds.push_back(seed);
  // Queues the start of every run of target pixels in row y between x0 and x1.
  auto seedRuns = [&](int y, int x0, int x1) {
    if (y < 0 || y >= height) return;
    const QRgb* line = constRow(image, y);
    for (int x = x0; x <= x1; ++x) {
      if (line[x] == target && (x == x0 || line[x - 1] != target)) seeds.emplace_back(x, y);
    }
  };
  while (!seeds.empty()) {
    const QPoint point = seeds.back();
    seeds.pop_back();
    const QRgb* probe = constRow(image, point.y());
    // A seed can be stale, because its run was filled through another seed after it was pushed;
    // such seeds are skipped.
    if (probe[point.x()] != target) continue;
    int left = point.x();
    while (left > 0 && probe[left - 1] == target) --left;
    int right = point.x();
    while (right < width - 1 && probe[right + 1] == target) ++right;
    // The reported box is exactly this row span, so the hook sees one box per filled run.
    tell(before, QRect(left, point.y(), right - left + 1, 1));
    setSpan(image, point.y(), left, right, colour);
    filled += right - left + 1;
    seedRuns(point.y() - 1, left, right);
    seedRuns(point.y() + 1, left, right);
  }
  return filled;
}
