/*
 * Finds tile-sized shapes in a tileset, packs them into a new tileset, draws a map from its
 * tileset and names the output file. FindTiles flood-fills each 8-connected component of
 * non-background pixels once and keeps those whose bounding box matches the tile size. PackTiles
 * lays those rectangles out in a grid and copies each one with CopyTile, which RenderMapImage also
 * uses to stamp one tileset tile per map cell. CopyTile reads and writes 32-bit pixels directly,
 * so both callers first bring the tileset to ARGB32.
 */
#include "ide/editors/core/tile_extraction.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "ide/editors/core/image_size.h"
#include "ide/shell/core/ide_utils.h"

TTileRectArray FindTiles(const QImage& source, int tileWidth, int tileHeight, QRgb background) {
  TTileRectArray tiles;
  // A null image or a zero or negative tile size gives an empty list.
  if (source.isNull() || tileWidth < 1 || tileHeight < 1) return tiles;
  // The pixel reads below treat every pixel as a 32-bit QRgb, so any other format is converted
  // first; RGB32 is kept as it is, since only red, green and blue are compared.
  const QImage image = source.format() == QImage::Format_ARGB32 || source.format() == QImage::Format_RGB32
                           ? source
                           : source.convertToFormat(QImage::Format_ARGB32);
  const int width = image.width();
  const int height = image.height();
  // Work list entries pack a pixel as y << 16 | x: a tileset is within the
  // editors' image limit, so both fit in 16 bits.
  if (width > 65536 || height > 65536) return tiles;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Alpha is masked off both the key and each pixel, so a transparent pixel with the background's
  // colour still counts as background.
  const QRgb key = background & 0x00FFFFFFu;
  const uchar* bits = image.constBits();
  const qsizetype stride = image.bytesPerLine();
  auto isBackground = [&](int x, int y) {
    return (reinterpret_cast<const QRgb*>(bits + y * stride)[x] & 0x00FFFFFFu) == key;
  };

  // One visited bit per pixel.
  std::vector<uint64_t> visited((count + 63) / 64, 0);
  // Marks a pixel visited and returns whether it already was, so the test and the marking happen
  // in one step.
  auto visit = [&](size_t index) {
    uint64_t& word = visited[index >> 6];
    const uint64_t bit = uint64_t{1} << (index & 63);
    const bool seen = (word & bit) != 0;
    word |= bit;
    return seen;
  };
  // Every pixel enters the work list at most once per run, so W x H entries
  // suffice; each component starts again at its beginning, so only the
  // largest component's share is ever touched (left uninitialised).
  std::unique_ptr<uint32_t[]> work(new uint32_t[count]);
  static constexpr int kDx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
  static constexpr int kDy[8] = {0, 0, 1, -1, 1, -1, 1, -1};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Each pixel is marked before its colour is tested, so background pixels are marked too and
      // are never tested again by the outer scan.
      if (visit(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x))) continue;
      if (isBackground(x, y)) continue;
      // head and tail restart at 0 for each component, so the same buffer serves as a fresh queue
      // every time.
      size_t head = 0;
      size_t tail = 0;
      work[tail++] = static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x);
      int left = x, right = x, top = y, bottom = y;
      while (head < tail) {
        const uint32_t point = work[head++];
        const int px = static_cast<int>(point & 0xFFFFu);
        const int py = static_cast<int>(point >> 16);
        left = std::min(left, px);
        right = std::max(right, px);
        top = std::min(top, py);
        bottom = std::max(bottom, py);
        for (int d = 0; d < 8; ++d) {
          const int nx = px + kDx[d];
          const int ny = py + kDy[d];
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          // Neighbours are marked when first seen, background ones included, so no pixel is queued
          // twice and tail stays below W x H.
          if (visit(static_cast<size_t>(ny) * static_cast<size_t>(width) + static_cast<size_t>(nx))) continue;
          if (!isBackground(nx, ny)) work[tail++] = static_cast<uint32_t>(ny) << 16 | static_cast<uint32_t>(nx);
        }
      }
      // Only an exact size match is kept: with 16 x 16 tiles a component of 16 x 15 or 17 x 16
      // pixels is dropped, and so is a tile drawn as pieces that do not touch, since each piece
      // has a smaller box.
      if (right - left + 1 == tileWidth && bottom - top + 1 == tileHeight) {
        tiles.emplace_back(left, top, tileWidth, tileHeight);
      }
    }
  }
  // Components are found in the order of their first scanned pixel, which need not be the top-left
  // of their box, so the boxes are sorted by top and then by left.
  std::stable_sort(tiles.begin(), tiles.end(), [](const QRect& a, const QRect& b) {
    return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
  });
  return tiles;
}

