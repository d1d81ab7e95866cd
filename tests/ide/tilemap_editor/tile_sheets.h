// Tile sheets for the extraction tests: 16 x 16 tiles drawn on magenta, each
// touching the four edges of its cell, every tile's pixels distinct. A
// figure touches each edge in one pixel only, placed so that figures side by
// side do not touch each other.
#pragma once

#include <QImage>
#include <QPoint>

#include <vector>

inline constexpr QRgb kMagenta = 0xFFFF00FF;

enum TileShape { kFull, kNoLeftColumn, kFigure };

inline void PaintTile(QImage& sheet, int left, int top, TileShape shape = kFull) {
  static int serial = 0;
  ++serial;
  auto inFigure = [](int x, int y) {
    return (y == 2 && x <= 5) || (x == 5 && y <= 12) || (y == 12 && x >= 5) || (x == 10 && y >= 12);
  };
  for (int y = 0; y < 16; ++y) {
    for (int x = shape == kNoLeftColumn ? 1 : 0; x < 16; ++x) {
      if (shape == kFigure && !inFigure(x, y)) continue;
      sheet.setPixel(left + x, top + y, qRgba((serial * 37) & 0xFF, x * 16, y * 16, 255));
    }
  }
}

inline QImage TileSheet(int width, int height, const std::vector<QPoint>& places, TileShape shape = kFull) {
  QImage sheet(width, height, QImage::Format_ARGB32);
  sheet.fill(kMagenta);
  for (const QPoint& place : places) PaintTile(sheet, place.x(), place.y(), shape);
  return sheet;
}
