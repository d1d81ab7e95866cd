/*
 * Implements the tile map editor's geometry and tools on the shared state. RecomputeTilesetGrid
 * must run after the tileset or the tile size changes, because TileRect, PaletteTileAt and the
 * paintable checks all rely on TilesetColumns and TilesetRows. The map view turns points into
 * cells through the rounded CellSize. The tools write through CellIndex, so points off the map
 * change nothing.
 */
#include "ide/editors/core/tilemap_editor_state.h"

#include <algorithm>
#include <cmath>

void TilemapEditorState::RecomputeTilesetGrid() {
  if (Tileset.isNull() || Map.TileWidth < 1 || Map.TileHeight < 1) {
    TilesetColumns = 0;
    TilesetRows = 0;
    return;
  }
  // Integer division drops partial tiles at the right and bottom edges.
  TilesetColumns = Tileset.width() / Map.TileWidth;
  TilesetRows = Tileset.height() / Map.TileHeight;
}

QRect TilemapEditorState::TileRect(int tile) const {
  if (!NamesTile(tile)) return QRect();
  return QRect((tile % TilesetColumns) * Map.TileWidth, (tile / TilesetColumns) * Map.TileHeight, Map.TileWidth,
               Map.TileHeight);
}

QSize TilemapEditorState::CellSize() const {
  // Each side is rounded: 16-pixel tiles at zoom 0.3 give 4.8, drawn as 5 pixels.
  return QSize(static_cast<int>(std::lround(Map.TileWidth * MapZoom)),
               static_cast<int>(std::lround(Map.TileHeight * MapZoom)));
}

QSize TilemapEditorState::MapViewSize() const {
  const QSize cell = CellSize();
  return QSize(Map.MapWidth * cell.width() + 1, Map.MapHeight * cell.height() + 1);
}

std::optional<QPoint> TilemapEditorState::MapCellAt(QPoint point) const {
  const QSize cell = CellSize();
  // Negative points are refused before dividing, because integer division rounds toward zero and
  // -1 / 16 would otherwise give cell 0.
  if (cell.width() <= 0 || cell.height() <= 0 || point.x() < 0 || point.y() < 0) return std::nullopt;
  const int x = point.x() / cell.width();
  const int y = point.y() / cell.height();
  if (Map.CellIndex(x, y) < 0) return std::nullopt;
  return QPoint(x, y);
}

QSize TilemapEditorState::PaletteViewSize() const {
  if (Tileset.isNull() || TilesetColumns < 1) return QSize();
  return QSize(static_cast<int>(std::lround(Tileset.width() * PaletteZoom)) + 1,
               static_cast<int>(std::lround(Tileset.height() * PaletteZoom)) + 1);
}

int TilemapEditorState::PaletteTileAt(QPoint point) const {
  if (TilesetColumns < 1 || point.x() < 0 || point.y() < 0) return -1;
  // This uses the unrounded scaled tile size, unlike the map view's rounded cell; at zoom 2 with
  // 16-pixel tiles, x = 40 falls in column 1.
  const int column = static_cast<int>(point.x() / (Map.TileWidth * PaletteZoom));
  const int row = static_cast<int>(point.y() / (Map.TileHeight * PaletteZoom));
  if (column >= TilesetColumns || row >= TilesetRows) return -1;
  return column + row * TilesetColumns;
}

bool TilemapEditorState::Brush(int x, int y) {
  const int index = Map.CellIndex(x, y);
  if (index < 0) return false;
  if (ActiveLayer == kLayerCellValues) {
    // Cell values are written even when unchanged, so the brush reports a write there as well.
    Map.CellValues[static_cast<size_t>(index)] = SelectedCellValue;
    return true;
  }
  // On the tile layer, a selection the export cannot hold, or having no tileset at all, writes
  // nothing.
  if (!IsPaintableTile(SelectedTile)) return false;
  Map.Tiles[static_cast<size_t>(index)] = static_cast<int16_t>(SelectedTile);
  return true;
}

bool TilemapEditorState::Eraser(int x, int y) {
  const int index = Map.CellIndex(x, y);
  if (index < 0) return false;
  if (ActiveLayer == kLayerCellValues) {
    Map.CellValues[static_cast<size_t>(index)] = 0;
  } else {
    Map.Tiles[static_cast<size_t>(index)] = -1;
  }
  return true;
}

bool TilemapEditorState::Bucket(int x, int y) {
  if (ActiveLayer == kLayerCellValues) {
    // BucketFill returns false when the start cell already holds the selected value.
    return BucketFill<uint8_t>(Map.CellValues, Map.MapWidth, Map.MapHeight, x, y, SelectedCellValue);
  }
  if (!IsPaintableTile(SelectedTile)) return false;
  return BucketFill<int16_t>(Map.Tiles, Map.MapWidth, Map.MapHeight, x, y, static_cast<int16_t>(SelectedTile));
}

bool TilemapEditorState::ApplyTool(int tool, int x, int y) {
  switch (tool) {
    case kToolEraser:
      return Eraser(x, y);
    case kToolBucket:
      return Bucket(x, y);
    // Any unknown tool acts as the brush.
    default:
      return Brush(x, y);
  }
}

double TilemapEditorState::ClampZoom(double zoom, double current) {
  // Infinite zooms clamp to the nearer bound; only NaN keeps the current zoom.
  if (std::isnan(zoom)) return current;
  return std::clamp(zoom, kMinTilemapZoom, kMaxTilemapZoom);
}
