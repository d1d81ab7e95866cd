// The GridMap module: cells, settings, queries, GMAP loading and the searches
// as scripts call them, failures included.
#include "media_modules_fixture.h"

namespace {

// Each test starts with the GridMap module opened on top of the fixture.
class GridMapModuleTest : public MediaModulesTest {
 protected:
  void SetUp() override {
    MediaModulesTest::SetUp();
    grids = Open(NativeModuleIndexOf_GridMap);
  }
  // A new width x height grid map made through the module's new, passed through Hold.
  Value Grid(int width, int height) { return Hold(Call(grids, "new", {width, height})); }
  // Writes raw bytes to the fixture's path for the name, so the tests can build valid and broken
  // GMAP files byte by byte.
  void WriteGmap(const char* name, std::vector<uint8_t> bytes) {
    FILE* file = std::fopen(PathOf(name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  // The module itself as an argument, placed first in the CallCase rows that call module-level
  // functions.
  Arg Self() { return Arg::Of(ObjValue(grids)); }
  ObjModule* grids = nullptr;
};

// A method name, its arguments and the rendered result that InvokeShown should give on a grid.
struct Row {
  const char* name;
  std::vector<Arg> args;
  const char* expected;
};

TEST_F(GridMapModuleTest, CellsSettingsAndQueries) {
  Value grid = Grid(3, 2);
  // Cells keep the low 8 bits: 300 becomes 300 - 256 = 44, and so does emptyTile. find returns
  // flat x, y pairs. count(256) gives the 6 - 2 = 4 zero cells. Error messages name setCell,
  // getCell and similar, not the script's short names. wrapX accepts 2 but not 1.0. elasticity set
  // to 3 reads back 1.0.
  const Row rows[] = {
      {"get", {1, 1}, "0"},
      {"set", {2, 0, 7}, "nil"},
      {"set", {0, 1, 263}, "nil"},  // low 8 bits: 7
      {"find", {7}, "[2, 0, 0, 1]"},
      {"count", {7}, "2"},
      {"count", {256}, "4"},  // 256 counts the zeros
      {"has", {7}, "true"},
      {"has", {8}, "false"},
      {"set", {1, 1, 300}, "nil"},
      {"get", {1, 1}, "44"},
      {"set", {3, 0, 1}, "ERR_INDEX_OUT_OF_RANGE: Cell coordinates (3,0) out of range for grid size 3x2."},
      {"get", {0, -1}, "ERR_INDEX_OUT_OF_RANGE: Cell coordinates (0,-1) out of range for grid size 3x2."},
      {"set", {1, 1}, "ERR_INVALID_ARG_NUMBER: Method 'setCell' expects 3 arguments (x, y, value)."},
      {"set", {1, 1, 2.0}, "ERR_TYPE_MISMATCH: Arguments for 'setCell' must be (integer, integer, byte)."},
      {"get", {1}, "ERR_INVALID_ARG_NUMBER: Method 'getCell' expects 2 arguments (x, y)."},
      {"get", {1.0, 1}, "ERR_TYPE_MISMATCH: Arguments for 'getCell' must be (integer, integer)."},
      {"width", {}, "3"},
      {"height", {}, "2"},
      {"width", {1}, "ERR_INVALID_ARG_NUMBER: Method 'getWidth' expects no arguments."},
      {"height", {1}, "ERR_INVALID_ARG_NUMBER: Method 'getHeight' expects no arguments."},
      {"tSize", {}, "[0, 0]"},
      {"tSize", {16, 8}, "nil"},
      {"tSize", {}, "[16, 8]"},
      {"tSize", {0, 16}, "ERR_INVALID_VALUE: Tile size must be between 1 and 255 (got 0 x 16)."},
      {"tSize", {16}, "ERR_INVALID_ARG_NUMBER: Method 'setTileSize' expects 0 or 2 arguments."},
      {"tSize", {16, "8"}, "ERR_TYPE_MISMATCH: Arguments for 'setTileSize' must be integers (width, height)."},
      {"tEmpty", {}, "255"},
      {"tEmpty", {300}, "true"},
      {"tEmpty", {}, "44"},
      {"tEmpty", {1, 2}, "ERR_INVALID_ARG_NUMBER: In 'emptyTile', invalid number of arguments."},
      {"tEmpty", {"0"}, "ERR_TYPE_MISMATCH: In 'emptyTile', argument must be an integer (0..255)."},
      {"count", {}, "ERR_INVALID_ARG_NUMBER: Method 'count' expects 1 argument (value)."},
      {"find", {1.5}, "ERR_TYPE_MISMATCH: Argument for 'findAll' must be an integer (0..255)."},
      {"has", {1, 2}, "ERR_INVALID_ARG_NUMBER: Method 'contains' expects 1 argument (value)."},
      {"clear", {}, "ERR_INVALID_ARG_NUMBER: Method 'clear' expects 1 parameter (value:integer 0..255)."},
      {"clear", {Arg::Nil()}, "ERR_TYPE_MISMATCH: Argument for 'clear' must be an integer (0..255)."},
      // Properties: read with no argument, written with one.
      {"x", {}, "0.0"},
      {"x", {12.5}, "nil"},
      {"x", {}, "12.5"},
      {"y", {"1"}, "ERR_INVALID_VALUE: In 'y', argument must be a number."},
      {"wrapX", {2}, "nil"},
      {"wrapX", {}, "true"},
      {"wrapX", {1.0}, "ERR_TYPE_MISMATCH: In 'wrapX', argument must be a boolean."},
      {"bouncy", {"no"}, "ERR_TYPE_MISMATCH: In 'bouncy', argument must be a boolean."},
      {"elasticity", {3}, "nil"},
      {"elasticity", {}, "1.0"},
      {"elasticity", {true}, "ERR_TYPE_MISMATCH: In 'elasticity', argument must be a number."},
      {"tileset", {}, "nil"},
      {"tileset", {5}, "ERR_TYPE_MISMATCH: In 'tileset', argument must be a Bitmap or nil."},
      {"solids", {Arg::Of(List({1, 2}))}, "nil"},
      {"solids", {}, "[1, 2]"},
      {"platforms", {"x"}, "ERR_TYPE_MISMATCH: In 'platforms', argument must be a list or nil."},
      {"hits", {}, "ERR_INVALID_ARG_NUMBER: Method 'hits' expects 1 argument (sprite or list of sprites)."},
      {"hits", {5}, "ERR_TYPE_MISMATCH: Argument must be a sprite or list of sprites."},
      {"hits", {Arg::Of(List({}))}, "[]"},
  };
  // Each row runs in its own Scope, and the name and argument count identify a failing row.
  for (const Row& row : rows) {
    Scope scope;
    EXPECT_EQ(InvokeShown(grid, row.name, row.args), row.expected) << row.name << "/" << row.args.size();
  }
  // A clone keeps the cells only.
  Value copy = Hold(Invoke(grid, "clone", {}));
  // The original's 16 x 8 tiles, [1, 2] solids, x of 12.5 and empty tile 44 are not carried: the
  // copy reads the defaults.
  EXPECT_EQ(InvokeShown(copy, "find", {7}), "[2, 0, 0, 1]");
  EXPECT_EQ(InvokeShown(copy, "tSize", {}), "[0, 0]");
  EXPECT_EQ(InvokeShown(copy, "solids", {}), "nil");
  EXPECT_EQ(InvokeShown(copy, "x", {}), "0.0");
  EXPECT_EQ(InvokeShown(copy, "tEmpty", {}), "255");
  // All six cells of the 3 x 2 grid become 9.
  Invoke(grid, "clear", {9});
  EXPECT_EQ(InvokeShown(grid, "count", {9}), "6");
  // describe returns a heap string, and the caller frees it with std::free.
  char* name = AsAbstract(grid)->describe(AsAbstract(grid));
  EXPECT_STREQ(name, "<gridmap>");
  std::free(name);
}

TEST_F(GridMapModuleTest, NewAndLoad) {
  // -1 is read as unsigned: 4294967295. 65535 x 65535 is rejected as well.
  const CallCase cases[] = {
      {"new", {Self(), 0, 5}, "ERR_INVALID_VALUE: Grid dimensions must be positive (got 0 x 5)."},
      {"new", {Self(), -1, 5}, "ERR_INVALID_VALUE: Grid dimensions too large: 4294967295 x 5."},
      {"new", {Self(), 70000, 1}, "ERR_INVALID_VALUE: Grid dimensions too large: 70000 x 1."},
      {"new", {Self(), 65535, 65535}, "ERR_INVALID_VALUE: Grid dimensions too large: 65535 x 65535."},
      {"new", {Self(), 3}, "ERR_INVALID_ARG_NUMBER: Function 'GridMap.new' expects 2 parameters (width:int, height:int)."},
      {"new", {Self(), 3, 2.0}, "ERR_TYPE_MISMATCH: Arguments for 'GridMap.new' must be integers (width, height)."},
      {"load", {Self()}, "ERR_INVALID_ARG_NUMBER: Function 'GridMap.load' expects 1 parameter (filename:string)."},
      {"load", {Self(), 1}, "ERR_TYPE_MISMATCH: Argument for 'GridMap.load' must be a string (filename)."},
  };
  ExpectMethods(grids->members, cases);

  // The bytes give the layout: "GMAP", version 1, width and height as two little-endian bytes each
  // (3 and 2), tile width and height (16, 16), one more byte, then width * height cells row by
  // row. Cell (1, 1) is index 1 * 3 + 1 = 4, which holds 0xFE = 254.
  WriteGmap("level1_tiles.gmap", {'G', 'M', 'A', 'P', 1, 3, 0, 2, 0, 16, 16, 0, 0, 1, 0xFF, 2, 0xFE, 0xFF});
  WriteGmap("short.gmap", {'G', 'M', 'A', 'P', 1});
  WriteGmap("signature.gmap", {'G', 'M', 'A', 'X', 1, 1, 0, 1, 0, 8, 8, 0, 0});
  WriteGmap("version.gmap", {'G', 'M', 'A', 'P', 2, 1, 0, 1, 0, 8, 8, 0, 0});
  // Exactly the 12 header bytes, with a width of 0.
  WriteGmap("zero.gmap", {'G', 'M', 'A', 'P', 1, 0, 0, 5, 0, 8, 8, 0});
  // 2 x 2 needs 4 cell bytes, but only 3 follow.
  WriteGmap("truncated.gmap", {'G', 'M', 'A', 'P', 1, 2, 0, 2, 0, 8, 8, 0, 1, 2, 3});
  // 0xFFFF x 0xFFFF = 4294836225 cells. load accepts dimensions that new rejects, and fails on the
  // short read instead.
  WriteGmap("absurd.gmap", {'G', 'M', 'A', 'P', 1, 0xFF, 0xFF, 0xFF, 0xFF, 8, 8, 0, 1, 2, 3});
  // The name with a flash: prefix still reaches the file written above.
  Value loaded = Hold(Call(grids, "load", {"flash:level1_tiles.gmap"}));
  ASSERT_TRUE(IsObjKind(OBJ_ABSTRACT, loaded)) << Show(loaded);
  EXPECT_EQ(InvokeShown(loaded, "tSize", {}), "[16, 16]");
  EXPECT_EQ(InvokeShown(loaded, "get", {1, 0}), "1");
  EXPECT_EQ(InvokeShown(loaded, "get", {1, 1}), "254");
  EXPECT_EQ(InvokeShown(loaded, "count", {255}), "2");
  const CallCase files[] = {
      {"load", {Self(), "missing.gmap"}, ""},
      {"load", {Self(), "short.gmap"}, "ERR_INVALID_FORMAT: Invalid GMAP file: header too short."},
      {"load", {Self(), "signature.gmap"}, "ERR_INVALID_FORMAT: Invalid GMAP file: bad signature."},
      {"load", {Self(), "version.gmap"}, "ERR_INVALID_FORMAT: Unsupported GMAP version 2."},
      {"load", {Self(), "zero.gmap"}, "ERR_INVALID_VALUE: Invalid GMAP: zero dimensions (0 x 5)."},
      {"load", {Self(), "truncated.gmap"}, "ERR_INVALID_FORMAT: GMAP data truncated (read 3, expected 4)."},
      {"load", {Self(), "absurd.gmap"}, "ERR_INVALID_FORMAT: GMAP data truncated (read 3, expected 4294836225)."},
  };
  for (const CallCase& c : files) {
    Scope scope;
    std::string shown = Show(CallNative(&grids->members, c.name, c.args, true));
    if (c.expected[0] == '\0') {
      // The missing-file message holds the fixture's full path, so it is built at run time.
      EXPECT_EQ(shown, "ERR_FILE_NOT_FOUND: Cannot open file '" + PathOf("missing.gmap") + "'.");
    } else {
      EXPECT_EQ(shown, c.expected);
    }
  }
}

TEST_F(GridMapModuleTest, Searches) {
  // . . # .
  // . . # .
  // . . . .
  Value grid = Grid(4, 3);
  // Walls at (2, 0) and (2, 1) become solid through the solids list, and the target 5 sits at (3,
  // 0), behind them.
  Invoke(grid, "set", {2, 0, 1});
  Invoke(grid, "set", {2, 1, 1});
  Invoke(grid, "solids", {Arg::Of(List({1}))});
  Invoke(grid, "set", {3, 0, 5});
  // Paths are flat x, y lists from start to goal inclusive, in four-way steps. Reaching (3, 0)
  // means going around the wall through row 2: eight cells. nearest returns the same route to the
  // 5, or nil when no cell holds the target. around lists neighbour values: two for the corner,
  // four once wrapping is on, and eight for (1, 1), two of them the walls. see is blocked by the 1
  // at (2, 0) on row 0, but not on row 2, and not by 9 or an empty list.
  const Row rows[] = {
      {"path", {0, 0, 2, 2}, "[0, 0, 1, 0, 1, 1, 1, 2, 2, 2]"},
      {"path", {0, 0, 0, 0}, "[0, 0]"},  // to itself: the one cell
      {"path", {0, 0, 2, 0}, "nil"},     // a solid goal
      {"path", {0, 0, 3, 0}, "[0, 0, 1, 0, 1, 1, 1, 2, 2, 2, 3, 2, 3, 1, 3, 0]"},
      {"path", {0, 0, 4, 0}, "ERR_INDEX_OUT_OF_RANGE: Coordinates out of grid."},
      {"path", {0, 0, 1}, "ERR_INVALID_ARG_NUMBER: Method 'path' expects 4 arguments (sx, sy, gx, gy)."},
      {"path", {0, 0, 1, 1.0}, "ERR_TYPE_MISMATCH: Coordinates for 'path' must be integers (sx, sy, gx, gy)."},
      {"nearest", {5, 0, 0}, "[0, 0, 1, 0, 1, 1, 1, 2, 2, 2, 3, 2, 3, 1, 3, 0]"},
      {"nearest", {5, 3, 0}, "[3, 0]"},
      {"nearest", {9, 0, 0}, "nil"},
      {"nearest", {Arg::Of(List({5})), 0, 0, 0}, "[0, 0, 1, 0, 1, 1, 1, 2, 2, 2, 3, 2, 3, 1, 3, 0]"},
      {"nearest", {5, 0, 0, Arg::Of(Array({0, 5})), true}, "[0, 0, 3, 0]"},  // wrapped to the left
      {"nearest", {5, 0, 0, 0, "no"}, "[0, 0, 1, 0, 1, 1, 1, 2, 2, 2, 3, 2, 3, 1, 3, 0]"},  // another kind: off
      {"nearest", {5, 0}, "ERR_INVALID_ARG_NUMBER: Method expects 3 to 5 arguments (targets, sx, sy [, passables, allowWrap])."},
      {"nearest", {"5", 9, 9}, "ERR_TYPE_MISMATCH: Argument 'targets' must be an int, list or array."},
      {"nearest", {5, 0.0, 0}, "ERR_TYPE_MISMATCH: Coordinates sx, sy must be integers."},
      {"nearest", {5, 9, 0}, "ERR_INDEX_OUT_OF_RANGE: Start (9,0) out of bounds."},
      {"nearest", {5, 0, 0, "x"}, "ERR_TYPE_MISMATCH: Argument 'passables' must be an int, list or array."},
      {"around", {0, 0}, "[0, 0]"},
      {"around", {1, 1, true}, "[0, 0, 0, 1, 0, 1, 0, 0]"},
      {"around", {0, 0, false, 1}, "[0, 0, 5, 0]"},
      {"around", {0, 0, 1.0}, "ERR_TYPE_MISMATCH: Third argument for 'getNeighbors' must be a boolean."},
      {"around", {0, 0, true, "x"}, "ERR_TYPE_MISMATCH: Fourth argument for 'getNeighbors' must be a boolean."},
      {"around", {4, 0}, "ERR_INDEX_OUT_OF_RANGE: Coordinates (4,0) out of range for grid size 4x3."},
      {"around", {0}, "ERR_INVALID_ARG_NUMBER: Method 'getNeighbors' expects 2..4 args (x, y [, use8Neighbors [, allowWrap]])."},
      {"around", {0, "0"}, "ERR_TYPE_MISMATCH: Coordinates for 'getNeighbors' must be integers (x, y)."},
      {"dir", {3, 0}, "2"},  // 5 above a 0
      {"dir", {0, 0}, "0"},
      {"dir", {3, 0, "x"}, "ERR_TYPE_MISMATCH: Third argument for 'getDirection' must be a boolean."},
      {"dir", {3}, "ERR_INVALID_ARG_NUMBER: Method 'getDirection' expects 2..3 args (x, y [, use8Directions])."},
      {"dir", {3, -1}, "ERR_INDEX_OUT_OF_RANGE: Coordinates (3,-1) out of range for grid size 4x3."},
      {"see", {0, 0, 3, 0, 1}, "false"},
      {"see", {0, 2, 3, 2, 1}, "true"},
      {"see", {0, 0, 2, 0, 1}, "true"},  // the wall at the end is not tested
      {"see", {0, 0, 3, 0, 9}, "true"},
      {"see", {0, 0, 3, 0, Arg::Of(Array({}))}, "true"},
      {"see", {0, 0, 3, 0}, "ERR_INVALID_ARG_NUMBER: Method 'canSee' expects 5 args (x1, y1, x2, y2, blocking)."},
      {"see", {0, 0, 3.0, 0, 1}, "ERR_TYPE_MISMATCH: Coordinates for 'canSee' must be integers (x1, y1, x2, y2)."},
      {"see", {0, 0, 4, 0, "x"}, "ERR_INDEX_OUT_OF_RANGE: Coordinates out of range for grid size 4x3."},
      {"see", {0, 0, 3, 0, "x"}, "ERR_TYPE_MISMATCH: Argument 'blocking' must be an int, list or array of cell values."},
      {"dMap", {}, "ERR_INVALID_ARG_NUMBER: Method 'dMap' expects 1..3 args (targets [, passables, allowWrap])."},
      {"dMap", {"5"}, "ERR_TYPE_MISMATCH: Argument 'targets' must be an int, list or array of cell values."},
      {"dMap", {5, 2.5}, "ERR_TYPE_MISMATCH: Argument 'passables' must be an int, list or array."},
  };
  for (const Row& row : rows) {
    Scope scope;
    EXPECT_EQ(InvokeShown(grid, row.name, row.args), row.expected) << row.name << "/" << row.args.size();
  }
  // A distance map is a new grid map of the same size.
  Value distances = Hold(Invoke(grid, "dMap", {5}));
  // The target cell reads 0, the wall 255, and (0, 0) 7: one per step of the eight-cell path.
  EXPECT_EQ(InvokeShown(distances, "get", {3, 0}), "0");
  EXPECT_EQ(InvokeShown(distances, "get", {2, 0}), "255");
  EXPECT_EQ(InvokeShown(distances, "get", {0, 0}), "7");
  EXPECT_EQ(InvokeShown(distances, "dir", {0, 0}), "2");
  Value all = Hold(Invoke(grid, "dMap", {5, 0, true}));  // only zeros pass, wrapping
  // Passing only zeros with wrapping, (0, 0) is one step from (3, 0).
  EXPECT_EQ(InvokeShown(all, "get", {0, 0}), "1");
  // No cell holds the target, so all 12 cells read 255.
  EXPECT_EQ(InvokeShown(Hold(Invoke(grid, "dMap", {300})), "count", {255}), "12");

  // wrapY alone makes searches wrap both ways.
  Invoke(grid, "wrapY", {true});
  // With wrapping, (3, 0) is a direct neighbour of (0, 0).
  EXPECT_EQ(InvokeShown(grid, "path", {0, 0, 3, 0}), "[0, 0, 3, 0]");
}

}  // namespace
