// The largest image any asset editor makes or loads. It is what Qt's image
// reader decodes by default (128 MiB of 32-bit pixels), and the resource
// builder reads every project image through that reader, so an image an
// editor can make can always be built.
#pragma once

#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>

#include <cstdint>

inline constexpr int kMaxImageSide = 16384;
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 25;

// Both sides at least 1, at most kMaxImageSide, and at most kMaxImagePixels.
inline bool IsImageSizeAllowed(int width, int height) {
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         int64_t{width} * height <= kMaxImagePixels;
}
inline bool IsImageSizeAllowed(QSize size) { return IsImageSizeAllowed(size.width(), size.height()); }

// A Format_ARGB32 image filled with colour; a null image when the size is
// not allowed or the memory cannot be had.
QImage MakeEditorImage(QSize size, QRgb fill);

// "W x H pixels; the editors take at most ... pixels a side and ... pixels in
// all.": why a picture of that size is refused.
QString ImageSizeText(QSize size);
