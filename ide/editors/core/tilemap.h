// The tile map the tile map editor holds: a grid of cells, each with a tile
// index into the tileset image (-1 empty) and a cell value (0 empty), plus the
// named cell values and their display colours. Colours are TColor integers
// (0x00BBGGRR), as the .map file stores them.
//
// Invariants: Tiles and CellValues both hold MapWidth x MapHeight entries,
// row-major; every definition's Id indexes ValueColors (0..255).
#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

using TColor = uint32_t;

inline QColor ColorFromTColor(TColor color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}
inline TColor TColorFromRgb(int red, int green, int blue) {
  return static_cast<TColor>(red & 0xFF) | (static_cast<TColor>(green & 0xFF) << 8) |
         (static_cast<TColor>(blue & 0xFF) << 16);
}
inline TColor TColorFromQColor(const QColor& color) { return TColorFromRgb(color.red(), color.green(), color.blue()); }

struct TCellValueDef {
  uint8_t Id = 0;
  QString Name;
  TColor Color = 0;
  QString Description;
};
using TCellValueDefs = std::vector<TCellValueDef>;

enum TilemapMode : int32_t { kModeTiles = 0, kModeTilesCellValues = 1, kModeCellValuesOnly = 2 };

// The editor's own ranges; a map file outside them is refused.
inline constexpr int kMinMapSide = 1;
inline constexpr int kMaxMapSide = 256;
inline constexpr int kMinTileSide = 8;
inline constexpr int kMaxTileSide = 128;
// The exported grid file keeps one byte per tile and 255 means empty.
inline constexpr int kMaxExportableTile = 254;

struct TTilemap {
  TTilemap();

  int32_t TilesetNodeID = -1;
  int32_t TileWidth = 16;
  int32_t TileHeight = 16;
  int32_t MapWidth = 20;
  int32_t MapHeight = 15;
  std::vector<int16_t> Tiles;
  std::vector<uint8_t> CellValues;
  int32_t MapMode = kModeTiles;
  bool SaveToData = true;
  TColor MapBackgroundColor = 0;
  TCellValueDefs ValueDefinitions;
  std::array<TColor, 256> ValueColors{};

  // x + y * MapWidth, or -1 outside the map.
  int CellIndex(int x, int y) const;
  // The new size with both layers empty.
  void ResizeMap(int width, int height);
  // The new size keeping the content anchored at the top-left corner; false
  // (nothing changed) when the size is the same.
  bool ResizeMapKeep(int width, int height);
  void InitValueColors();
  void SetDefaultValueDefinitions();
  // The definition of that id, or null.
  const TCellValueDef* FindDefinition(int id) const;
  // Adds or replaces (name and colour, description kept) the definition of
  // id; true when it was added.
  bool SetDefinition(uint8_t id, const QString& name, TColor color);
  // "Value %d" when the id has no definition.
  QString ValueName(int id) const;
};

// "tiles", "tiles_cellvalues", "cellvalues_only".
const char* MapModeName(int mode);

// The snapshots of Undo and Redo: size and both layers.
struct TTilemapSnapshot {
  int32_t MapWidth = 0;
  int32_t MapHeight = 0;
  std::vector<int16_t> Tiles;
  std::vector<uint8_t> CellValues;
};

// At most kMaxUndo undo steps; the redo side is bounded by them.
class TilemapHistory {
 public:
  static constexpr size_t kMaxUndo = 100;

  void PushUndo(const TTilemap& map);
  // False (map untouched) when there is nothing to undo / redo.
  bool Undo(TTilemap& map);
  bool Redo(TTilemap& map);
  void ClearHistory();
  size_t UndoCount() const { return undo_.size(); }
  size_t RedoCount() const { return redo_.size(); }

 private:
  std::deque<TTilemapSnapshot> undo_;
  std::deque<TTilemapSnapshot> redo_;
};

// 4-connected fill from (x, y) over the cells equal to the start cell's
// value, in the order left, right, up, down. False (nothing written) when the
// start lies outside or already holds value.
template <typename T>
bool BucketFill(std::vector<T>& layer, int width, int height, int x, int y, T value) {
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  const T old = layer[static_cast<size_t>(x + y * width)];
  if (old == value) return false;
  std::vector<int> queue;
  queue.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  layer[static_cast<size_t>(x + y * width)] = value;
  queue.push_back(x + y * width);
  static constexpr int kDx[4] = {-1, 1, 0, 0};
  static constexpr int kDy[4] = {0, 0, -1, 1};
  for (size_t head = 0; head < queue.size(); ++head) {
    const int cx = queue[head] % width;
    const int cy = queue[head] / width;
    for (int d = 0; d < 4; ++d) {
      const int nx = cx + kDx[d];
      const int ny = cy + kDy[d];
      if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
      T& cell = layer[static_cast<size_t>(nx + ny * width)];
      if (cell != old) continue;
      cell = value;
      queue.push_back(nx + ny * width);
    }
  }
  return true;
}
