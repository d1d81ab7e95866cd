// Colours written as 0xRRGGBB in the IDE's tables.
#pragma once

#include <QColor>

#include <cstdint>

// The opaque colour of 0xRRGGBB (a top byte is ignored).
inline QColor RgbColour(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
