/*
 * Draws every IDE icon from code instead of image files. Each name in a static table maps to a
 * Glyph that paints in a 48 x 48 box. GlyphIconEngine centres and scales that box to whatever
 * rectangle Qt asks for, so one glyph serves every size. ZorvIcon looks a name up and falls back
 * to a plain grey square for unknown names, and IconNames lists the table's keys. TDataModule1
 * fills its icon lists from NodeIconNames in a fixed order, and NodeIcon maps an index in that
 * same order to its icon.
 */
#include "ide/icons/icons.h"

#include <QFont>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>


namespace {

// Every glyph is drawn in a 48 x 48 box; the engine scales it to the size asked.
using Glyph = std::function<void(QPainter&)>;

// The light colour of text and marks drawn on coloured fills.
const QColor kInk(0xF2, 0xF4, 0xF7);

// Round caps and joins keep line ends and corners soft at every scale the engine applies.
QPen strokePen(const QColor& colour, qreal width) {
  QPen pen(colour, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// A borderless 42 x 42 tile, inset 3 from each edge of the 48 box, with corners of radius 9.
void roundedTile(QPainter& p, const QColor& colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(3, 3, 42, 42), 9, 9);
}

// The font and pen are left set on the painter. The engine's save/restore around each glyph keeps
// them from leaking into other icons. The pixel size is truncated to an int.
void centredText(QPainter& p, const QRectF& box, const QString& text, qreal pixelSize, const QColor& colour) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(static_cast<int>(pixelSize));
  p.setFont(font);
  p.setPen(colour);
  p.drawText(box, Qt::AlignCenter, text);
}

// A coloured tile with one or two letters: the completion kinds.
Glyph badge(QColor colour, QString letters) {
  // Colour and letters are captured by value, so the glyph needs nothing else alive. Two or more
  // UTF-16 units draw at 20 pixels, one at 28; '±' is a single unit and gets 28.
  return [colour, letters](QPainter& p) {
    roundedTile(p, colour);
    centredText(p, QRectF(3, 3, 42, 42), letters, letters.size() > 1 ? 20 : 28, kInk);
  };
}

// The sheet's top-right corner is cut from (30,4) to (40,14), and the fold repeats that cut with
// no brush, so only its two edges show. The edge pen stays set for whatever the caller draws next.
void documentShape(QPainter& p, const QColor& paper, const QColor& edge) {
  QPainterPath sheet;
  sheet.moveTo(10, 4);
  sheet.lineTo(30, 4);
  sheet.lineTo(40, 14);
  sheet.lineTo(40, 44);
  sheet.lineTo(10, 44);
  sheet.closeSubpath();
  p.setPen(strokePen(edge, 2));
  p.setBrush(paper);
  p.drawPath(sheet);
  QPainterPath fold;
  fold.moveTo(30, 4);
  fold.lineTo(30, 14);
  fold.lineTo(40, 14);
  p.setBrush(Qt::NoBrush);
  p.drawPath(fold);
}

// An empty label draws three accent lines at y 20, 27 and 34. Any other label is centred at 14
// pixels in the sheet's lower part, below the fold.
Glyph document(QColor accent, QString label) {
  return [accent, label](QPainter& p) {
    documentShape(p, QColor(0xE8, 0xEA, 0xED), QColor(0x9A, 0xA0, 0xA6));
    if (label.isEmpty()) {
      p.setPen(strokePen(accent, 3));
      for (int y : {20, 27, 34}) p.drawLine(QPointF(16, y), QPointF(34, y));
    } else {
      centredText(p, QRectF(10, 16, 30, 26), label, 14, accent);
    }
  };
}

// The tab runs from x 4 to 18 at y 12 and steps down to the body's top at y 16. The outline is the
// fill darkened to 140.
void folderShape(QPainter& p, const QColor& colour) {
  QPainterPath folder;
  folder.moveTo(4, 12);
  folder.lineTo(18, 12);
  folder.lineTo(22, 16);
  folder.lineTo(44, 16);
  folder.lineTo(44, 40);
  folder.lineTo(4, 40);
  folder.closeSubpath();
  p.setPen(strokePen(colour.darker(140), 2));
  p.setBrush(colour);
  p.drawPath(folder);
}

// The open flap is a slanted quadrilateral filled lighter than the body. It reuses the outline pen
// folderShape left set.
Glyph folder(QColor colour, bool open) {
  return [colour, open](QPainter& p) {
    folderShape(p, colour);
    if (open) {
      QPainterPath flap;
      flap.moveTo(10, 22);
      flap.lineTo(46, 22);
      flap.lineTo(40, 40);
      flap.lineTo(4, 40);
      flap.closeSubpath();
      p.setBrush(colour.lighter(125));
      p.drawPath(flap);
    }
  };
}

// half is half an arm's length. For example, centre (25,29) with half 8 gives a bar from x 17 to
// 33 and a stem from y 21 to 37.
void plusSign(QPainter& p, QPointF centre, qreal half, const QColor& colour) {
  p.setPen(strokePen(colour, 4));
  p.drawLine(centre - QPointF(half, 0), centre + QPointF(half, 0));
  p.drawLine(centre - QPointF(0, half), centre + QPointF(0, half));
}

// The triangle is 26 wide and 32 high. With the default left of 14 it spans x 14 to 40; the
// continue glyph passes 19 to leave room for its bar.
void playTriangle(QPainter& p, const QColor& colour, qreal left = 14) {
  QPainterPath triangle;
  triangle.moveTo(left, 8);
  triangle.lineTo(left + 26, 24);
  triangle.lineTo(left, 40);
  triangle.closeSubpath();
  p.setPen(strokePen(colour.darker(130), 2));
  p.setBrush(colour);
  p.drawPath(triangle);
}

// The direction is scaled to unit length, and the 1e-6 floor keeps a zero direction from dividing
// by zero. The base lies 9 units behind the tip, 7 to each side along the perpendicular. For
// example, direction (0,1) gives base corners (tip.x−7, tip.y−9) and (tip.x+7, tip.y−9).
void arrowHead(QPainter& p, QPointF tip, QPointF direction, const QColor& colour) {
  QPointF unit = direction / std::max(1e-6, std::hypot(direction.x(), direction.y()));
  QPointF side(-unit.y(), unit.x());
  QPainterPath head;
  head.moveTo(tip);
  head.lineTo(tip - unit * 9 + side * 7);
  head.lineTo(tip - unit * 9 - side * 7);
  head.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(head);
}

// The legs are drawn first, so the body's ellipse covers their inner ends.
void bug(QPainter& p, const QColor& colour) {
  p.setPen(strokePen(colour.darker(120), 3));
  for (int y : {20, 28, 36}) {
    p.drawLine(QPointF(8, y - 4), QPointF(16, y));
    p.drawLine(QPointF(40, y - 4), QPointF(32, y));
  }
  p.setPen(strokePen(colour.darker(150), 2));
  p.setBrush(colour);
  p.drawEllipse(QRectF(14, 14, 20, 28));
  p.drawEllipse(QRectF(17, 6, 14, 11));
  p.drawLine(QPointF(24, 18), QPointF(24, 40));
}

// Moving the origin to the centre lets each tooth be drawn straight up and then turned 45 degrees;
// eight turns make a full circle. save/restore undoes the move and the turns.
void gear(QPainter& p, const QColor& colour) {
  p.save();
  p.translate(24, 24);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  for (int tooth = 0; tooth < 8; ++tooth) {
    p.drawRoundedRect(QRectF(-4, -21, 8, 12), 2, 2);
    p.rotate(45);
  }
  p.drawEllipse(QPointF(0, 0), 14, 14);
  p.setBrush(QColor(0x2B, 0x2D, 0x30));
  p.drawEllipse(QPointF(0, 0), 6, 6);
  p.restore();
}

// Four pins per side sit at 14, 20.7, 27.4 and 34.1. Labels longer than two characters, such as
// "ESP", use 10 pixels, and "IO" uses 13.
void chip(QPainter& p, const QColor& colour, const QString& label) {
  p.setPen(strokePen(QColor(0xB0, 0xB4, 0xBA), 3));
  for (int k = 0; k < 4; ++k) {
    qreal at = 14 + k * 6.7;
    p.drawLine(QPointF(at, 4), QPointF(at, 10));
    p.drawLine(QPointF(at, 38), QPointF(at, 44));
    p.drawLine(QPointF(4, at), QPointF(10, at));
    p.drawLine(QPointF(38, at), QPointF(44, at));
  }
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(10, 10, 28, 28), 4, 4);
  centredText(p, QRectF(10, 10, 28, 28), label, label.size() > 2 ? 10 : 13, kInk);
}

