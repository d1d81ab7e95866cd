// The map in memory: cell indices, resizing, value colours and definitions,
// the history and the bucket fill.
#include <gtest/gtest.h>

#include <random>

#include "ide/editors/core/tilemap.h"

namespace tilemap_model_test {

TEST(TilemapModel, StartsAsTheEditorsEmptyMap) {
  TTilemap map;
  EXPECT_EQ(map.MapWidth, 20);
  EXPECT_EQ(map.MapHeight, 15);
  EXPECT_EQ(map.Tiles, std::vector<int16_t>(300, -1));
  EXPECT_EQ(map.CellValues, std::vector<uint8_t>(300, 0));
  // CellIndex is row-major, x + y * MapWidth, so (3, 2) gives 3 + 2 * 20 = 43. Any coordinate
  // outside 0..19 by 0..14 gives -1.
  EXPECT_EQ(map.CellIndex(3, 2), 43);
  EXPECT_EQ(map.CellIndex(-1, 0), -1);
  EXPECT_EQ(map.CellIndex(20, 0), -1);
  EXPECT_EQ(map.CellIndex(0, 15), -1);
  ASSERT_EQ(map.ValueDefinitions.size(), 6u);
  EXPECT_EQ(map.ValueDefinitions[5].Name, QStringLiteral("Spawn"));
  // Red is 255 in a TColor, as the default "Wall".
  EXPECT_EQ(map.ValueDefinitions[1].Color, 255u);
  EXPECT_EQ(ColorFromTColor(map.ValueColors[1]), QColor(255, 0, 0));
  EXPECT_EQ(ColorFromTColor(map.ValueColors[4]), QColor(255, 0, 255));  // Lava's
  EXPECT_EQ(ColorFromTColor(map.ValueColors[6]), QColor(0, 255, 255));
  // An id without a definition gets a generated colour whose channels are id * 17, id * 31 and id
  // * 53, each modulo 256. For 100 that is 164, 28 and 180.
  EXPECT_EQ(ColorFromTColor(map.ValueColors[100]), QColor(100 * 17 % 256, 100 * 31 % 256, 100 * 53 % 256));
}

TEST(TilemapModel, DefinitionsSetTheirColourAndRemovalKeepsIt) {
  TTilemap map;
  // SetDefinition returns true when it adds a new id, appended at the end.
  EXPECT_TRUE(map.SetDefinition(9, QStringLiteral("Ice"), 0x00FFFF));
  EXPECT_EQ(map.ValueColors[9], 0x00FFFFu);
  EXPECT_EQ(map.ValueDefinitions.back().Id, 9);
  map.ValueDefinitions[1].Description = QStringLiteral("kept");
  // For an existing id it returns false and updates the name and colour, but keeps the
  // description.
  EXPECT_FALSE(map.SetDefinition(1, QStringLiteral("Rock"), 0x111111));
  EXPECT_EQ(map.ValueDefinitions[1].Name, QStringLiteral("Rock"));
  EXPECT_EQ(map.ValueDefinitions[1].Description, QStringLiteral("kept"));
  EXPECT_EQ(map.ValueName(1), QStringLiteral("Rock"));
  EXPECT_EQ(map.ValueName(77), QStringLiteral("Value 77"));
  map.ValueColors[3] = 0x123456;
  // Restoring the defaults resets the colours of the default ids (3 goes back to 0x00FF00). Id 9's
  // colour stays, so removing a definition keeps its colour.
  map.SetDefaultValueDefinitions();
  EXPECT_EQ(map.ValueColors[3], 0x00FF00u);
  EXPECT_EQ(map.ValueColors[1], 0x0000FFu);
  EXPECT_EQ(map.ValueColors[9], 0x00FFFFu);
}

TEST(TilemapModel, ResizeKeepsTheTopLeftAndUndoRestoresIt) {
  TTilemap map;
  TilemapHistory history;
  for (int i = 0; i < 300; ++i) {
    map.Tiles[i] = static_cast<int16_t>(i);
    map.CellValues[i] = static_cast<uint8_t>(i % 7);
  }
  const TTilemap before = map;
  // Resizing to the current size changes nothing and returns false.
  EXPECT_FALSE(map.ResizeMapKeep(20, 15));
  history.PushUndo(map);
  // Cells keep their coordinates. Going from 20x15 to 10x20, new cell (x, y) holds old cell x + y
  // * 20 for rows 0..14, and rows 15..19 start as empty tiles with value 0.
  ASSERT_TRUE(map.ResizeMapKeep(10, 20));
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 10; ++x) {
      const int i = x + y * 10;
      EXPECT_EQ(map.Tiles[i], y < 15 ? x + y * 20 : -1) << x << "," << y;
      EXPECT_EQ(map.CellValues[i], y < 15 ? (x + y * 20) % 7 : 0) << x << "," << y;
    }
  }
  // The push happened before the resize, so Undo restores the 20x15 size and both layers, and Redo
  // re-applies 10x20.
  ASSERT_TRUE(history.Undo(map));
  EXPECT_EQ(map.MapWidth, 20);
  EXPECT_EQ(map.MapHeight, 15);
  EXPECT_EQ(map.Tiles, before.Tiles);
  EXPECT_EQ(map.CellValues, before.CellValues);
  ASSERT_TRUE(history.Redo(map));
  EXPECT_EQ(map.MapWidth, 10);
  EXPECT_EQ(map.MapHeight, 20);
}

