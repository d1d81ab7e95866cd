// Drawing into a widget's cached image in the terms the widgets are specified
// in: pixel coordinates, rectangles whose right and bottom edges are
// exclusive, compass angles (0 degrees up, growing clockwise) and shapes
// filled without an outline. Anti-aliasing is on; a pixel (x, y) is the unit
// square whose centre is (x + 0.5, y + 0.5).
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QString>

#include <vector>

// Left and top inclusive, right and bottom exclusive.
struct Box {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  Box Shrunk(int n) const { return {left + n, top + n, right - n, bottom - n}; }
  Box Moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
};

// (cx + round(r sin a), cy - round(r cos a)) for a compass angle a in degrees.
QPoint CompassPoint(int cx, int cy, double radius, double degrees);

// The caption font: the UI's sans-serif at the given size.
QFont SansFont(int pointSize, bool bold);
// The monospaced family used for the scopes' small texts.
QFont MonoFont(int pointSize, bool bold);

class Canvas {
 public:
  explicit Canvas(QImage& image);

  QPainter& Painter() { return painter_; }

  void Fill(const QColor& colour);
  void FillRect(const Box& box, const QColor& colour);
  void FillRoundRect(const Box& box, int radius, const QColor& colour);
  void FillEllipse(const Box& box, const QColor& colour);
  // The ellipse from (x - r, y - r) to (x + r + 1, y + r + 1); nothing when r <= 0.
  void FillCircle(int x, int y, int radius, const QColor& colour);
  // Fills the shape first when fill is valid, then a 1-pixel outline inside the box.
  void OutlineRect(const Box& box, const QColor& colour);
  void OutlineRoundRect(const Box& box, int radius, const QColor& colour, const QColor& fill = QColor());
  void OutlineEllipse(const Box& box, const QColor& colour);
  void Line(QPoint from, QPoint to, const QColor& colour, int width);
  // Joined line segments through pixel centres.
  void Polyline(const std::vector<QPoint>& points, const QColor& colour, int width);
  void Pixel(int x, int y, const QColor& colour);

  // Text on a transparent background; flags are Qt alignment flags for the box.
  void Text(const Box& box, int flags, const QString& text, const QFont& font, const QColor& colour);
  // Text with its top-left corner at (x, y).
  void TextAt(int x, int y, const QString& text, const QFont& font, const QColor& colour);

  // Limits every later drawing to the box (an empty box removes the limit).
  void Clip(const Box& box);

 private:
  QImage& image_;
  QPainter painter_;
};

// The height of a line in a font.
int LineHeight(const QFont& font);