void picture(QPainter& p) {
  p.setPen(strokePen(QColor(0x9A, 0xA0, 0xA6), 2));
  p.setBrush(QColor(0x3A, 0x7B, 0xD5));
  p.drawRoundedRect(QRectF(4, 8, 40, 32), 4, 4);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xFF, 0xD5, 0x4F));
  p.drawEllipse(QPointF(15, 17), 4.5, 4.5);
  QPainterPath hills;
  hills.moveTo(5, 39);
  hills.lineTo(18, 24);
  hills.lineTo(26, 32);
  hills.lineTo(33, 22);
  hills.lineTo(43, 39);
  hills.closeSubpath();
  p.setBrush(QColor(0x4C, 0xAF, 0x50));
  p.drawPath(hills);
}

// The arc starts at the left point (8,22) and sweeps −180 degrees over the top to (40,22). The
// loop then zigzags back along the hem: k = 0 goes to (36,36) and (32,42), and k = 3 ends at
// (8,42), where the path began. The pupils sit slightly right of and below the eye centres.
void ghost(QPainter& p, const QColor& colour) {
  QPainterPath body;
  body.moveTo(8, 42);
  body.lineTo(8, 22);
  body.arcTo(QRectF(8, 6, 32, 32), 180, -180);
  body.lineTo(40, 42);
  for (int k = 0; k < 4; ++k) {
    qreal x = 40 - k * 8;
    body.lineTo(x - 4, 36);
    body.lineTo(x - 8, 42);
  }
  body.closeSubpath();
  p.setPen(strokePen(colour.darker(140), 2));
  p.setBrush(colour);
  p.drawPath(body);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(18, 22), 4.5, 5.5);
  p.drawEllipse(QPointF(30, 22), 4.5, 5.5);
  p.setBrush(QColor(0x20, 0x30, 0x80));
  p.drawEllipse(QPointF(19.5, 23), 2.2, 2.8);
  p.drawEllipse(QPointF(31.5, 23), 2.2, 2.8);
}

