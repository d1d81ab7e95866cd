/*
 * Implements the tile map's sizing, its cell-value colours and definitions, the mode names and the
 * undo history. ResizeMap and ResizeMapKeep keep Tiles and CellValues at MapWidth x MapHeight
 * entries. InitValueColors fills all 256 display colours, and SetDefaultValueDefinitions then
 * overrides the defined ones. TilemapHistory stores whole snapshots of the size and both layers,
 * taking them by copy and restoring them by move.
 */
#include "ide/editors/core/tilemap.h"

#include <algorithm>

namespace {

TTilemapSnapshot snapshotOf(const TTilemap& map) {
  // Only the size and both layers are captured; tile size, definitions and colours are not part of
  // a snapshot, so undo never changes them.
  return TTilemapSnapshot{map.MapWidth, map.MapHeight, map.Tiles, map.CellValues};
}

void restore(TTilemap& map, TTilemapSnapshot&& snapshot) {
  map.MapWidth = snapshot.MapWidth;
  map.MapHeight = snapshot.MapHeight;
  map.Tiles = std::move(snapshot.Tiles);
  map.CellValues = std::move(snapshot.CellValues);
}

}  // namespace

// Colours are filled before the definitions so that the defined ids' colours win; the layers are
// then sized to the default 20 x 15.
TTilemap::TTilemap() {
  InitValueColors();
  SetDefaultValueDefinitions();
  ResizeMap(MapWidth, MapHeight);
}

int TTilemap::CellIndex(int x, int y) const {
  if (x < 0 || y < 0 || x >= MapWidth || y >= MapHeight) return -1;
  return x + y * MapWidth;
}

void TTilemap::ResizeMap(int width, int height) {
  MapWidth = width;
  MapHeight = height;
  // Negative sides give zero cells, although MapWidth and MapHeight keep the values passed in.
  const size_t count = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
  Tiles.assign(count, -1);
  CellValues.assign(count, 0);
}

bool TTilemap::ResizeMapKeep(int width, int height) {
  if (width == MapWidth && height == MapHeight) return false;
  const int oldWidth = MapWidth;
  const int oldHeight = MapHeight;
  // The old layers are moved out before ResizeMap replaces them, then the overlap is copied row by
  // row using each layout's own width. Example: going from 20 x 15 to 10 x 20 keeps columns 0..9
  // of rows 0..14, and rows 15..19 are left empty.
  std::vector<int16_t> oldTiles = std::move(Tiles);
  std::vector<uint8_t> oldValues = std::move(CellValues);
  ResizeMap(width, height);
  const int keepWidth = std::min(width, oldWidth);
  const int keepHeight = std::min(height, oldHeight);
  for (int y = 0; y < keepHeight; ++y) {
    for (int x = 0; x < keepWidth; ++x) {
      Tiles[static_cast<size_t>(x + y * width)] = oldTiles[static_cast<size_t>(x + y * oldWidth)];
      CellValues[static_cast<size_t>(x + y * width)] = oldValues[static_cast<size_t>(x + y * oldWidth)];
    }
  }
  return true;
}

void TTilemap::InitValueColors() {
  static constexpr TColor kFirst[16] = {0x000000, 0x0000FF, 0xFF0000, 0x00FF00, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x808080,
                                        0x008000, 0x800000, 0x000080, 0x008080, 0x800080, 0xC0C0C0, 0xFF8000, 0x8080FF};
  for (int i = 0; i < 256; ++i) {
    // Ids 0..15 take the fixed table and the rest are derived; for example, id 16 gives red 272 %
    // 256 = 16, green 496 % 256 = 240 and blue 848 % 256 = 80.
    ValueColors[static_cast<size_t>(i)] =
        i < 16 ? kFirst[i] : TColorFromRgb((i * 17) % 256, (i * 31) % 256, (i * 53) % 256);
  }
}

void TTilemap::SetDefaultValueDefinitions() {
  ValueDefinitions = {
      {0, QStringLiteral("Empty"), 0x000000, QStringLiteral("No value / Passable")},
      {1, QStringLiteral("Wall"), 0x0000FF, QStringLiteral("Solid blocking wall")},
      {2, QStringLiteral("Water"), 0xFF0000, QStringLiteral("Water - may slow movement")},
      {3, QStringLiteral("Grass"), 0x00FF00, QStringLiteral("Grass terrain")},
      {4, QStringLiteral("Lava"), 0xFF00FF, QStringLiteral("Dangerous lava")},
      {5, QStringLiteral("Spawn"), 0x8080FF, QStringLiteral("Player spawn point")},
  };
  // Only the colours of ids 0..5 are overwritten; every other colour stays as InitValueColors or
  // earlier calls left it.
  for (const TCellValueDef& def : ValueDefinitions) ValueColors[def.Id] = def.Color;
}

// The first matching definition is returned; the pointer points into ValueDefinitions and is
// invalidated by any push_back on that vector.
const TCellValueDef* TTilemap::FindDefinition(int id) const {
  for (const TCellValueDef& def : ValueDefinitions) {
    if (def.Id == id) return &def;
  }
  return nullptr;
}

bool TTilemap::SetDefinition(uint8_t id, const QString& name, TColor color) {
  // The display colour is updated in both cases; when ids are duplicated, only the first
  // definition changes.
  ValueColors[id] = color;
  for (TCellValueDef& def : ValueDefinitions) {
    if (def.Id != id) continue;
    def.Name = name;
    def.Color = color;
    return false;
  }
  ValueDefinitions.push_back(TCellValueDef{id, name, color, QString()});
  return true;
}

QString TTilemap::ValueName(int id) const {
  const TCellValueDef* def = FindDefinition(id);
  return def != nullptr ? def->Name : QStringLiteral("Value %1").arg(id);
}

const char* MapModeName(int mode) {
  switch (mode) {
    case kModeTilesCellValues:
      return "tiles_cellvalues";
    case kModeCellValuesOnly:
      return "cellvalues_only";
    default:
      // Any mode other than the two named ones is written as tiles.
      return "tiles";
  }
}

void TilemapHistory::PushUndo(const TTilemap& map) {
  // Dropping the oldest snapshot keeps at most kMaxUndo, and a new edit clears the redo side. Undo
  // and Redo only move one snapshot from one side to the other, so the two sides together never
  // exceed kMaxUndo.
  undo_.push_back(snapshotOf(map));
  while (undo_.size() > kMaxUndo) undo_.pop_front();
  redo_.clear();
}

bool TilemapHistory::Undo(TTilemap& map) {
  if (undo_.empty()) return false;
  // The current state goes to the other side before the stored one replaces it, so the opposite
  // call can return to it.
  redo_.push_back(snapshotOf(map));
  restore(map, std::move(undo_.back()));
  undo_.pop_back();
  return true;
}

bool TilemapHistory::Redo(TTilemap& map) {
  if (redo_.empty()) return false;
  undo_.push_back(snapshotOf(map));
  restore(map, std::move(redo_.back()));
  redo_.pop_back();
  return true;
}

void TilemapHistory::ClearHistory() {
  undo_.clear();
  redo_.clear();
}