TEST(TilemapModel, KeepsAHundredUndoStepsAndEveryRedo) {
  TTilemap map;
  TilemapHistory history;
  for (int edit = 1; edit <= 101; ++edit) {
    history.PushUndo(map);
    map.Tiles[0] = static_cast<int16_t>(edit);
  }
  // Snapshot k is pushed before edit k, so it holds Tiles[0] = k - 1. Of 101 snapshots, the oldest
  // (holding 0) is dropped at the cap of 100, so after every undo the map holds 1.
  EXPECT_EQ(history.UndoCount(), 100u);
  int undone = 0;
  while (history.Undo(map)) ++undone;
  EXPECT_EQ(undone, 100);
  EXPECT_EQ(map.Tiles[0], 1);  // the first edit cannot be undone
  EXPECT_EQ(history.RedoCount(), 100u);
  while (history.Redo(map)) {
  }
  EXPECT_EQ(map.Tiles[0], 101);
  history.Undo(map);
  history.PushUndo(map);
  // A push after an undo empties the redo stack.
  EXPECT_EQ(history.RedoCount(), 0u);
  history.ClearHistory();
  EXPECT_EQ(history.UndoCount(), 0u);
  EXPECT_FALSE(history.Undo(map));
}

TEST(TilemapModel, BucketFillsTheFourConnectedRegionOfTheStartValue) {
  // 0 cells around a diagonal wall of 1: the fill does not cross corners.
  std::vector<uint8_t> layer = {
      0, 0, 1, 0,  //
      0, 1, 0, 0,  //
      1, 0, 0, 2,  //
  };
  // Starting at (0, 0), where the value is 0, only the three zeros linked by edges become 5. The
  // zeros past the diagonal of 1s are not reached. The fill returns true when a cell changed.
  ASSERT_TRUE(BucketFill<uint8_t>(layer, 4, 3, 0, 0, 5));
  EXPECT_EQ(layer, (std::vector<uint8_t>{5, 5, 1, 0, 5, 1, 0, 0, 1, 0, 0, 2}));
  // Filling with the value already there returns false, as does a start outside the width (x = 4).
  EXPECT_FALSE(BucketFill<uint8_t>(layer, 4, 3, 0, 0, 5));
  EXPECT_FALSE(BucketFill<uint8_t>(layer, 4, 3, 4, 0, 7));
  // From (3, 0) the other zero region becomes 9, and the 2 at (3, 2) stays because it is a
  // different value.
  ASSERT_TRUE(BucketFill<uint8_t>(layer, 4, 3, 3, 0, 9));
  EXPECT_EQ(layer, (std::vector<uint8_t>{5, 5, 1, 9, 5, 1, 9, 9, 1, 9, 9, 2}));
}

// Checks BucketFill against a plain stack fill on 100 random maps of 1 to 12 cells a side, with
// values -1, 0 and 1. The fixed seed 7 makes every run the same.
TEST(TilemapModel, BucketFillAgreesWithAPlainSearchOnRandomMaps) {
  std::mt19937 random(7);
  for (int round = 0; round < 100; ++round) {
    const int width = 1 + static_cast<int>(random() % 12);
    const int height = 1 + static_cast<int>(random() % 12);
    std::vector<int16_t> layer(static_cast<size_t>(width * height));
    for (auto& cell : layer) cell = static_cast<int16_t>(static_cast<int>(random() % 3) - 1);
    const int x = static_cast<int>(random() % width);
    const int y = static_cast<int>(random() % height);
    std::vector<int16_t> expected = layer;
    const int16_t old = layer[x + y * width];
    const int16_t value = 7;
    std::vector<std::pair<int, int>> stack = {{x, y}};
    while (!stack.empty()) {
      auto [cx, cy] = stack.back();
      stack.pop_back();
      // The reference skips cells out of range or not holding the start value. Filled cells become
      // 7, which no random cell holds, so each cell is filled once and the loop ends.
      if (cx < 0 || cy < 0 || cx >= width || cy >= height || expected[cx + cy * width] != old) continue;
      expected[cx + cy * width] = value;
      stack.insert(stack.end(), {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}});
    }
    BucketFill<int16_t>(layer, width, height, x, y, value);
    EXPECT_EQ(layer, expected) << round;
  }
}

}  // namespace tilemap_model_test