// The index (row·2 + column) mod 3 shifts the colours by two each row: row 0 is 0,1,2, row 1 is
// 2,0,1 and row 2 is 1,2,0. So no colour repeats in a row or column. A 12.5 pitch with 11-unit
// tiles leaves 1.5-unit gaps.
void grid(QPainter& p) {
  const QColor tiles[3] = {QColor(0x6D, 0x9F, 0x4A), QColor(0x8D, 0x6E, 0x48), QColor(0x4A, 0x7D, 0xB8)};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      p.setPen(Qt::NoPen);
      p.setBrush(tiles[(row * 2 + column) % 3]);
      p.drawRect(QRectF(6 + column * 12.5, 6 + row * 12.5, 11, 11));
    }
  }
}

// Both stems and the beam are drawn before the heads, which cover the stems' lower ends.
void musicNote(QPainter& p, const QColor& colour) {
  p.setPen(strokePen(colour, 4));
  p.drawLine(QPointF(19, 34), QPointF(19, 9));
  p.drawLine(QPointF(37, 30), QPointF(37, 6));
  p.drawLine(QPointF(19, 9), QPointF(37, 6));
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(QPointF(14, 36), 7, 5.5);
  p.drawEllipse(QPointF(32, 32), 7, 5.5);
}

// The dots come last, with the branch pen still set, so they cover the line ends and keep a
// coloured rim around a dark fill.
void branch(QPainter& p, const QColor& colour) {
  p.setPen(strokePen(colour, 4));
  p.drawLine(QPointF(14, 10), QPointF(14, 38));
  QPainterPath curve;
  curve.moveTo(34, 14);
  curve.cubicTo(34, 28, 14, 22, 14, 34);
  p.setBrush(Qt::NoBrush);
  p.drawPath(curve);
  p.setBrush(QColor(0x2B, 0x2D, 0x30));
  for (QPointF dot : {QPointF(14, 9), QPointF(14, 39), QPointF(34, 12)}) p.drawEllipse(dot, 4.5, 4.5);
}

// The light shutter sits on the top edge and the dark label near the bottom, both drawn over the
// body.
void floppy(QPainter& p, const QColor& colour) {
  p.setPen(strokePen(colour.darker(140), 2));
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(6, 6, 36, 36), 4, 4);
  p.setBrush(QColor(0xE8, 0xEA, 0xED));
  p.drawRect(QRectF(13, 6, 20, 12));
  p.setBrush(QColor(0x2B, 0x2D, 0x30));
  p.drawRect(QRectF(12, 26, 24, 16));
}

