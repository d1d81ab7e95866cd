// What the tile map editor's views show and its tools change, without
// widgets: the map with its history, the tileset cut into tiles, the tool and
// layer, the zooms and the view options. The window binds its controls to it;
// the map and palette views paint it.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

#include "ide/editors/core/tilemap.h"

enum TilemapTool : int32_t { kToolBrush = 0, kToolEraser = 1, kToolBucket = 2 };
enum TilemapLayer : int32_t { kLayerTiles = 0, kLayerCellValues = 1 };

inline constexpr double kMinTilemapZoom = 0.25;
inline constexpr double kMaxTilemapZoom = 4.0;

struct TilemapEditorState {
  TTilemap Map;
  TilemapHistory History;
  QImage Tileset;  // Format_ARGB32; null without a tileset
  int32_t TilesetColumns = 0;
  int32_t TilesetRows = 0;
  int32_t ActiveLayer = kLayerTiles;
  int32_t SelectedTile = 0;
  int32_t CurrentTool = kToolBrush;
  double MapZoom = 1.0;
  double PaletteZoom = 1.0;
  bool ShowGrid = true;
  bool ShowTileNumbers = false;
  bool ShowCellValues = true;
  bool ShowPaletteGrid = true;
  TColor TilesetBackgroundColor = 0;
  uint8_t SelectedCellValue = 1;

  // Columns and rows from the tileset and the tile size (0 without either).
  void RecomputeTilesetGrid();
  int TileCount() const { return TilesetColumns * TilesetRows; }
  // A tile of the tileset that the grid export can hold (index 0..254).
  bool IsPaintableTile(int tile) const { return tile >= 0 && tile < TileCount() && tile <= kMaxExportableTile; }
  // A tile index that names a tile of the tileset (drawn on the map).
  bool NamesTile(int tile) const { return tile >= 0 && TilesetColumns > 0 && tile / TilesetColumns < TilesetRows; }
  // The tileset rectangle of a tile that NamesTile.
  QRect TileRect(int tile) const;

  // The map's cell on screen (TileWidth x MapZoom by TileHeight x MapZoom, rounded).
  QSize CellSize() const;
  // MapWidth x cw + 1 by MapHeight x ch + 1.
  QSize MapViewSize() const;
  // The cell under a point of the map view.
  std::optional<QPoint> MapCellAt(QPoint point) const;
  // The tileset scaled by PaletteZoom plus one pixel, or an empty size
  // without a tileset column.
  QSize PaletteViewSize() const;
  // The tile under a point of the palette view, or -1.
  int PaletteTileAt(QPoint point) const;

  // The tools at a cell of the active layer. Each returns whether it wrote a
  // cell (also the same value); the brush writes no tile the palette does not
  // offer for painting.
  bool Brush(int x, int y);
  bool Eraser(int x, int y);
  bool Bucket(int x, int y);
  bool ApplyTool(int tool, int x, int y);

  // The zoom clamped to 0.25..4 (NaN: unchanged).
  static double ClampZoom(double zoom, double current);
};
