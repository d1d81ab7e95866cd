// Grid-map searches and the GMAP reader.
#include <iterator>
#include <string>

#include "media_fixture.h"
#include "vm/media/engine/grid_map.h"

using namespace media_test;

namespace {

// A map from rows of characters: '.' is 0, '#' is 1, 'T' is 2, digits their value.
struct TextMap {
  // Row-major cells. width is the length of the last row, so every row must be the same length.
  std::vector<uint8_t> cells;
  int32_t width = 0;
  int32_t height = 0;

  explicit TextMap(std::initializer_list<const char*> rows) {
    for (const char* row : rows) {
      std::string text(row);
      width = (int32_t)text.size();
      height++;
      // '#' and '1' both give 1, and 'T' and '2' both give 2, so digits can stand in for the
      // symbols.
      for (char c : text) cells.push_back(c == '.' ? 0 : c == '#' ? 1 : c == 'T' ? 2 : (uint8_t)(c - '0'));
    }
  }
  // The view points into cells without copying it, so the TextMap must outlive the view and cells
  // must not grow while it is in use.
  GridView View() const { return GridView(cells.data(), width, height); }
};

CellValueSet Set(std::initializer_list<int> values) {
  CellValueSet set;
  for (int v : values) set.Add(v);
  return set;
}

// Every value except 1 is passable, so both '.' and 'T' can be walked.
const CellValueSet kOpen = Set({1}).Complement();  // passable: everything but walls

// Each output cell holds the step count to the nearest target across passable cells. 255 marks
// unreachable. When every cell is a target, all distances are 0.
TEST(GridSearch, DistanceMaps) {
  TextMap zeros({"....."});
  std::vector<uint8_t> out(5);
  ComputeDistanceMap(zeros.View(), Set({0}), CellValueSet::All(), false, out.data());
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 0, 0}));
  TextMap one({"....1"});
  ComputeDistanceMap(one.View(), Set({1}), CellValueSet::All(), false, out.data());
  EXPECT_EQ(out, (std::vector<uint8_t>{4, 3, 2, 1, 0}));
  // No cell holds 300 or 7, so nothing is a target.
  ComputeDistanceMap(one.View(), Set({300, 7}), CellValueSet::All(), false, out.data());
  EXPECT_EQ(out, (std::vector<uint8_t>(5, 255)));  // no target: unreachable everywhere
  // Walls stop the spread; wrap reaches round the edge.
  TextMap walled({"T.#.."});
  // The wall at index 2 cuts off 3 and 4. With wrap, 4 neighbours 0 and gets 1, and 3 gets 2.
  ComputeDistanceMap(walled.View(), Set({2}), kOpen, false, out.data());
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 1, 255, 255, 255}));
  ComputeDistanceMap(walled.View(), Set({2}), kOpen, true, out.data());
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 1, 255, 2, 1}));

  // A corridor 300 cells long: exact counts to 253, then capped at 254.
  std::vector<uint8_t> corridor(300, 0);
  corridor[0] = 2;
  std::vector<uint8_t> far(300);
  ComputeDistanceMap(GridView(corridor.data(), 300, 1), Set({2}), CellValueSet::All(), false, far.data());
  EXPECT_EQ(far[1], 1);
  EXPECT_EQ(far[253], 253);
  EXPECT_EQ(far[254], 254);
  EXPECT_EQ(far[299], 254);
}

// expected is a flat list of x, y pairs from start to goal, both ends included.
struct PathCase {
  const char* name;
  TextMap map;
  int32_t sx, sy, gx, gy;
  bool wrap;
  std::vector<int32_t> expected;  // empty: no path
};

// Moves are four-way only: the diagonal case steps right, then down. A wall at the start or goal
// gives no path, even when they are the same cell. With wrap, one step crosses an edge, in columns
// or rows.
TEST(GridSearch, ShortestPaths) {
  const PathCase cases[] = {
      {"straight", TextMap({"...", "..."}), 0, 0, 2, 0, false, {0, 0, 1, 0, 2, 0}},
      {"to itself: the one cell", TextMap({"..."}), 1, 0, 1, 0, false, {1, 0}},
      {"to itself on a wall", TextMap({".#."}), 1, 0, 1, 0, false, {}},
      {"to a wall", TextMap({"..#"}), 0, 0, 2, 0, false, {}},
      {"from a wall", TextMap({"#.."}), 0, 0, 2, 0, false, {}},
      {"walled off", TextMap({".#."}), 0, 0, 2, 0, false, {}},
      {"diagonal goes right first", TextMap({"..", ".."}), 0, 0, 1, 1, false, {0, 0, 1, 0, 1, 1}},
      {"around a wall", TextMap({".#.", "..."}), 0, 0, 2, 0, false, {0, 0, 0, 1, 1, 1, 2, 1, 2, 0}},
      {"wrapping edge", TextMap({".#.."}), 0, 0, 3, 0, true, {0, 0, 3, 0}},
      {"wrap crosses rows too", TextMap({".", "#", ".", "."}), 0, 0, 0, 3, true, {0, 0, 0, 3}},
  };
  for (const PathCase& c : cases) {
    std::vector<int32_t> path;
    bool found = FindPath(c.map.View(), c.sx, c.sy, c.gx, c.gy, kOpen, c.wrap, &path);
    EXPECT_EQ(found, !c.expected.empty()) << c.name;
    EXPECT_EQ(path, c.expected) << c.name;
  }
}

