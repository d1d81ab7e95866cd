/*
 * Draws a category picture as a pixmap: a rounded tile in the entry's colour, with its label
 * centred in bold white.
 */
#include "ide/esp32/driver_views/driver_icons.h"

#include <QPainter>
#include <QPixmap>

#include <array>

namespace {

struct Tile {
  const char* Label;
  QRgb Colour;
};
// There are twelve entries, indexed by image index. Some indexes share the same label and colour.
constexpr std::array<Tile, 12> kTiles{{
    {"ALL", 0x5A6B8C},
    {"PMU", 0x3F9E5A},
    {"RTC", 0x3C7DC4},
    {"SEN", 0xD08A2E},
    {"DSP", 0x8A5CC4},
    {"RF", 0xC44B4B},
    {"MSC", 0x6B6B6B},
    {"?", 0x4F4F4F},
    {"AUD", 0x2E9E9E},
    {"?", 0x4F4F4F},
    {"?", 0x4F4F4F},
    {"AUD", 0x2E9E9E},
}};

}  // namespace

QIcon DriverCategoryIcon(int imageIndex, int size) {
  // Any index outside 0 to 11 falls back to entry 7.
  const Tile& tile = kTiles[static_cast<size_t>(imageIndex >= 0 && imageIndex < 12 ? imageIndex : 7)];
  QPixmap picture(size, size);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(tile.Colour));
  // The margin and corner radius scale with size. A 24-pixel icon gets a margin of 2 and a radius
  // of 4.
  const qreal margin = size / 12.0;
  painter.drawRoundedRect(QRectF(margin, margin, size - 2 * margin, size - 2 * margin), size / 6.0, size / 6.0);
  QFont font = painter.font();
  font.setBold(true);
  // Text is 3/10 of the size, but never below 6 pixels. For example, 24 gives 7 and 48 gives 14.
  font.setPixelSize(std::max(6, size * 3 / 10));
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QLatin1String(tile.Label));
  return QIcon(picture);
}
