// The GMAP reader on arbitrary bytes, then the grid-map searches on what it
// read: a map is refused or holds every cell its header names, and the
// searches stay inside it, with start and goal cells and value sets taken
// from the file's last bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_media_input.h"
#include "fuzz/fuzz_support.h"
#include "vm/media/engine/grid_map.h"

namespace {

// Searches on maps larger than this are skipped (their time, not their
// correctness, would slow the campaign down).
constexpr uint64_t kSearchedCells = 1 << 16;

struct Tail {
  const uint8_t* data;
  size_t size;
  size_t next = 0;
  uint8_t Byte() { return size == 0 ? 0 : data[size - 1 - (next++ % size)]; }
  // A cell inside the map: the script's methods refuse any other before searching.
  int32_t Coordinate(int32_t limit) { return (int32_t)((Byte() | Byte() << 8) % limit); }
};

void CheckPath(const std::vector<int32_t>& path, GridView grid, bool wrap) {
  if (path.size() % 2 != 0) std::abort();
  for (size_t i = 0; i + 1 < path.size(); i += 2) {
    if (!grid.Contains(path[i], path[i + 1])) std::abort();
    if (i >= 2) {
      int32_t dx = std::abs(path[i] - path[i - 2]), dy = std::abs(path[i + 1] - path[i - 1]);
      if (wrap) {  // one step across an edge
        dx = std::min(dx, grid.width - dx);
        dy = std::min(dy, grid.height - dy);
      }
      if (dx + dy != 1) std::abort();
    }
  }
}

void Search(GridView grid, Tail& tail) {
  CellValueSet passables, targets, blocking;
  for (int i = 0; i < 4; i++) {
    passables.Add(tail.Byte());
    targets.Add(tail.Byte());
    blocking.Add(tail.Byte());
  }
  const bool wrap = tail.Byte() & 1;
  int32_t sx = tail.Coordinate(grid.width), sy = tail.Coordinate(grid.height);
  int32_t gx = tail.Coordinate(grid.width), gy = tail.Coordinate(grid.height);

  std::vector<uint8_t> distances((size_t)grid.width * grid.height);
  ComputeDistanceMap(grid, targets, passables, wrap, distances.data());
  std::vector<int32_t> path;
  if (FindPath(grid, sx, sy, gx, gy, passables, wrap, &path)) CheckPath(path, grid, wrap);
  path.clear();
  if (FindNearest(grid, targets, sx, sy, passables, wrap, &path)) CheckPath(path, grid, wrap);
  uint8_t around[8];
  int count = NeighbourValues(grid, sx, sy, true, wrap, around);
  if (count < 0 || count > 8) std::abort();
  int direction = DownhillDirection(grid, sx, sy, tail.Byte() & 1);
  if (direction < 0 || direction > 8) std::abort();
  LineOfSight(grid, sx, sy, gx, gy, blocking);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UseMediaInput(data, size);
  GmapFile gmap;
  if (OpenGmap("input.gmap", &gmap) != GmapStatus::Ok) {
    if (gmap.file != nullptr) std::abort();
    return 0;
  }
  const uint64_t cells = (uint64_t)gmap.width * gmap.height;
  if (cells == 0 || cells > kMaxGridCells || gmap.cellBytes < cells || cells + 12 > size) std::abort();
  std::vector<uint8_t> bytes(cells);
  if (!ReadGmapCells(&gmap, bytes.data())) std::abort();
  if (gmap.file != nullptr) std::abort();
  if (cells <= kSearchedCells) {
    Tail tail{data, size};
    Search(GridView(bytes.data(), gmap.width, gmap.height), tail);
  }
  return 0;
}
