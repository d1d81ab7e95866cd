// Finding tiles on a sheet, packing them, the map's own image and the names
// of extracted files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ide/editors/core/tile_extraction.h"
#include "ide/tilemap_editor/tile_sheets.h"

namespace tile_extraction_test {

TEST(TileExtraction, FindsEdgeTouchingTilesOnAPlainBackground) {
  const QImage sheet = TileSheet(64, 16, {{0, 0}, {16, 0}, {32, 0}, {48, 0}}, kFigure);
  const TTileRectArray tiles = FindTiles(sheet, 16, 16, kMagenta);
  ASSERT_EQ(tiles.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tiles[i], QRect(i * 16, 0, 16, 16)) << i;
  // Solid tiles side by side touch: one component four tiles wide.
  EXPECT_TRUE(FindTiles(TileSheet(64, 16, {{0, 0}, {16, 0}, {32, 0}, {48, 0}}), 16, 16, kMagenta).empty());
}

TEST(TileExtraction, SortsByTopThenLeftAndSkipsWhatIsNoTile) {
  // Scattered tiles; two touching ones; one with a one-pixel margin on its
  // left; a speck. Alpha does not make a pixel background.
  QImage sheet = TileSheet(128, 80, {{70, 3}, {5, 3}, {40, 40}, {100, 60}, {2, 60}, {18, 60}});
  PaintTile(sheet, 60, 30, kNoLeftColumn);
  sheet.setPixel(120, 2, 0x00FF00FF);  // a transparent pixel of another colour
  sheet.setPixel(126, 20, 0xFF000000);
  const TTileRectArray tiles = FindTiles(sheet, 16, 16, kMagenta);
  ASSERT_EQ(tiles.size(), 4u);
  EXPECT_EQ(tiles[0], QRect(5, 3, 16, 16));
  EXPECT_EQ(tiles[1], QRect(70, 3, 16, 16));
  EXPECT_EQ(tiles[2], QRect(40, 40, 16, 16));
  EXPECT_EQ(tiles[3], QRect(100, 60, 16, 16));
}

TEST(TileExtraction, BlackBackgroundOnASheetWithoutBlackFindsNothing) {
  const QImage sheet = TileSheet(64, 48, {{0, 0}, {32, 16}});
  EXPECT_TRUE(FindTiles(sheet, 16, 16, 0xFF000000).empty());
  EXPECT_TRUE(FindTiles(QImage(), 16, 16, kMagenta).empty());
}

TEST(TileExtraction, PacksSixteenToARowOverTheBackground) {
  std::vector<QPoint> places;
  for (int i = 0; i < 20; ++i) places.emplace_back((i % 10) * 20, (i / 10) * 20);
  const QImage sheet = TileSheet(200, 40, places);
  const TTileRectArray tiles = FindTiles(sheet, 16, 16, kMagenta);
  ASSERT_EQ(tiles.size(), 20u);
  const QImage packed = PackTiles(sheet, tiles, 16, 16, kMagenta & 0x00FFFFFF);
  ASSERT_EQ(packed.size(), QSize(256, 32));
  for (int i = 0; i < 32; ++i) {
    const QPoint at((i % 16) * 16, (i / 16) * 16);
    if (i < 20) {
      EXPECT_EQ(packed.copy(QRect(at, QSize(16, 16))), sheet.copy(tiles[i]).convertToFormat(QImage::Format_ARGB32)) << i;
    } else {
      EXPECT_EQ(packed.pixel(at + QPoint(7, 7)), kMagenta) << i;  // opaque background
    }
  }
  const QImage four = PackTiles(sheet, TTileRectArray(tiles.begin(), tiles.begin() + 4), 16, 16, kMagenta);
  EXPECT_EQ(four.size(), QSize(64, 16));
  EXPECT_TRUE(PackTiles(sheet, {}, 16, 16, kMagenta).isNull());
}

TEST(TileExtraction, CopiesPixelsWithTheirAlphaUnblended) {
  QImage sheet = TileSheet(16, 16, {{0, 0}});
  sheet.setPixel(5, 5, 0x40123456);
  const QImage packed = PackTiles(sheet, FindTiles(sheet, 16, 16, kMagenta), 16, 16, kMagenta);
  EXPECT_EQ(packed.pixel(5, 5), 0x40123456u);
}

TEST(TileExtraction, RendersTheMapOneTilePerCell) {
  // A tileset of 3 columns and 1 row; the leftover 8 pixels are no tile.
  QImage tileset(56, 16, QImage::Format_ARGB32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 56; ++x) tileset.setPixel(x, y, qRgba(x / 16 * 80, y, 7, x < 16 ? 128 : 255));
  TTilemap map;
  EXPECT_EQ(MapImageSize(map), QSize(320, 240));
  map.ResizeMap(4, 1);
  map.Tiles = {2, -1, 3, 0};
  const QImage image = RenderMapImage(map, tileset);
  ASSERT_EQ(image.size(), QSize(64, 16));
  EXPECT_EQ(image.copy(0, 0, 16, 16), tileset.copy(32, 0, 16, 16));
  EXPECT_EQ(qAlpha(image.pixel(20, 3)), 0);   // empty
  EXPECT_EQ(qAlpha(image.pixel(36, 3)), 0);   // tile 3 names no tile
  EXPECT_EQ(image.pixel(50, 3), tileset.pixel(2, 3));  // half-transparent, unchanged
  // Within the editor's ranges a map image can be 32,768 pixels a side.
  map.ResizeMap(256, 256);
  map.TileWidth = 128;
  map.TileHeight = 128;
  EXPECT_EQ(MapImageSize(map), QSize(32768, 32768));
  EXPECT_TRUE(RenderMapImage(map, tileset).isNull());
}

TEST(TileExtraction, NamesExtractedFilesWithTheFirstFreeNumber) {
  QTemporaryDir dir;
  const QString first = ExtractedFileName(dir.path(), "Forest", 16, 8);
  EXPECT_EQ(first, QDir(dir.path()).filePath("Forest_extracted_16x8.png"));
  QFile(first).open(QIODevice::WriteOnly);
  EXPECT_EQ(ExtractedFileName(dir.path(), "Forest", 16, 8), QDir(dir.path()).filePath("Forest_extracted_16x8_001.png"));
  QFile(QDir(dir.path()).filePath("Forest_extracted_16x8_001.png")).open(QIODevice::WriteOnly);
  EXPECT_EQ(ExtractedFileName(dir.path(), "Forest", 16, 8), QDir(dir.path()).filePath("Forest_extracted_16x8_002.png"));
}

}  // namespace tile_extraction_test