// Two quadratic curves through the same end points make the almond outline.
void eye(QPainter& p, const QColor& colour) {
  QPainterPath outline;
  outline.moveTo(4, 24);
  outline.quadTo(24, 2, 44, 24);
  outline.quadTo(24, 46, 4, 24);
  p.setPen(strokePen(colour, 3));
  p.setBrush(QColor(0xE8, 0xEA, 0xED));
  p.drawPath(outline);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(QPointF(24, 24), 8, 8);
  p.setBrush(QColor(0x10, 0x10, 0x10));
  p.drawEllipse(QPointF(24, 24), 3.5, 3.5);
}

// The title bar is inset one unit inside the frame, so the frame's outline stays visible around
// it.
void windowFrame(QPainter& p, const QColor& colour) {
  p.setPen(strokePen(QColor(0x9A, 0xA0, 0xA6), 2));
  p.setBrush(QColor(0x1E, 0x1F, 0x22));
  p.drawRoundedRect(QRectF(4, 8, 40, 32), 3, 3);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawRect(QRectF(5, 9, 38, 7));
}

// A prompt chevron and an underline on the window frame.
void terminal(QPainter& p) {
  windowFrame(p, QColor(0x57, 0xC2, 0xFF));
  p.setPen(strokePen(QColor(0x7C, 0xE3, 0x8A), 3));
  p.drawLine(QPointF(11, 22), QPointF(17, 27));
  p.drawLine(QPointF(17, 27), QPointF(11, 32));
  p.drawLine(QPointF(21, 33), QPointF(33, 33));
}

// The hammer is turned −40 degrees about the box centre; save/restore removes the turn afterwards.
void hammer(QPainter& p) {
  p.save();
  p.translate(24, 24);
  p.rotate(-40);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xB0, 0x7A, 0x48));
  p.drawRoundedRect(QRectF(-3, -6, 6, 26), 2, 2);
  p.setBrush(QColor(0xB8, 0xBE, 0xC6));
  p.drawRoundedRect(QRectF(-13, -16, 26, 11), 2, 2);
  p.restore();
}

// drawArc takes angles in sixteenths of a degree. The two 150-degree arcs leave gaps from 0 to 30
// and from 180 to 210 degrees, and an arrowhead sits by each gap, pointing opposite ways.
void refreshArrows(QPainter& p, const QColor& colour) {
  p.setPen(strokePen(colour, 4));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(10, 10, 28, 28), 30 * 16, 150 * 16);
  p.drawArc(QRectF(10, 10, 28, 28), 210 * 16, 150 * 16);
  arrowHead(p, QPointF(38.5, 17), QPointF(1, 2), colour);
  arrowHead(p, QPointF(9.5, 31), QPointF(-1, -2), colour);
}

// A monitor on its stand.
void monitor(QPainter& p, const QColor& colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x9A, 0xA0, 0xA6));
  p.drawRect(QRectF(21, 34, 6, 6));
  p.drawRoundedRect(QRectF(13, 39, 22, 4), 2, 2);
  p.setPen(strokePen(QColor(0x9A, 0xA0, 0xA6), 2));
  p.setBrush(QColor(0x1E, 0x1F, 0x22));
  p.drawRoundedRect(QRectF(4, 7, 40, 28), 3, 3);
  // The gradient runs diagonally from a lighter top-left to a darker bottom-right of the screen.
  QLinearGradient screen(8, 11, 40, 31);
  screen.setColorAt(0, colour.lighter(130));
  screen.setColorAt(1, colour.darker(120));
  p.setPen(Qt::NoPen);
  p.setBrush(screen);
  p.drawRect(QRectF(8, 11, 32, 20));
}

// A globe: its meridians and parallels.
void globe(QPainter& p, const QColor& colour) {
  const QRectF ball(5, 5, 38, 38);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(ball);
  QPainterPath inside;
  inside.addEllipse(ball);
  p.save();
  p.setClipPath(inside);
  p.setPen(strokePen(kInk, 3.5));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(15, 5, 18, 38));
  p.drawLine(QPointF(24, 5), QPointF(24, 43));
  p.drawLine(QPointF(5, 24), QPointF(43, 24));
  p.drawLine(QPointF(5, 14.5), QPointF(43, 14.5));
  p.drawLine(QPointF(5, 33.5), QPointF(43, 33.5));
  p.restore();
  p.setPen(strokePen(colour.darker(140), 2));
  p.drawEllipse(ball);
}

