// Tile extraction and the map's own image. The finder scans a tileset drawn
// irregularly on a plain background for components of exactly one tile's
// size; the packer lays the found tiles out 16 to a row; the map render
// draws one tile per cell. Pixels are copied unchanged, alpha included.
#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>

#include <vector>

#include "ide/editors/core/tilemap.h"

using TTileRectArray = std::vector<QRect>;

// 8-connected components of non-background pixels (red, green and blue equal
// to background's; alpha ignored) whose bounding box is exactly
// tileWidth x tileHeight, sorted by top, then left.
TTileRectArray FindTiles(const QImage& tileset, int tileWidth, int tileHeight, QRgb background);

// The new tileset: min(16, count) columns, filled with the opaque background
// where no tile lies. A null image when it would exceed the editors' image
// size limit (or there are no tiles).
QImage PackTiles(const QImage& tileset, const TTileRectArray& tiles, int tileWidth, int tileHeight, QRgb background);

// The size of the map's image (MapWidth x TileWidth by MapHeight x TileHeight).
QSize MapImageSize(const TTilemap& map);
// The map drawn one tile per cell on transparent pixels; indices that name no
// tile of the tileset leave their cell transparent. A null image when the
// size exceeds the editors' limit.
QImage RenderMapImage(const TTilemap& map, const QImage& tileset);

// Copies the tile rectangle source of image to (x, y) of target, unchanged.
void CopyTile(const QImage& image, const QRect& source, QImage& target, int x, int y);

// "<base>_extracted_<w>x<h>.png" in folder, or the first free
// "<base>_extracted_<w>x<h>_NNN.png" (NNN from 001) when that name is taken
// (by anything, a link that names nothing too).
QString ExtractedFileName(const QString& folder, const QString& base, int tileWidth, int tileHeight);
