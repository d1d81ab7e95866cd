/*
 * Implements the grid-map searches over one-byte cells, plus the GMAP file reader.
 * ComputeDistanceMap and FindPath are breadth-first searches that step to neighbours in the order
 * right, left, down, up, through Neighbour, which handles wrapping at the edges. FindNearest
 * builds a distance map first and then walks down it from the start. The searches share scratch
 * vectors kept between calls, so they must not run at the same time. Loading a file takes OpenGmap
 * to check the header and size, then ReadGmapCells, which reads the cells and always closes the
 * file.
 */
#include "vm/media/engine/grid_map.h"

#include <cstring>

#include "vm/media/engine/media_files.h"

// Entry d holds direction number d+1. The first four entries are the four-neighbour directions.
const Offset kDirectionOffsets[8] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

namespace {

// Breadth-first neighbour order: right, left, down, up.
constexpr Offset kBreadthFirst[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// Scratch buffers of the searches, kept between calls so that a search per
// frame allocates nothing once the largest map has been seen. Interpreter
// thread only.
struct SearchScratch {
  std::vector<uint32_t> queue;
  std::vector<int32_t> parent;
  std::vector<uint8_t> distance;
} g_scratch;

// The neighbour of cell (cx, cy) one step along o: wrapped onto the opposite
// edge, or absent (false) off the map without wrap.
inline bool Neighbour(const GridView& grid, int32_t cx, int32_t cy, Offset o, bool wrap, int32_t* nx, int32_t* ny) {
  // Steps are at most one cell, so wrapping to the opposite edge is all that is needed.
  int32_t x = cx + o.dx, y = cy + o.dy;
  if (wrap) {
    if (x < 0) x = grid.width - 1;
    else if (x >= grid.width) x = 0;
    if (y < 0) y = grid.height - 1;
    else if (y >= grid.height) y = 0;
  } else if (x < 0 || y < 0 || x >= grid.width || y >= grid.height) {
    return false;
  }
  *nx = x;
  *ny = y;
  return true;
}

// The product is taken in size_t, because width times height can go past int32 range.
size_t CellCount(const GridView& grid) { return (size_t)grid.width * (size_t)grid.height; }

// Splits a row-major index into cx, cy. Index 7 at width 5 gives (2, 1).
void AppendCell(std::vector<int32_t>* path, size_t index, int32_t width) {
  path->push_back((int32_t)(index % (size_t)width));
  path->push_back((int32_t)(index / (size_t)width));
}

}  // namespace

void InitGridMapData(GridMapData* grid, uint16_t width, uint16_t height, uint8_t* cells) {
  *grid = GridMapData{};
  grid->width = width;
  grid->height = height;
  grid->cellCount = (uint32_t)width * height;
  grid->cells = cells;
  grid->emptyTile = 255;
  // Revision starts at 1 and grows with each cell change.
  grid->revision = 1;
}

void ComputeDistanceMap(GridView grid, const CellValueSet& targets, const CellValueSet& passables, bool wrap,
                        uint8_t* out) {
  size_t count = CellCount(grid);
  std::vector<uint32_t>& queue = g_scratch.queue;
  queue.clear();
  queue.reserve(count);
  for (size_t i = 0; i < count; i++) {
    // All targets go in at distance 0 together, so every cell ends up measured to its nearest
    // target. Targets do not need to be passable.
    if (targets.Has(grid.cells[i])) {
      out[i] = 0;
      queue.push_back((uint32_t)i);
    } else {
      out[i] = 255;
    }
  }
  for (size_t head = 0; head < queue.size(); head++) {
    uint32_t index = queue[head];
    int32_t cx = (int32_t)(index % (uint32_t)grid.width), cy = (int32_t)(index / (uint32_t)grid.width);
    // Distances stop growing at 254. A cell at 253 or 254 passes 254 on to its neighbours.
    uint8_t next = out[index] >= 253 ? 254 : (uint8_t)(out[index] + 1);
    for (Offset o : kBreadthFirst) {
      int32_t nx, ny;
      if (!Neighbour(grid, cx, cy, o, wrap, &nx, &ny)) continue;
      size_t n = (size_t)ny * grid.width + nx;
      // A value of 255 means not yet reached. This ensures each cell is queued at most once, so
      // the queue never grows past the cell count.
      if (out[n] != 255 || !passables.Has(grid.cells[n])) continue;
      out[n] = next;
      queue.push_back((uint32_t)n);
    }
  }
}

bool FindPath(GridView grid, int32_t sx, int32_t sy, int32_t gx, int32_t gy, const CellValueSet& passables,
              bool wrap, std::vector<int32_t>* path) {
  path->clear();
  // At does no bounds check, so both end cells must lie inside the grid.
  if (!passables.Has(grid.At(sx, sy)) || !passables.Has(grid.At(gx, gy))) return false;
  size_t start = (size_t)sy * grid.width + sx, goal = (size_t)gy * grid.width + gx;
  if (start == goal) {
    AppendCell(path, start, grid.width);
    return true;
  }
  std::vector<int32_t>& parent = g_scratch.parent;
  std::vector<uint32_t>& queue = g_scratch.queue;
  parent.assign(CellCount(grid), -1);
  queue.clear();
  // The start is its own parent. This marks it as visited and ends the walk back along the path.
  parent[start] = (int32_t)start;
  queue.push_back((uint32_t)start);
  bool reached = false;
  for (size_t head = 0; head < queue.size() && !reached; head++) {
    uint32_t index = queue[head];
    int32_t cx = (int32_t)(index % (uint32_t)grid.width), cy = (int32_t)(index / (uint32_t)grid.width);
    for (Offset o : kBreadthFirst) {
      int32_t nx, ny;
      if (!Neighbour(grid, cx, cy, o, wrap, &nx, &ny)) continue;
      size_t n = (size_t)ny * grid.width + nx;
      if (parent[n] >= 0 || !passables.Has(grid.cells[n])) continue;
      parent[n] = (int32_t)index;
      // The search stops the moment the goal gets a parent, so the goal itself is never queued.
      if (n == goal) {
        reached = true;
        break;
      }
      queue.push_back((uint32_t)n);
    }
  }
  if (!reached) return false;
  size_t length = 1;
  // Counts the cells from goal back to start. A straight path from (0,0) to (2,0) gives 3.
  for (size_t at = goal; at != start; at = (size_t)parent[at]) length++;
  path->resize(2 * length);
  size_t slot = length;
  // Fills the slots from the back, so the pairs come out in order from start to goal: 0,0, 1,0,
  // 2,0.
  for (size_t at = goal;; at = (size_t)parent[at]) {
    slot--;
    (*path)[2 * slot] = (int32_t)(at % (size_t)grid.width);
    (*path)[2 * slot + 1] = (int32_t)(at / (size_t)grid.width);
    if (at == start) break;
  }
  return true;
}

bool FindNearest(GridView grid, const CellValueSet& targets, int32_t sx, int32_t sy, const CellValueSet& passables,
                 bool wrap, std::vector<int32_t>* path) {
  path->clear();
  std::vector<uint8_t>& distance = g_scratch.distance;
  distance.resize(CellCount(grid));
  ComputeDistanceMap(grid, targets, passables, wrap, distance.data());
  int32_t cx = sx, cy = sy;
  // A start marked 255 has no reachable target. A start that is a target gives a one-cell path.
  if (distance[(size_t)cy * grid.width + cx] == 255) return false;
  path->push_back(cx);
  path->push_back(cy);
  for (uint8_t here = distance[(size_t)cy * grid.width + cx]; here != 0;) {
    bool moved = false;
    for (Offset o : kBreadthFirst) {
      int32_t nx, ny;
      if (!Neighbour(grid, cx, cy, o, wrap, &nx, &ny)) continue;
      uint8_t there = distance[(size_t)ny * grid.width + nx];
      // Takes the first neighbour, in breadth-first order, that is exactly one step nearer.
      if (there + 1 != here) continue;
      cx = nx;
      cy = ny;
      here = there;
      path->push_back(cx);
      path->push_back(cy);
      moved = true;
      break;
    }
    // On a stretch of 254s no neighbour is one step nearer, so the walk stops there and still
    // returns true with a partial path.
    if (!moved) break;
  }
  return true;
}

int NeighbourValues(GridView grid, int32_t cx, int32_t cy, bool use8, bool wrap, uint8_t out[8]) {
  int count = 0;
  for (int d = 0; d < (use8 ? 8 : 4); d++) {
    int32_t nx, ny;
    if (Neighbour(grid, cx, cy, kDirectionOffsets[d], wrap, &nx, &ny)) out[count++] = grid.At(nx, ny);
  }
  return count;
}

int DownhillDirection(GridView grid, int32_t cx, int32_t cy, bool use8) {
  uint8_t lowest = grid.At(cx, cy);
  // Values 0 and 255 have no descent; 0 is a target's distance and 255 means unreachable in a
  // distance map.
  if (lowest == 0 || lowest == 255) return 0;
  int direction = 0;
  for (int d = 0; d < (use8 ? 8 : 4); d++) {
    int32_t nx, ny;
    // The downhill search never wraps.
    if (!Neighbour(grid, cx, cy, kDirectionOffsets[d], false, &nx, &ny)) continue;
    if (grid.At(nx, ny) < lowest) {
      lowest = grid.At(nx, ny);
      // A strict less-than means the first direction wins when two neighbours tie.
      direction = d + 1;
    }
  }
  return direction;
}

bool LineOfSight(GridView grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const CellValueSet& blocking) {
  int32_t dx = x2 > x1 ? x2 - x1 : x1 - x2;
  int32_t dy = y2 > y1 ? y2 - y1 : y1 - y2;
  int32_t stepX = x1 < x2 ? 1 : -1, stepY = y1 < y2 ? 1 : -1;
  // Walks the line with Bresenham's error term. From (0,0) to (3,1), dx=3 and dy=1, so the cells
  // tested are (1,0) and then (2,1) before reaching (3,1).
  int32_t error = dx - dy;
  int32_t x = x1, y = y1;
  for (;;) {
    // The end cell returns before it is tested, and the start is skipped by the condition below.
    if (x == x2 && y == y2) return true;
    if ((x != x1 || y != y1) && blocking.Has(grid.At(x, y))) return false;
    int32_t e = 2 * error;
    if (e > -dy) {
      error -= dy;
      x += stepX;
    }
    // When both conditions hold in the same pass, x and y both change, so the line steps
    // diagonally.
    if (e < dx) {
      error += dx;
      y += stepY;
    }
  }
}

GmapStatus OpenGmap(const char* hostPath, GmapFile* gmap) {
  *gmap = GmapFile{};
  FILE* file = OpenMediaFile(hostPath);
  if (file == nullptr) return GmapStatus::CannotOpen;  // errno tells why
  uint8_t header[12];
  GmapStatus status = GmapStatus::Ok;
  if (std::fread(header, 1, sizeof header, file) != sizeof header) {
    status = GmapStatus::HeaderTooShort;
  } else if (std::memcmp(header, "GMAP", 4) != 0) {
    status = GmapStatus::BadSignature;
  } else {
    gmap->version = header[4];
    // Width and height are stored little-endian. The reserved byte header[11] is not checked.
    gmap->width = (uint16_t)(header[5] | header[6] << 8);
    gmap->height = (uint16_t)(header[7] | header[8] << 8);
    gmap->tileWidth = header[9];
    gmap->tileHeight = header[10];
    if (gmap->version != 1) {
      status = GmapStatus::BadVersion;
    } else if (gmap->width == 0 || gmap->height == 0) {
      status = GmapStatus::ZeroDimensions;
    } else {
      long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
      gmap->cellBytes = size >= (long)sizeof header ? (uint64_t)size - sizeof header : 0;
      // The file must hold at least width*height bytes after the header; extra bytes are allowed.
      // A 10x8 map needs at least 92 bytes. On success it seeks back so reading starts at the
      // first cell.
      if (gmap->cellBytes < (uint64_t)gmap->width * gmap->height || std::fseek(file, sizeof header, SEEK_SET) != 0) {
        status = GmapStatus::Truncated;
      }
    }
  }
  // Every failure after a successful open closes the file, so the caller only owns a file on Ok.
  if (status != GmapStatus::Ok) {
    std::fclose(file);
    return status;
  }
  gmap->file = file;
  return status;
}

bool ReadGmapCells(GmapFile* gmap, uint8_t* cells) {
  // Needs a file left open by an Ok OpenGmap.
  size_t expected = (size_t)gmap->width * gmap->height;
  size_t read = std::fread(cells, 1, expected, gmap->file);
  CloseGmap(gmap);
  // On a short read, cellBytes records how many bytes actually came in, so the failure can be
  // reported.
  if (read != expected) gmap->cellBytes = read;
  return read == expected;
}

void CloseGmap(GmapFile* gmap) {
  if (gmap->file != nullptr) std::fclose(gmap->file);
  gmap->file = nullptr;
}