// A rocket going up, its flame below.
void rocket(QPainter& p, const QColor& body, const QColor& fins) {
  QPainterPath flame;
  flame.moveTo(19, 33);
  flame.quadTo(24, 50, 29, 33);
  flame.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xFF, 0x98, 0x1A));
  p.drawPath(flame);
  for (int side : {-1, 1}) {
    QPainterPath fin;
    fin.moveTo(24 + side * 7, 22);
    fin.lineTo(24 + side * 14, 36);
    fin.lineTo(24 + side * 7, 33);
    fin.closeSubpath();
    p.setBrush(fins);
    p.drawPath(fin);
  }
  QPainterPath hull;
  hull.moveTo(24, 3);
  hull.cubicTo(33, 10, 34, 22, 31, 34);
  hull.lineTo(17, 34);
  hull.cubicTo(14, 22, 15, 10, 24, 3);
  hull.closeSubpath();
  p.setPen(strokePen(body.darker(150), 2));
  p.setBrush(body);
  p.drawPath(hull);
  p.setPen(strokePen(body.darker(150), 2));
  p.setBrush(QColor(0x57, 0xC2, 0xFF));
  p.drawEllipse(QPointF(24, 17), 4.5, 4.5);
}

// The symbol is centred at 26 pixels on a borderless 40 x 40 disc.
void circledSymbol(QPainter& p, const QColor& colour, const QString& symbol) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(QRectF(4, 4, 40, 40));
  centredText(p, QRectF(4, 4, 40, 40), symbol, 26, kInk);
}

// The text box covers only the lower part of the triangle, so the mark sits where the triangle is
// wide.
void warningTriangle(QPainter& p) {
  QPainterPath triangle;
  triangle.moveTo(24, 5);
  triangle.lineTo(45, 42);
  triangle.lineTo(3, 42);
  triangle.closeSubpath();
  p.setPen(strokePen(QColor(0xC8, 0x8A, 0x00), 2));
  p.setBrush(QColor(0xFF, 0xC1, 0x07));
  p.drawPath(triangle);
  centredText(p, QRectF(3, 14, 42, 28), QStringLiteral("!"), 24, QColor(0x20, 0x20, 0x20));
}

// The rows fall at y 10, 19.5, 29 and 38.5, each a small bullet followed by a line.
void listLines(QPainter& p, const QColor& colour) {
  for (int row = 0; row < 4; ++row) {
    qreal y = 10 + row * 9.5;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x7C, 0xE3, 0x8A));
    p.drawRoundedRect(QRectF(6, y - 3, 6, 6), 1.5, 1.5);
    p.setPen(strokePen(colour, 3));
    p.drawLine(QPointF(17, y), QPointF(42, y));
  }
}

void crossMark(QPainter& p, const QColor& colour) {
  p.setPen(strokePen(colour, 6));
  p.drawLine(QPointF(12, 12), QPointF(36, 36));
  p.drawLine(QPointF(36, 12), QPointF(12, 36));
}

// Both variants draw a baseline at y 40. 'into' drops a straight arrow onto it; the other hops a
// curve over to the right. The yellow dot marks where the step starts: under the arrow for 'into',
// at the curve's start otherwise.
void stepArrow(QPainter& p, bool into) {
  const QColor arrow(0x57, 0xC2, 0xFF);
  p.setPen(strokePen(QColor(0x9A, 0xA0, 0xA6), 3));
  p.drawLine(QPointF(8, 40), QPointF(40, 40));
  p.setPen(strokePen(arrow, 4));
  p.setBrush(Qt::NoBrush);
  if (into) {
    p.drawLine(QPointF(24, 6), QPointF(24, 26));
    arrowHead(p, QPointF(24, 34), QPointF(0, 1), arrow);
  } else {
    QPainterPath hop;
    hop.moveTo(9, 30);
    hop.cubicTo(10, 6, 34, 6, 36, 24);
    p.drawPath(hop);
    arrowHead(p, QPointF(37, 33), QPointF(0.2, 1), arrow);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xFF, 0xC1, 0x07));
  p.drawEllipse(QPointF(into ? 24 : 9, 40), 4, 4);
}