// The path runs from the start down the distance map to the nearest target. A start already on a
// target gives just that cell, and a target behind a wall gives false.
TEST(GridSearch, NearestTargetDescends) {
  TextMap map({"...T", ".#..", "...."});
  std::vector<int32_t> path;
  ASSERT_TRUE(FindNearest(map.View(), Set({2}), 0, 0, kOpen, false, &path));
  EXPECT_EQ(path, (std::vector<int32_t>{0, 0, 1, 0, 2, 0, 3, 0}));
  ASSERT_TRUE(FindNearest(map.View(), Set({2}), 3, 0, kOpen, false, &path));
  EXPECT_EQ(path, (std::vector<int32_t>{3, 0}));  // already on a target
  TextMap shut({"T#."});
  EXPECT_FALSE(FindNearest(shut.View(), Set({2}), 2, 0, kOpen, false, &path));
  // 260 steps away: the descent stops where no neighbour is one step nearer.
  std::vector<uint8_t> corridor(300, 0);
  corridor[0] = 2;
  // At 260 the capped map reads 254 both here and at each neighbour. No neighbour is lower, so the
  // path holds only the start yet still counts as found.
  ASSERT_TRUE(FindNearest(GridView(corridor.data(), 300, 1), Set({2}), 260, 0, CellValueSet::All(), false, &path));
  EXPECT_EQ(path, (std::vector<int32_t>{260, 0}));
}

// Neighbours come up, down, left, right, then up-left, up-right, down-left, down-right, and the
// count is returned. Without wrap, off-grid ones are skipped. With wrap at (0, 0), up is (0, 2) =
// 7 and up-left is (2, 2) = 9.
TEST(GridSearch, NeighboursAndDirections) {
  TextMap map({"123", "456", "789"});
  uint8_t out[8];
  EXPECT_EQ(NeighbourValues(map.View(), 1, 1, false, false, out), 4);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{2, 8, 4, 6}));  // up, down, left, right
  EXPECT_EQ(NeighbourValues(map.View(), 1, 1, true, false, out), 8);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{2, 8, 4, 6, 1, 3, 7, 9}));
  EXPECT_EQ(NeighbourValues(map.View(), 0, 0, false, false, out), 2);  // corner: down, right
  EXPECT_EQ(std::vector<uint8_t>(out, out + 2), (std::vector<uint8_t>{4, 2}));
  EXPECT_EQ(NeighbourValues(map.View(), 0, 0, true, true, out), 8);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{7, 4, 3, 2, 9, 8, 6, 5}));

  TextMap slope({"999", "354", "999"});
  // Directions are numbered in neighbour order from 1 (up), and 0 means no lower neighbour. In
  // slope, left (3) is below the centre's 5 and below right's 4.
  EXPECT_EQ(DownhillDirection(slope.View(), 1, 1, false), 3);  // left holds the lowest value
  TextMap ties({"959", "569", "999"});
  EXPECT_EQ(DownhillDirection(ties.View(), 1, 1, false), 1);  // up and left tie: the first in order wins
  TextMap diagonal({"199", "959", "999"});
  // Without diagonals every orthogonal neighbour is 9, above the centre's 5, so 0. With diagonals,
  // up-left's 1 wins as direction 5.
  EXPECT_EQ(DownhillDirection(diagonal.View(), 1, 1, false), 0);
  EXPECT_EQ(DownhillDirection(diagonal.View(), 1, 1, true), 5);
  TextMap ends({"0.", ".."});
  ends.cells[1] = 255;
  EXPECT_EQ(DownhillDirection(ends.View(), 0, 0, true), 0);  // a target
  // A 255 cell gives 0 even though its neighbour holds 0.
  EXPECT_EQ(DownhillDirection(ends.View(), 1, 0, true), 0);  // unreachable
}

struct SightCase {
  const char* name;
  TextMap map;
  int32_t x1, y1, x2, y2;
  bool expected;
};

// Only cells strictly between the endpoints block: a wall at either end, or a line to itself,
// still sees. The diagonal through (1, 1) is blocked, the one past (0, 1) is not, and reversing
// the ends changes nothing.
TEST(GridSearch, LineOfSight) {
  const SightCase cases[] = {
      {"open", TextMap({".....", ".....", "....."}), 0, 0, 4, 2, true},
      {"wall on the line", TextMap({"..#.."}), 0, 0, 4, 0, false},
      {"wall only at the end", TextMap({"....#"}), 0, 0, 4, 0, true},
      {"wall only at the start", TextMap({"#...."}), 0, 0, 4, 0, true},
      {"to itself", TextMap({"#"}), 0, 0, 0, 0, true},
      {"diagonal through a wall", TextMap({"...", ".#.", "..."}), 0, 0, 2, 2, false},
      {"diagonal past a wall", TextMap({"...", "#..", "..."}), 0, 0, 2, 2, true},
      {"backwards", TextMap({"..#.."}), 4, 0, 0, 0, false},
  };
  for (const SightCase& c : cases) {
    EXPECT_EQ(LineOfSight(c.map.View(), c.x1, c.y1, c.x2, c.y2, Set({1})), c.expected) << c.name;
  }
}