void CopyTile(const QImage& image, const QRect& source, QImage& target, int x, int y) {
  // The source is clipped to the image and the shift of its corner is carried to the destination,
  // then the destination is clipped to target and that shift is carried back. For example, source
  // (-2, 0, 16, 16) at x = 10 copies from source column 0 to target column 12. Both images must
  // hold 32-bit pixels, because rows are copied with memcpy.
  const QRect clipped = source.intersected(image.rect());
  if (clipped.isEmpty()) return;
  const int dx = x + (clipped.left() - source.left());
  const int dy = y + (clipped.top() - source.top());
  const QRect place = QRect(dx, dy, clipped.width(), clipped.height()).intersected(target.rect());
  if (place.isEmpty()) return;
  const int sx = clipped.left() + (place.left() - dx);
  const int sy = clipped.top() + (place.top() - dy);
  for (int row = 0; row < place.height(); ++row) {
    const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(sy + row)) + sx;
    auto* to = reinterpret_cast<QRgb*>(target.scanLine(place.top() + row)) + place.left();
    std::memcpy(to, from, static_cast<size_t>(place.width()) * sizeof(QRgb));
  }
}

namespace {

QImage argb(const QImage& image) {
  return image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

QImage PackTiles(const QImage& tileset, const TTileRectArray& tiles, int tileWidth, int tileHeight, QRgb background) {
  // An empty tile list or a tile size below 1 gives a null image.
  if (tiles.empty() || tileWidth < 1 || tileHeight < 1) return QImage();
  const int count = static_cast<int>(tiles.size());
  // Example: 40 tiles give 16 columns and (40 + 15) / 16 = 3 rows; 5 tiles give a single row of 5.
  const int columns = std::min(count, 16);
  const int rows = (count + columns - 1) / columns;
  // The sizes are computed in 64 bits, so a large tile count cannot overflow before the limit
  // check.
  const int64_t width = int64_t{columns} * tileWidth;
  const int64_t height = int64_t{rows} * tileHeight;
  if (width > kMaxImageSide || height > kMaxImageSide) return QImage();
  // Alpha is forced to opaque, so cells without a tile show the solid background colour.
  QImage packed = MakeEditorImage(QSize(static_cast<int>(width), static_cast<int>(height)), background | 0xFF000000u);
  if (packed.isNull()) return packed;
  const QImage source = argb(tileset);
  for (int i = 0; i < count; ++i) {
    // Tile i goes to column i % columns and row i / columns, in list order.
    CopyTile(source, tiles[static_cast<size_t>(i)], packed, (i % columns) * tileWidth, (i / columns) * tileHeight);
  }
  return packed;
}

QSize MapImageSize(const TTilemap& map) {
  // The products are taken in 64 bits and capped at INT32_MAX, so an oversized map gives a size
  // that is still too large rather than one that wraps negative.
  const int64_t width = int64_t{map.MapWidth} * map.TileWidth;
  const int64_t height = int64_t{map.MapHeight} * map.TileHeight;
  return QSize(static_cast<int>(std::min<int64_t>(width, INT32_MAX)), static_cast<int>(std::min<int64_t>(height, INT32_MAX)));
}

QImage RenderMapImage(const TTilemap& map, const QImage& tileset) {
  QImage image = MakeEditorImage(MapImageSize(map), 0x00000000u);
  // Without a tileset, or with a tile size below 1, the transparent image is returned as it is.
  if (image.isNull() || tileset.isNull() || map.TileWidth < 1 || map.TileHeight < 1) return image;
  const QImage source = argb(tileset);
  // Partial tiles at the tileset's right and bottom edges are not counted: a tileset 100 pixels
  // wide with 16-pixel tiles has 6 columns.
  const int columns = source.width() / map.TileWidth;
  const int rows = source.height() / map.TileHeight;
  if (columns < 1) return image;
  for (int y = 0; y < map.MapHeight; ++y) {
    for (int x = 0; x < map.MapWidth; ++x) {
      const int tile = map.Tiles[static_cast<size_t>(x + y * map.MapWidth)];
      // Negative indices (-1 is an empty cell) and indices past the last full row are skipped, so
      // those cells stay transparent.
      if (tile < 0 || tile / columns >= rows) continue;
      const QRect rect((tile % columns) * map.TileWidth, (tile / columns) * map.TileHeight, map.TileWidth, map.TileHeight);
      CopyTile(source, rect, image, x * map.TileWidth, y * map.TileHeight);
    }
  }
  return image;
}

QString ExtractedFileName(const QString& folder, const QString& base, int tileWidth, int tileHeight) {
  const QDir dir(folder);
  QString name = QStringLiteral("%1_extracted_%2x%3.png").arg(base).arg(tileWidth).arg(tileHeight);
  // A name is taken by anything there, a link that names nothing too.
  for (int number = 1; PathTaken(dir.filePath(name)); ++number) {
    // The number is padded to at least three digits, so the first alternative ends in _001; past
    // 999 it simply grows longer.
    name = QStringLiteral("%1_extracted_%2x%3_%4.png").arg(base).arg(tileWidth).arg(tileHeight).arg(number, 3, 10, QLatin1Char('0'));
  }
  return dir.filePath(name);
}