// A gradient tile with three white strokes: across the top, diagonally down to the left, and
// across the bottom.
void zorvMark(QPainter& p) {
  QLinearGradient fill(0, 0, 48, 48);
  fill.setColorAt(0, QColor(0xFF, 0xA5, 0x00));
  fill.setColorAt(1, QColor(0xE0, 0x4A, 0x1F));
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(2, 2, 44, 44), 10, 10);
  p.setPen(strokePen(Qt::white, 6));
  p.drawLine(QPointF(13, 14), QPointF(35, 14));
  p.drawLine(QPointF(35, 14), QPointF(13, 34));
  p.drawLine(QPointF(13, 34), QPointF(35, 34));
}

// The table is a function-local static built by the lambda on its first call and reused after
// that. std::map orders keys with QString's operator<, so iteration is sorted by name. Assigning
// with operator[] to an existing key would replace its glyph.
const std::map<QString, Glyph>& glyphs() {
  static const std::map<QString, Glyph> table = [] {
    std::map<QString, Glyph> g;
    const QColor blue(0x3A, 0x7B, 0xD5), green(0x3F, 0xA3, 0x4D), red(0xD9, 0x3A, 0x3A), orange(0xF0, 0x8C, 0x1A),
        purple(0x8E, 0x5C, 0xD9), teal(0x1F, 0x9E, 0x9A), grey(0x70, 0x76, 0x7E), yellow(0xE2, 0xB7, 0x10),
        pink(0xD8, 0x5C, 0xA8);
    // The program.
    g["zorv"] = zorvMark;
    // Project commands.
    g["new"] = [](QPainter& p) {
      documentShape(p, QColor(0xE8, 0xEA, 0xED), QColor(0x9A, 0xA0, 0xA6));
      plusSign(p, QPointF(25, 29), 8, QColor(0x3F, 0xA3, 0x4D));
    };
    g["open"] = folder(QColor(0xE8, 0xB3, 0x3C), true);
    g["save"] = [blue](QPainter& p) { floppy(p, blue); };
    g["close-project"] = [red](QPainter& p) {
      folderShape(p, QColor(0xE8, 0xB3, 0x3C));
      crossMark(p, red);
    };
    // Views.
    g["explorer"] = [](QPainter& p) {
      p.setPen(strokePen(QColor(0x9A, 0xA0, 0xA6), 3));
      p.drawLine(QPointF(12, 12), QPointF(12, 38));
      p.drawLine(QPointF(12, 24), QPointF(22, 24));
      p.drawLine(QPointF(12, 38), QPointF(22, 38));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xE8, 0xB3, 0x3C));
      p.drawRoundedRect(QRectF(6, 4, 14, 10), 2, 2);
      p.drawRoundedRect(QRectF(22, 19, 20, 10), 2, 2);
      p.setBrush(QColor(0x57, 0xC2, 0xFF));
      p.drawRoundedRect(QRectF(22, 33, 20, 10), 2, 2);
    };
    g["code"] = document(blue, QStringLiteral("{ }"));
    g["images"] = picture;
    g["sprites"] = [](QPainter& p) { ghost(p, QColor(0xD8, 0x5C, 0xA8)); };
    g["tilemap"] = grid;
    g["music"] = [purple](QPainter& p) { musicNote(p, purple.lighter(130)); };
    g["output"] = terminal;
    g["errors"] = [red](QPainter& p) {
      documentShape(p, QColor(0xE8, 0xEA, 0xED), QColor(0x9A, 0xA0, 0xA6));
      p.setPen(Qt::NoPen);
      p.setBrush(red);
      p.drawEllipse(QRectF(22, 24, 20, 20));
      centredText(p, QRectF(22, 24, 20, 20), QStringLiteral("!"), 15, kInk);
    };
    g["git"] = [orange](QPainter& p) { branch(p, orange); };
    g["i2c"] = [teal](QPainter& p) { chip(p, teal, QStringLiteral("I2C")); };
    g["tasks"] = [](QPainter& p) { listLines(p, QColor(0xDF, 0xE1, 0xE5)); };
    // Build and debug.
    g["compile"] = hammer;
    g["run"] = [green](QPainter& p) { playTriangle(p, green.lighter(115)); };
    g["stop"] = [red](QPainter& p) {
      p.setPen(strokePen(red.darker(130), 2));
      p.setBrush(red);
      p.drawRoundedRect(QRectF(10, 10, 28, 28), 4, 4);
    };
    g["debug"] = [](QPainter& p) { bug(p, QColor(0x4C, 0xAF, 0x50)); };
    g["step-over"] = [](QPainter& p) { stepArrow(p, false); };
    g["step-into"] = [](QPainter& p) { stepArrow(p, true); };
    g["continue"] = [green](QPainter& p) {
      p.setPen(Qt::NoPen);
      p.setBrush(green.lighter(115));
      p.drawRect(QRectF(8, 8, 7, 32));
      playTriangle(p, green.lighter(115), 19);
    };
    g["watch"] = [blue](QPainter& p) { eye(p, blue); };
    g["gpio"] = [green](QPainter& p) { chip(p, green.darker(110), QStringLiteral("IO")); };
    // Configuration.
    g["windows"] = [blue](QPainter& p) { windowFrame(p, blue); };
    g["esp32"] = [](QPainter& p) { chip(p, QColor(0x30, 0x30, 0x34), QStringLiteral("ESP")); };
    g["settings"] = [](QPainter& p) { gear(p, QColor(0xB8, 0xBE, 0xC6)); };
    // The pages of the ESP32 tools.
    g["display"] = [blue](QPainter& p) { monitor(p, blue); };
    g["network"] = [teal](QPainter& p) { globe(p, teal); };
    g["deploy"] = [red](QPainter& p) { rocket(p, QColor(0xE8, 0xEA, 0xED), red); };
    g["about"] = [blue](QPainter& p) { circledSymbol(p, blue, QStringLiteral("i")); };
    g["updates"] = [green](QPainter& p) { refreshArrows(p, green.lighter(120)); };
    // Small actions and states.
    g["refresh"] = [](QPainter& p) { refreshArrows(p, QColor(0x57, 0xC2, 0xFF)); };
    g["add"] = [green](QPainter& p) {
      p.setPen(Qt::NoPen);
      p.setBrush(green);
      p.drawEllipse(QRectF(4, 4, 40, 40));
      plusSign(p, QPointF(24, 24), 11, kInk);
    };
    g["delete"] = [red](QPainter& p) {
      p.setPen(Qt::NoPen);
      p.setBrush(red);
      p.drawEllipse(QRectF(4, 4, 40, 40));
      p.setPen(strokePen(kInk, 5));
      p.drawLine(QPointF(13, 24), QPointF(35, 24));
    };
    g["clear"] = [grey](QPainter& p) {
      documentShape(p, QColor(0xE8, 0xEA, 0xED), grey);
      crossMark(p, QColor(0xD9, 0x3A, 0x3A));
    };
    g["error"] = [red](QPainter& p) { circledSymbol(p, red, QStringLiteral("×")); };
    g["warning"] = warningTriangle;
    g["info"] = [blue](QPainter& p) { circledSymbol(p, blue, QStringLiteral("i")); };
    g["folder"] = folder(QColor(0xE8, 0xB3, 0x3C), false);
    g["file"] = document(grey, QString());
    g["serial"] = [teal](QPainter& p) {
      p.setPen(strokePen(teal.lighter(140), 4));
      p.drawLine(QPointF(6, 24), QPointF(14, 24));
      p.drawLine(QPointF(34, 24), QPointF(42, 24));
      p.setPen(Qt::NoPen);
      p.setBrush(teal);
      p.drawRoundedRect(QRectF(14, 12, 20, 24), 4, 4);
    };
    g["breakpoint"] = [](QPainter& p) {
      p.setPen(strokePen(QColor(0xFF, 0x00, 0x00), 2));
      p.setBrush(QColor(0xFF, 0x00, 0x00));
      p.drawEllipse(QRectF(4, 4, 40, 40));
    };
    // The node and completion pictures.
    g["suggest-text"] = document(grey, QStringLiteral("abc"));
    g["full-image"] = picture;
    g["code48"] = document(blue, QStringLiteral("{ }"));
    g["ghost"] = [pink](QPainter& p) { ghost(p, pink); };
    // Copies the explorer function. This line must follow the explorer entry, because operator[]
    // on a missing key would insert an empty std::function.
    g["hierarchy"] = g["explorer"];
    g["suggest-class"] = badge(orange, QStringLiteral("C"));
    g["suggest-constant"] = badge(teal, QStringLiteral("K"));
    g["suggest-error"] = badge(red, QStringLiteral("!"));
    g["suggest-keyword"] = badge(grey, QStringLiteral("kw"));
    g["suggest-method"] = badge(purple, QStringLiteral("M"));
    g["suggest-module"] = badge(blue, QStringLiteral("{}"));
    g["suggest-function"] = badge(purple.lighter(115), QStringLiteral("f"));
    g["suggest-property"] = badge(green, QStringLiteral("P"));
    g["suggest-var"] = badge(blue.lighter(120), QStringLiteral("V"));
    g["suggest-fmodule"] = badge(blue.darker(120), QStringLiteral("mf"));
    g["suggest-libfunction"] = badge(pink, QStringLiteral("lf"));
    g["suggest-stdfunction"] = badge(yellow.darker(110), QStringLiteral("sf"));
    g["suggest-enum"] = badge(yellow, QStringLiteral("E"));
    g["suggest-operator"] = badge(grey.darker(110), QStringLiteral("±"));
    return g;
  }();
  return table;
}

