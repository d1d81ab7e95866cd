// The files a build writes for the VM to read back: 24-bit BMP pictures,
// GMAP grid maps and the sprite export (numbered BMP frames plus a JSON
// description).
//
// GMAP, little-endian: "GMAP", version 1 (u8), width (u16), height (u16),
// tile width (u8), tile height (u8), a reserved 0, then width x height cell
// bytes row by row from the top. Tiles files hold tile indices (255 = empty),
// cells files cell values.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

#include "ide/shell/core/json_text.h"

// A plain 24-bit BMP (rows bottom-up, padded to four bytes) of the picture's
// colours; alpha is dropped.
QByteArray EncodeBmp24(const QImage& image);
// Writes it into the project through a temporary file, never through a link
// (WriteProjectFileStaged: a link as the file is replaced, one as a folder
// between the project and the file refused, naming it); false with a message
// on failure.
bool WriteBmp24File(const QString& projectFolder, const QString& path, const QImage& image, QString* error = nullptr);

QByteArray EncodeGmap(uint16_t width, uint16_t height, uint8_t tileWidth, uint8_t tileHeight,
                      const std::vector<uint8_t>& cells);

// "hero_007.bmp"; more digits past 999 frames.
QString SpriteFrameFileName(const QString& baseName, int frame);

// The sprite description, members in the order the VM expects.
struct SpriteExportDescription {
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  int32_t totalFrames = 0;
  int32_t fps = 15;
  bool transparent = false;
  int64_t backgroundColor = 0;  // written only when transparent
};
OrderedJson SpriteDescriptionJson(const SpriteExportDescription& description);
