// Grid maps: width x height cells of one byte each, placed in the world with a
// tile size. The engine's record, 256-value cell sets, the searches (distance
// maps, shortest paths, nearest targets, neighbours, downhill direction, line
// of sight) and the GMAP file reader. No SDL, no script values: the GridMap
// module keeps the tileset and the solid and platform lists beside the record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "vm/physics/cell_value_set.h"

struct GridMapData {
  float x;  // world position of the top-left corner
  float y;
  uint16_t width;  // cells
  uint16_t height;
  uint32_t cellCount;  // width * height, the length of cells
  uint8_t tileWidth;   // pixels; 0 = not set
  uint8_t tileHeight;
  float elasticity;  // 0..1
  uint8_t bouncy;
  uint8_t wrapX;
  uint8_t wrapY;
  uint8_t* cells;  // row-major: cell (cx, cy) is cy * width + cx
  uint8_t emptyTile;  // drawn as nothing (255 never is)
  uint32_t revision;  // grows on every cell change
  uint32_t tileCache;  // Draw's baked image of the whole map (images.h); 0 = none
};

// The values of a new grid map (cells not touched).
void InitGridMapData(GridMapData* grid, uint16_t width, uint16_t height, uint8_t* cells);

// Largest cell count a grid map may have (256 MiB of cells).
constexpr uint64_t kMaxGridCells = (uint64_t)1 << 28;

// Read-only view of the cells the searches work on.
struct GridView {
  const uint8_t* cells;
  int32_t width;
  int32_t height;

  GridView(const GridMapData& grid) : cells(grid.cells), width(grid.width), height(grid.height) {}
  GridView(const uint8_t* c, int32_t w, int32_t h) : cells(c), width(w), height(h) {}
  bool Contains(int64_t cx, int64_t cy) const { return cx >= 0 && cy >= 0 && cx < width && cy < height; }
  uint8_t At(int32_t cx, int32_t cy) const { return cells[(size_t)cy * width + cx]; }
};

// Multi-target distance map into out (width * height bytes): 0 on targets,
// 1..253 exact steps, 254 for 254 or more, 255 unreachable. Breadth-first over
// the four neighbours (right, left, down, up), through passable cells only.
void ComputeDistanceMap(GridView grid, const CellValueSet& targets, const CellValueSet& passables, bool wrap,
                        uint8_t* out);

// A shortest four-neighbour path from start to goal through passable cells as
// flat cx, cy pairs (start and goal included); false when there is none.
// Among equally short paths the one found first in the order right, left,
// down, up wins. A passable start equal to the goal gives the one-cell path.
bool FindPath(GridView grid, int32_t sx, int32_t sy, int32_t gx, int32_t gy, const CellValueSet& passables,
              bool wrap, std::vector<int32_t>* path);

// The descent from (sx, sy) down a distance map to a target, as flat cx, cy
// pairs; false when no target is reachable. Stops early where no neighbour is
// exactly one step nearer (254 steps or more).
bool FindNearest(GridView grid, const CellValueSet& targets, int32_t sx, int32_t sy, const CellValueSet& passables,
                 bool wrap, std::vector<int32_t>* path);

// Direction numbers 1..8: up, down, left, right, up-left, up-right, down-left, down-right.
struct Offset {
  int8_t dx;
  int8_t dy;
};
extern const Offset kDirectionOffsets[8];

// The values of the 4 (or 8) neighbours of a cell in direction order, wrapped
// or skipped at the edges. Returns how many were written to out.
int NeighbourValues(GridView grid, int32_t cx, int32_t cy, bool use8, bool wrap, uint8_t out[8]);

// The direction (1..8) of the lowest neighbour strictly below the cell's value,
// the first on ties; 0 when none is lower or the cell holds 0 or 255.
int DownhillDirection(GridView grid, int32_t cx, int32_t cy, bool use8);

// True when the integer line between two cells crosses no blocking cell; the
// two end cells themselves are not tested.
bool LineOfSight(GridView grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const CellValueSet& blocking);

// ---- GMAP files: "GMAP", version 1, u16 width, u16 height, u8 tile width,
// u8 tile height, a reserved byte, then width x height cell bytes.

enum class GmapStatus { Ok, CannotOpen, HeaderTooShort, BadSignature, BadVersion, ZeroDimensions, Truncated };

struct GmapFile {
  FILE* file = nullptr;
  uint8_t version = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t tileWidth = 0;
  uint8_t tileHeight = 0;
  uint64_t cellBytes = 0;  // cell bytes the file holds after its header
};

// Opens the file and checks the header and that the file holds every cell,
// before anything is allocated. The file stays open only on Ok.
GmapStatus OpenGmap(const char* hostPath, GmapFile* gmap);
// Reads width x height cells and closes the file. False on a short read.
bool ReadGmapCells(GmapFile* gmap, uint8_t* cells);
void CloseGmap(GmapFile* gmap);