class GlyphIconEngine : public QIconEngine {
 public:
  explicit GlyphIconEngine(Glyph glyph) : glyph_(std::move(glyph)) {}

  // side is the smaller dimension, and the square is centred in the rectangle. For example, a 32 x
  // 24 rectangle gives side 24, an x offset of 4 and a scale of 0.5. Disabled icons draw at 35%
  // opacity, and the state argument changes nothing.
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    qreal side = std::min(rect.width(), rect.height());
    painter->translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
    painter->scale(side / 48.0, side / 48.0);
    if (mode == QIcon::Disabled) painter->setOpacity(0.35);
    glyph_(*painter);
    painter->restore();
  }

  // The transparent fill keeps whatever the glyph leaves unpainted see-through. The pixmap is
  // painted through the same paint path, so both routes look the same.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap result(size);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return result;
  }

  // Each clone holds its own copy of the glyph function.
  QIconEngine* clone() const override { return new GlyphIconEngine(glyph_); }

 private:
  Glyph glyph_;
};

}  // namespace

// The returned QIcon is given the new engine. An unknown name gets a grey 32 x 32 square, so
// callers always receive something drawable.
QIcon ZorvIcon(const QString& name) {
  auto found = glyphs().find(name);
  if (found != glyphs().end()) return QIcon(new GlyphIconEngine(found->second));
  return QIcon(new GlyphIconEngine([](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x70, 0x76, 0x7E));
    p.drawRect(QRectF(8, 8, 32, 32));
  }));
}

