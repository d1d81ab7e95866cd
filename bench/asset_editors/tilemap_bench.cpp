// The tile map editor's costs, each beside a reference measured in the same
// run, with the goal it is held to:
//  - extraction of a 4,096 x 4,096 sheet holding 58,081 tiles of 16 x 16 (241
//    a row, one background pixel apart): finding them and packing them, goal
//    1 s together, against one pass that reads every pixel. The packed image
//    (256 x 58,096) is past the editors' image size limit, which the window
//    refuses; the packing is timed with the same copy routine all the same;
//  - a full repaint of a 1,400 x 900 view of a 256 x 256 map of 128-pixel
//    tiles at zoom 4 with cell values, numbers and grid, goal 16 ms, against
//    one QPainter::drawImage of a 1,400 x 900 image. A view of 16-pixel tiles
//    at zoom 1 (about 5,000 cells, each with its number) is shown for
//    information.
// Figures are medians. Run offscreen: QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QPainter>

#include <random>

#include "bench_timing.h"
#include "ide/editors/core/tile_extraction.h"
#include "ide/editors/views/tilemap_views.h"

namespace {

constexpr int kSheet = 4096;
constexpr int kPerRow = 241;
constexpr QSize kView(1400, 900);

QImage tileSheet() {
  QImage sheet(kSheet, kSheet, QImage::Format_ARGB32);
  sheet.fill(0xFFFF00FF);
  for (int row = 0; row < kPerRow; ++row) {
    for (int column = 0; column < kPerRow; ++column) {
      const QRgb colour = qRgb(column, row, (column * 7 + row) & 0x7F);
      for (int y = 0; y < 16; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(sheet.scanLine(row * 17 + y)) + column * 17;
        std::fill(line, line + 16, colour);
      }
    }
  }
  return sheet;
}

// The map view's paint of the part at the centre of the map.
double repaint(TilemapEditorState& state, QImage& target) {
  TilemapMapView view(state);
  view.resize(state.MapViewSize());
  const QRect part(QPoint(view.width() / 2, view.height() / 2), kView);
  return bench::MedianMs(15, [&] { view.render(&target, QPoint(), QRegion(part)); });
}

TilemapEditorState bigMap(int tileSide, double zoom) {
  TilemapEditorState state;
  QImage tileset(8 * tileSide, 8 * tileSide, QImage::Format_ARGB32);
  for (int y = 0; y < tileset.height(); ++y)
    for (int x = 0; x < tileset.width(); ++x) tileset.setPixel(x, y, qRgba(x, y, x ^ y, 128 + (x & 127)));
  state.Map.TileWidth = tileSide;
  state.Map.TileHeight = tileSide;
  state.Map.ResizeMap(256, 256);
  state.Map.MapMode = kModeTilesCellValues;
  std::mt19937 random(5);
  for (auto& tile : state.Map.Tiles) tile = static_cast<int16_t>(random() % 64);
  for (auto& value : state.Map.CellValues) value = static_cast<uint8_t>(random() % 3);
  state.Tileset = tileset;
  state.RecomputeTilesetGrid();
  state.MapZoom = zoom;
  state.ShowTileNumbers = true;
  return state;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  int failures = 0;

  std::printf("Tile extraction, %d x %d sheet of %d tiles\n", kSheet, kSheet, kPerRow * kPerRow);
  const QImage sheet = tileSheet();
  uint64_t sum = 0;
  const double readPass = bench::MedianMs(5, [&] {
    for (int y = 0; y < kSheet; ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(sheet.constScanLine(y));
      for (int x = 0; x < kSheet; ++x) sum += row[x] & 0xFFFFFF;
    }
  });
  TTileRectArray tiles;
  const double finding = bench::MedianMs(5, [&] { tiles = FindTiles(sheet, 16, 16, 0xFFFF00FF); });
  if (tiles.size() != static_cast<size_t>(kPerRow * kPerRow)) {
    std::printf("found %zu tiles, not %d\n", tiles.size(), kPerRow * kPerRow);
    ++failures;
  }
  const int rows = (static_cast<int>(tiles.size()) + 15) / 16;
  const double packing = bench::MedianMs(5, [&] {
    QImage packed(16 * 16, rows * 16, QImage::Format_ARGB32);
    packed.fill(0xFFFF00FF);
    for (size_t i = 0; i < tiles.size(); ++i) {
      CopyTile(sheet, tiles[i], packed, static_cast<int>(i % 16) * 16, static_cast<int>(i / 16) * 16);
    }
    sum += packed.pixel(0, 0);
  });
  bench::Report("finding the tiles", finding, "one read pass", readPass, 0);
  bench::Report("packing them (256 x 58,096)", packing, "one read pass", readPass, 0);
  failures += bench::Report("extraction: finding and packing", finding + packing, "one read pass", readPass, 1000) ? 0 : 1;

  std::printf("Map view repaint, %d x %d view\n", kView.width(), kView.height());
  QImage target(kView, QImage::Format_ARGB32_Premultiplied);
  const QImage picture = sheet.copy(0, 0, kView.width(), kView.height()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const double drawOnce = bench::MedianMs(15, [&] {
    QPainter painter(&target);
    painter.drawImage(0, 0, picture);
  });
  TilemapEditorState large = bigMap(128, 4.0);
  failures += bench::Report("256 x 256 map, 128-pixel tiles, zoom 4", repaint(large, target), "one drawImage", drawOnce, 16) ? 0 : 1;
  TilemapEditorState small = bigMap(16, 1.0);
  bench::Report("256 x 256 map, 16-pixel tiles, zoom 1", repaint(small, target), "one drawImage", drawOnce, 0);
  std::printf("%s (%llu)\n", failures == 0 ? "all goals met" : "some goals missed", static_cast<unsigned long long>(sum & 1));
  return 0;
}