// A 12-byte header: "GMAP", the version, width and height as little-endian 16-bit values, 16 and
// 16 for the tile size, then 0, followed by the cells.
Bytes Gmap(uint8_t version, uint16_t width, uint16_t height, Bytes cells) {
  const uint8_t header[] = {'G', 'M', 'A', 'P', version, (uint8_t)width, (uint8_t)(width >> 8), (uint8_t)height,
                            (uint8_t)(height >> 8), 16, 16, 0};
  cells.insert(cells.begin(), std::begin(header), std::end(header));
  return cells;
}

// Cell bytes 0xFE and 0xFF come back unchanged. After ReadGmapCells, file is null, so reading
// closes the file itself.
TEST(GmapReader, ReadsTheExportedExample) {
  // 3 x 2 cells of 16 x 16 tiles: 0, 1, empty, 2, 254, empty.
  Bytes file = {'G', 'M', 'A', 'P', 1, 3, 0, 2, 0, 16, 16, 0, 0, 1, 0xFF, 2, 0xFE, 0xFF};
  GmapFile gmap;
  ASSERT_EQ(OpenGmap(WriteFile("level1_tiles.gmap", file).c_str(), &gmap), GmapStatus::Ok);
  EXPECT_EQ(gmap.width, 3);
  EXPECT_EQ(gmap.height, 2);
  EXPECT_EQ(gmap.tileWidth, 16);
  EXPECT_EQ(gmap.tileHeight, 16);
  uint8_t cells[6];
  ASSERT_TRUE(ReadGmapCells(&gmap, cells));
  EXPECT_EQ(Bytes(cells, cells + 6), (Bytes{0, 1, 0xFF, 2, 0xFE, 0xFF}));
  EXPECT_EQ(gmap.file, nullptr);
}

// Each failing status leaves file null. An absurd size with 3 cell bytes reports Truncated, and
// extra bytes after the cells are ignored: only the first 4 are read.
TEST(GmapReader, RefusesBadFilesBeforeAllocating) {
  struct Case {
    const char* name;
    Bytes file;
    GmapStatus status;
  };
  Bytes extra = Gmap(1, 2, 2, {1, 2, 3, 4, 5, 6});
  const Case cases[] = {
      {"header too short", Bytes{'G', 'M', 'A', 'P', 1, 2, 0}, GmapStatus::HeaderTooShort},
      {"empty", Bytes{}, GmapStatus::HeaderTooShort},
      {"signature", Bytes{'G', 'M', 'A', 'X', 1, 1, 0, 1, 0, 8, 8, 0, 7}, GmapStatus::BadSignature},
      {"version", Gmap(2, 1, 1, {7}), GmapStatus::BadVersion},
      {"zero width", Gmap(1, 0, 5, {}), GmapStatus::ZeroDimensions},
      {"zero height", Gmap(1, 5, 0, {}), GmapStatus::ZeroDimensions},
      {"truncated", Gmap(1, 2, 2, {1, 2, 3}), GmapStatus::Truncated},
      {"absurd header", Gmap(1, 65535, 65535, {1, 2, 3}), GmapStatus::Truncated},
      {"bytes after the cells", extra, GmapStatus::Ok},
  };
  for (const Case& c : cases) {
    GmapFile gmap;
    EXPECT_EQ(OpenGmap(WriteFile("case.gmap", c.file).c_str(), &gmap), c.status) << c.name;
    if (c.status == GmapStatus::Ok) {
      uint8_t cells[4];
      EXPECT_TRUE(ReadGmapCells(&gmap, cells));
      EXPECT_EQ(Bytes(cells, cells + 4), (Bytes{1, 2, 3, 4}));
    } else {
      EXPECT_EQ(gmap.file, nullptr) << c.name;
    }
  }
  GmapFile gmap;
  OpenGmap(WriteFile("case.gmap", Gmap(1, 2, 2, {1, 2, 3})).c_str(), &gmap);
  // cellBytes holds the bytes actually present, 3 of the 4 that 2 x 2 needs.
  EXPECT_EQ(gmap.cellBytes, 3u);  // for the "read 3, expected 4" message
  EXPECT_EQ(OpenGmap((TempFolder() + "/missing.gmap").c_str(), &gmap), GmapStatus::CannotOpen);
  // The version is stored even when it is refused, here 3.
  OpenGmap(WriteFile("case.gmap", Gmap(3, 1, 1, {7})).c_str(), &gmap);
  EXPECT_EQ(gmap.version, 3);
}

}  // namespace
