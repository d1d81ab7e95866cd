// The tile map file (.map): one JSON object, indented by two spaces with one
// array element per line. The resource builder reads the same members to
// export the map's grid files, so keys and encodings are shared with it:
// tiles are written as their 16-bit pattern read as unsigned (65535 = empty)
// and read modulo 65536; cell values and definition ids are read modulo 256.
#pragma once

#include <QByteArray>
#include <QString>

#include "ide/editors/core/tilemap.h"

// A 256 x 256 map of both layers with long definitions stays far below this.
inline constexpr qint64 kMaxMapFileBytes = qint64(64) << 20;

// The file's text for the map (written by the tile map editor's document,
// map_documents.h).
QByteArray MapFileText(const TTilemap& map);

// Reads text as a map into a fresh map, which replaces map only on success.
// Maps outside 1..256 cells a side and tile sizes outside 8..128 are refused.
bool ReadMapText(const QByteArray& text, TTilemap& map, QString* error);

// Tiles above what the grid export can hold (index > 254): their count and the
// largest index, 0 and -1 when there are none.
struct UnexportableTiles {
  int count = 0;
  int highest = -1;
};
UnexportableTiles FindUnexportableTiles(const TTilemap& map);
