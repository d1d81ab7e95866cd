/*
 * Each Canvas wraps a QPainter opened on the caller's image and turns Box rectangles, pixel points
 * and compass angles into Qt floating-point geometry. Area covers a box's pixels exactly, Outline
 * insets by half a pixel so a 1-pixel pen stays inside, and Centre moves points to pixel centres.
 * Every shape method sets its own pen and brush first, because the painter keeps them from one
 * call to the next. Clip and Fill both change the painter's clipping, which stays in force for
 * later calls.
 */
#include "ide/simulator/widgets/canvas.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPen>

#include <cmath>
#include <numbers>

#include "ide/simulator/widgets/colors.h"

namespace {
// Right and bottom are exclusive, so {2, 3, 7, 5} becomes the rectangle at (2, 3) sized 5 by 2.
QRectF Area(const Box& box) { return QRectF(box.left, box.top, box.Width(), box.Height()); }
// The outline's pen runs through pixel centres, so a 1-pixel line stays in the box.
QRectF Outline(const Box& box) { return QRectF(box.left + 0.5, box.top + 0.5, box.Width() - 1, box.Height() - 1); }
// A 1-pixel line through pixel centres covers one row of pixels instead of straddling two.
QPointF Centre(QPoint p) { return QPointF(p.x() + 0.5, p.y() + 0.5); }
}  // namespace

// Y is subtracted because screen y grows downward: centre (50, 50), radius 10 gives (50, 40) at 0
// degrees and (60, 50) at 90 degrees.
QPoint CompassPoint(int cx, int cy, double radius, double degrees) {
  const double a = degrees * std::numbers::pi / 180.0;
  return QPoint(cx + RoundEven(radius * std::sin(a)), cy - RoundEven(radius * std::cos(a)));
}

QFont SansFont(int pointSize, bool bold) {
  QFont font = QGuiApplication::font();
  font.setPointSize(pointSize);
  font.setBold(bold);
  return font;
}

QFont MonoFont(int pointSize, bool bold) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(pointSize);
  font.setBold(bold);
  return font;
}

// The painter begins on the image here and ends when the Canvas is destroyed, so the image must
// outlive it.
Canvas::Canvas(QImage& image) : image_(image), painter_(&image) {
  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

void Canvas::Fill(const QColor& colour) {
  // Clipping is switched off so an earlier Clip cannot leave part of the image unfilled; it stays
  // off afterwards.
  painter_.setClipping(false);
  painter_.fillRect(image_.rect(), colour);
}

void Canvas::FillRect(const Box& box, const QColor& colour) {
  // Empty or inverted boxes draw nothing.
  if (box.Width() > 0 && box.Height() > 0) painter_.fillRect(Area(box), colour);
}

void Canvas::FillRoundRect(const Box& box, int radius, const QColor& colour) {
  if (box.Width() <= 0 || box.Height() <= 0) return;
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(colour);
  painter_.drawRoundedRect(Area(box), radius, radius);
}

void Canvas::FillEllipse(const Box& box, const QColor& colour) {
  if (box.Width() <= 0 || box.Height() <= 0) return;
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(colour);
  painter_.drawEllipse(Area(box));
}

void Canvas::FillCircle(int x, int y, int radius, const QColor& colour) {
  if (radius <= 0) return;
  // For x = 10, y = 10, r = 3 the box is {7, 7, 14, 14}: 7 pixels wide, centred on (10.5, 10.5).
  FillEllipse({x - radius, y - radius, x + radius + 1, y + radius + 1}, colour);
}

void Canvas::OutlineRect(const Box& box, const QColor& colour) {
  if (box.Width() <= 0 || box.Height() <= 0) return;
  painter_.setPen(QPen(colour, 1));
  painter_.setBrush(Qt::NoBrush);
  painter_.drawRect(Outline(box));
}

void Canvas::OutlineRoundRect(const Box& box, int radius, const QColor& colour, const QColor& fill) {
  if (box.Width() <= 0 || box.Height() <= 0) return;
  painter_.setPen(QPen(colour, 1));
  // The default QColor is invalid, so by default only the outline is drawn.
  painter_.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
  painter_.drawRoundedRect(Outline(box), radius, radius);
}

void Canvas::OutlineEllipse(const Box& box, const QColor& colour) {
  if (box.Width() <= 0 || box.Height() <= 0) return;
  painter_.setPen(QPen(colour, 1));
  painter_.setBrush(Qt::NoBrush);
  painter_.drawEllipse(Outline(box));
}

void Canvas::Line(QPoint from, QPoint to, const QColor& colour, int width) {
  painter_.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter_.drawLine(Centre(from), Centre(to));
}

void Canvas::Polyline(const std::vector<QPoint>& points, const QColor& colour, int width) {
  // Fewer than two points draw nothing.
  if (points.size() < 2) return;
  QPainterPath path(Centre(points.front()));
  for (size_t i = 1; i < points.size(); ++i) path.lineTo(Centre(points[i]));
  painter_.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter_.setBrush(Qt::NoBrush);
  painter_.drawPath(path);
}

void Canvas::Pixel(int x, int y, const QColor& colour) {
  painter_.fillRect(QRect(x, y, 1, 1), colour);
}

void Canvas::Text(const Box& box, int flags, const QString& text, const QFont& font, const QColor& colour) {
  painter_.setFont(font);
  painter_.setPen(colour);
  painter_.drawText(Area(box), flags, text);
}

void Canvas::TextAt(int x, int y, const QString& text, const QFont& font, const QColor& colour) {
  painter_.setFont(font);
  painter_.setPen(colour);
  // QPainter treats this point as the baseline, so adding the ascent puts the text's top at y.
  painter_.drawText(QPointF(x, y + QFontMetrics(font).ascent()), text);
}

void Canvas::Clip(const Box& box) {
  // An empty box removes the clip rather than hiding all later drawing.
  if (box.Width() <= 0 || box.Height() <= 0) {
    painter_.setClipping(false);
    return;
  }
  painter_.setClipRect(Area(box));
}

int LineHeight(const QFont& font) { return QFontMetrics(font).height(); }
