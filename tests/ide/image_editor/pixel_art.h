// Small images written as text, one character a pixel, so a test shows the
// exact pixels it expects: '.' white, '#' black, 'r' red, 'g' green, 'b' blue,
// ' ' transparent black, '_' transparent white. Any other value reads as '?'.
#pragma once

#include <QImage>
#include <QRgb>
#include <QString>

#include <string>
#include <vector>

namespace pixel_art {

inline constexpr QRgb kWhite = 0xFFFFFFFF;
inline constexpr QRgb kBlack = 0xFF000000;
inline constexpr QRgb kRed = 0xFFFF0000;
inline constexpr QRgb kGreen = 0xFF00FF00;
inline constexpr QRgb kBlue = 0xFF0000FF;
inline constexpr QRgb kClear = 0x00000000;
inline constexpr QRgb kClearWhite = 0x00FFFFFF;

inline QRgb colourOf(char c) {
  switch (c) {
    case '#': return kBlack;
    case 'r': return kRed;
    case 'g': return kGreen;
    case 'b': return kBlue;
    case ' ': return kClear;
    case '_': return kClearWhite;
    default: return kWhite;
  }
}

inline char charOf(QRgb colour) {
  for (char c : std::string(".#rgb _")) {
    if (colourOf(c) == colour) return c;
  }
  return '?';
}

inline QImage imageOf(const std::vector<std::string>& rows) {
  QImage image(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()), QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, colourOf(rows[y][x]));
  }
  return image;
}

inline QImage blank(int width, int height, QRgb colour = kWhite) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

inline std::vector<std::string> artOf(const QImage& image) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.height(); ++y) {
    std::string row;
    for (int x = 0; x < image.width(); ++x) row += charOf(image.pixel(x, y));
    rows.push_back(row);
  }
  return rows;
}

// Every pixel of the two images equal (sizes included).
inline bool samePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
    }
  }
  return true;
}

}  // namespace pixel_art