// Names come out in the map's sorted order.
QStringList IconNames() {
  QStringList names;
  for (const auto& [name, glyph] : glyphs()) names << name;
  return names;
}

// The position of each name here is the index NodeIcon takes and the order of the constructor's
// icon lists; the table holds 19 names.
const QStringList& TDataModule1::NodeIconNames() {
  static const QStringList names = {
      QStringLiteral("suggest-text"),        QStringLiteral("full-image"),         QStringLiteral("code48"),
      QStringLiteral("ghost"),               QStringLiteral("hierarchy"),          QStringLiteral("suggest-class"),
      QStringLiteral("suggest-constant"),    QStringLiteral("suggest-error"),      QStringLiteral("suggest-keyword"),
      QStringLiteral("suggest-method"),      QStringLiteral("suggest-module"),     QStringLiteral("suggest-function"),
      QStringLiteral("suggest-property"),    QStringLiteral("suggest-var"),        QStringLiteral("suggest-fmodule"),
      QStringLiteral("suggest-libfunction"), QStringLiteral("suggest-stdfunction"), QStringLiteral("suggest-enum"),
      QStringLiteral("suggest-operator")};
  return names;
}

// IconList and IconNodeList get icons for the same names in the same order, each built by its own
// ZorvIcon call.
TDataModule1::TDataModule1(QObject* parent) : QObject(parent) {
  for (const QString& name : NodeIconNames()) {
    IconList << ZorvIcon(name);
    IconNodeList << ZorvIcon(name);
  }
  ImgBreakpointsList << ZorvIcon(QStringLiteral("breakpoint"));
}

TDataModule1::~TDataModule1() = default;

// An out-of-range index passes an empty name, which matches no key, so the grey fallback square is
// returned.
QIcon NodeIcon(int index) {
  const QStringList& names = TDataModule1::NodeIconNames();
  return ZorvIcon(index >= 0 && index < names.size() ? names[index] : QString());
}
