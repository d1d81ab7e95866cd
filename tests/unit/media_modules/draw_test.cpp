// The Draw module: argument errors, and each primitive's key pixels and
// extents read back from the software renderer of a dummy window whose view
// (200 x 100) sits at (60, 70).
#include <sys/resource.h>

#include "media_modules_fixture.h"

namespace {

// Pixel returns colours as "r,g,b" strings, and these are the ones the tests compare.
constexpr const char* kWhite = "255,255,255";
constexpr const char* kBlack = "0,0,0";
constexpr const char* kRed = "255,0,0";
constexpr const char* kGreen = "0,255,0";
constexpr const char* kBlue = "0,0,255";

// Each test starts with a 200 x 100 view set before OpenWindow, then the Draw and GridMap modules
// opened.
class DrawTest : public MediaModulesTest {
 protected:
  void SetUp() override {
    MediaModulesTest::SetUp();
    ObjModule* displayModule = Open(NativeModuleIndexOf_Display);
    Call(displayModule, "viewWidth", {200});
    Call(displayModule, "viewHeight", {100});
    OpenWindow();
    // Kept so that every test can call Draw and make grid maps.
    draw = Open(NativeModuleIndexOf_Draw);
    grids = Open(NativeModuleIndexOf_GridMap);
  }
  // Writes a BMP with the given pixels, then loads it through the Bitmap module's load. Any colour
  // key is appended after the file name. The result goes through Hold before it is returned.
  Value Bitmap(const char* name, int width, int height, const std::vector<int>& colours, std::vector<Arg> key = {}) {
    WriteBmp(name, width, height, colours);
    std::vector<Arg> args{name};
    args.insert(args.end(), key.begin(), key.end());
    return Hold(Call(Open(NativeModuleIndexOf_Bitmap), "load", args));
  }
  ObjModule* draw = nullptr;
  ObjModule* grids = nullptr;
};

// Returned errors from Draw's natives, one row per call, rendered with Show.
TEST_F(DrawTest, ArgumentFailuresAreErrorValues) {
  Value bitmap = Bitmap("one.bmp", 1, 1, {0xFFFFFF});
  // 15 bytes: a 4 x 4 image (16 bytes) overruns it by one, while 5 x 3 = 15 fits exactly.
  Value buffer = Hold(Call(Open(NativeModuleIndexOf_Bytes), "new", {15}));
  Value palette = Array({0, 0xFFFFFF});
  Value grid = Hold(Call(grids, "new", {2, 2}));
  struct Row {
    const char* name;
    std::vector<Arg> args;
    const char* expected;
  };
  // Several rules are fixed here. The polygon list must hold an even count of numbers: 3 numbers
  // fail, while 4 numbers (two points) return true without drawing. A filled flag of 1 is
  // rejected, as with circle. bitmapBatch needs an Array, not a List, of an even count of numbers.
  // A bytes width of 0 returns nil.
  const Row rows[] = {
      {"sprite", {}, "Error(9)"},
      {"sprite", {5}, "Error(7)"},
      {"sprite", {Arg::Of(List({1, "x"}))}, "nil"},  // elements that are no sprites are skipped
      {"bitmap", {1, 2}, "Error(9)"},
      {"bitmap", {1, 2, 3}, "Error(7)"},
      {"bitmap", {"1", 2, Arg::Of(bitmap)}, "Error(7)"},
      {"bitmap", {1, 2, Arg::Of(bitmap), "90"}, "Error(7)"},
      {"bitmapOpaque", {1, 2, Arg::Of(bitmap), 1, 1}, "Error(9)"},
      {"bytes", {0, 0, 4, 4, Arg::Of(buffer)}, "Error(9)"},
      {"bytes", {0, 0, 4, 4, Arg::Of(buffer), Arg::Of(List({0}))}, "Error(7)"},
      {"bytes", {0, 0, 4.0, 4, Arg::Of(buffer), Arg::Of(palette)}, "Error(7)"},
      {"bytes", {0, 0, 4, 4, Arg::Of(buffer), Arg::Of(palette)}, "Error(11)"},  // 16 > 15 bytes
      {"bytes", {0, 0, 5, 3, Arg::Of(buffer), Arg::Of(palette)}, "nil"},
      {"bytes", {0, 0, 0, 3, Arg::Of(buffer), Arg::Of(palette)}, "nil"},
      {"circle", {1, 2}, "Error(9)"},
      {"circle", {1, 2, 3, 1}, "Error(7)"},  // filled must be true or false
      {"line", {1, 2, 3}, "Error(9)"},
      {"line", {1, 2, 3, "4"}, "Error(7)"},
      {"ellipse", {1, 2, 3}, "Error(9)"},
      {"ellipse", {1, 2, 3, 4, Arg::Nil()}, "Error(7)"},
      {"rect", {1, 2, 3, 4, true, 1}, "Error(9)"},
      {"rect", {1, 2, 3, Arg::Nil()}, "Error(7)"},
      {"polygon", {}, "Error(9)"},
      {"polygon", {5}, "Error(7)"},
      {"polygon", {Arg::Of(List({0, 0, 10}))}, "Error(8)"},
      {"polygon", {Arg::Of(List({0, 0, 10, 0}))}, "true"},  // two points: nothing drawn
      {"polygon", {Arg::Of(List({0, 0, "a", 1, 2, 3}))}, "Error(7)"},
      {"polygon", {Arg::Of(List({0, 0, 9, 0, 5, 5})), 1}, "Error(7)"},
      {"color", {"red"}, "Error(7)"},
      {"colorBG", {1.5}, "Error(7)"},
      {"setPixel", {}, "Error(9)"},
      {"setPixel", {Arg::Of(List({1}))}, "Error(8)"},
      {"setPixel", {"1,2"}, "Error(7)"},
      {"setPixel", {1, "2"}, "Error(7)"},
      {"getPixel", {1}, "Error(9)"},
      {"getPixel", {1, "2"}, "Error(7)"},
      {"cls", {1, 2}, "Error(9)"},
      {"cls", {"black"}, "Error(7)"},
      {"text", {1, 2}, "Error(9)"},
      {"text", {1, 2, 3}, "Error(7)"},
      {"text", {1, 2, "a", "red"}, "Error(7)"},
      {"text", {1, 2, ""}, "nil"},
      {"font", {1, 2}, "Error(9)"},
      {"gridBitmap", {Arg::Of(grid), 1, Arg::Of(bitmap), 0, 0, 8}, "Error(9)"},
      {"gridBitmap", {Arg::Of(bitmap), 1, Arg::Of(bitmap), 0, 0, 8, 8}, "Error(7)"},
      {"gridBitmap", {Arg::Of(grid), 1.0, Arg::Of(bitmap), 0, 0, 8, 8}, "Error(7)"},
      {"bitmapBatch", {Arg::Of(bitmap)}, "Error(9)"},
      {"bitmapBatch", {Arg::Of(bitmap), Arg::Of(List({1, 2}))}, "Error(7)"},
      {"bitmapBatch", {Arg::Of(bitmap), Arg::Of(Array({1}))}, "Error(8)"},
      {"bitmapBatch", {Arg::Of(bitmap), Arg::Of(Array({1, 2, 3}))}, "Error(8)"},
  };
  // Each row runs in its own Scope, and the name and argument count identify a failing row.
  for (const Row& row : rows) {
    Scope scope;
    EXPECT_EQ(Shown(draw, row.name, row.args), row.expected) << row.name << "/" << row.args.size();
  }
}

// These failures are raised, not returned. The 15 x 16 bitmap is one pixel too narrow for 16 x 16
// tiles.
TEST_F(DrawTest, FontTilemapAndSceneFailuresRaise) {
  Value narrow = Bitmap("narrow.bmp", 15, 16, std::vector<int>(15 * 16, 0));
  Value grid = Hold(Call(grids, "new", {2, 2}));
  Value untiled = Hold(Call(grids, "new", {2, 2}));
  // Only grid gets a tile size. untiled keeps 0 x 0, which triggers the tile size message.
  Invoke(grid, "tSize", {16, 16});
  // Fonts 0..8 are valid. Setting 8 returns true, and reading with no argument then returns 8.
  const CallCase cases[] = {
      {"font", {Arg::Of(ObjValue(draw)), 9}, "ERR_INVALID_VALUE: Font index out of range in 'draw.font(nfont)'. Valid: 0..8."},
      {"font", {Arg::Of(ObjValue(draw)), -1}, "ERR_INVALID_VALUE: Font index out of range in 'draw.font(nfont)'. Valid: 0..8."},
      {"font", {Arg::Of(ObjValue(draw)), 1.0}, "ERR_TYPE_MISMATCH: The \xEF\xBF\xBD" "font\xEF\xBF\xBD property must be an integer."},
      {"font", {Arg::Of(ObjValue(draw)), 8}, "true"},
      {"font", {Arg::Of(ObjValue(draw))}, "8"},
      {"tilemap", {Arg::Of(ObjValue(draw))},
       "ERR_INVALID_ARG_NUMBER: draw.tilemap expects 1 to 3 arguments: (gridmap [, tileset [, emptyTile]])"},
      {"tilemap", {Arg::Of(ObjValue(draw)), Arg::Of(narrow)}, "ERR_TYPE_MISMATCH: First argument must be a GridMap."},
      {"tilemap", {Arg::Of(ObjValue(draw)), Arg::Of(grid)},
       "ERR_INVALID_VALUE: No tileset provided and GridMap has no tileset assigned. Use grid.tileset(bitmap) first."},
      {"tilemap", {Arg::Of(ObjValue(draw)), Arg::Of(grid), Arg::Nil()},
       "ERR_TYPE_MISMATCH: Second argument must be a Bitmap (tileset)."},
      {"tilemap", {Arg::Of(ObjValue(draw)), Arg::Of(grid), Arg::Of(narrow), "0"},
       "ERR_TYPE_MISMATCH: emptyTile must be an integer."},
      {"tilemap", {Arg::Of(ObjValue(draw)), Arg::Of(untiled), Arg::Of(narrow)},
       "ERR_INVALID_VALUE: GridMap tileWidth/tileHeight not set. Use grid.setTileSize(w,h) first."},
      {"tilemap", {Arg::Of(ObjValue(draw)), Arg::Of(grid), Arg::Of(narrow)},
       "ERR_INVALID_VALUE: Tileset too small (15x16) for tile size (16x16)."},
      {"scene", {Arg::Of(ObjValue(draw))}, "ERR_INVALID_ARG_NUMBER: draw.scene expects 1 argument: (scene)"},
      {"scene", {Arg::Of(ObjValue(draw)), Arg::Of(grid)}, "ERR_TYPE_MISMATCH: Argument must be a Scene."},
  };
  // ExpectMethods passes draw itself as the first argument of each call.
  ExpectMethods(draw->members, cases);
}

// Coordinates at the ends of the 32-bit range wrap as 32-bit numbers (no
// overflow for the sanitizers to find) and land outside the window.
TEST_F(DrawTest, FarCoordinatesDrawNothing) {
  // A 4 x 4 grid of 8 x 8 white tiles, so any tile that reached the view would show as white.
  Value dot = Bitmap("far.bmp", 1, 1, {0xFFFFFF});
  Value tiles = Bitmap("tiles.bmp", 8, 8, std::vector<int>(64, 0xFFFFFF));
  Value grid = Hold(Call(grids, "new", {4, 4}));
  Invoke(grid, "tSize", {8, 8});
  Invoke(grid, "tileset", {Arg::Of(tiles)});
  Call(draw, "cls", {0});
  // big is the largest 32-bit int, so big + big and -big + big cross the 32-bit range. Each call
  // must still return nil.
  const int big = 2147483647;
  EXPECT_EQ(Shown(draw, "rect", {big, big, big, big}), "nil");
  EXPECT_EQ(Shown(draw, "rect", {-big, 0, big, 1, true}), "nil");
  EXPECT_EQ(Shown(draw, "gridBitmap", {Arg::Of(grid), 0, Arg::Of(dot), big, big, big, big}), "nil");
  // 1e300 and -1e300 lie far beyond any 32-bit value.
  EXPECT_EQ(Shown(draw, "bitmapBatch", {Arg::Of(dot), Arg::Of(Array({big, -big, 1e300, -1e300}))}), "nil");
  // Each x is beyond the 32-bit range (3e9 > 2147483647). The tilemap is drawn with wrapX both off
  // and on, and returns nil every time.
  for (double x : {3e9, -3e9, 1e30}) {
    Invoke(grid, "x", {x});
    Invoke(grid, "wrapX", {false});
    EXPECT_EQ(Shown(draw, "tilemap", {Arg::Of(grid)}), "nil");
    Invoke(grid, "wrapX", {true});
    EXPECT_EQ(Shown(draw, "tilemap", {Arg::Of(grid)}), "nil");
  }
  Invoke(grid, "x", {-3e9});
  Invoke(grid, "wrapX", {false});
  Call(draw, "cls", {0});
  Call(draw, "tilemap", {Arg::Of(grid)});
  EXPECT_EQ(Pixel(60, 70), kBlack);  // far to the left: nothing in view
}

TEST_F(DrawTest, GetPixelPrintsItsLine) {
  Call(draw, "cls", {0x102030});
  testing::internal::CaptureStdout();
  // 7.9 is printed as 7, so the y coordinate is truncated. 0x102030 splits into R = 0x10 = 16, G =
  // 0x20 = 32, B = 0x30 = 48.
  EXPECT_EQ(Shown(draw, "getPixel", {5, 7.9}), "nil");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Color del p\xEF\xBF\xBDxel en (5, 7): R=16, G=32, B=48, A=255\n");
}

// One primitive call and the window pixels expected after it.
struct PrimitiveCase {
  const char* name;
  std::vector<Arg> args;
  std::vector<std::tuple<int, int, const char*>> pixels;  // window coordinates
};

TEST_F(DrawTest, PrimitivesLandWhereTheirCoordinatesSay) {
  // Some worked cases follow. The filled 4 x 3 rect at window (70, 80) covers 70..73 and 80..82,
  // while the outline leaves (72, 81) black. The ellipse at view (40, 30) is centred on window
  // (100, 100): (109, 100) is inside radius 10, (111, 100) is outside, and (110, 100) lies on the
  // outline. setPixel at 7.5 lands on x 67, so fractions are truncated.
  const PrimitiveCase cases[] = {
      // View coordinates: (10, 10) is window (70, 80).
      {"rect", {10, 10, 4, 3, true}, {{70, 80, kWhite}, {73, 82, kWhite}, {74, 80, kBlack}, {70, 83, kBlack}, {69, 80, kBlack}}},
      {"rect", {10, 10, 4, 3}, {{70, 80, kWhite}, {73, 82, kWhite}, {73, 80, kWhite}, {72, 81, kBlack}, {75, 80, kBlack}}},
      {"ellipse", {40, 30, 10, 5, true}, {{100, 100, kWhite}, {109, 100, kWhite}, {100, 104, kWhite}, {111, 100, kBlack}, {100, 106, kBlack}}},
      {"ellipse", {40, 30, 10, 5}, {{110, 100, kWhite}, {100, 105, kWhite}, {100, 100, kBlack}}},
      {"setPixel", {5, 6}, {{65, 76, kWhite}, {66, 76, kBlack}}},
      {"setPixel", {Arg::Of(List({7.5, 8}))}, {{67, 78, kWhite}}},
      // Window coordinates: nothing added.
      {"circle", {100, 100, 5, true}, {{100, 100, kWhite}, {104, 100, kWhite}, {100, 96, kWhite}, {107, 100, kBlack}}},
      {"circle", {100, 100, 5, false}, {{105, 100, kWhite}, {100, 95, kWhite}, {100, 100, kBlack}}},
      {"line", {80, 90, 90, 90}, {{80, 90, kWhite}, {85, 90, kWhite}, {90, 90, kWhite}, {91, 90, kBlack}, {85, 91, kBlack}}},
      {"polygon", {Arg::Of(List({100, 80, 120, 80, 110, 100})), true}, {{110, 85, kWhite}, {110, 95, kWhite}, {101, 95, kBlack}}},
      {"polygon", {Arg::Of(List({100, 80, 120, 80, 110, 100}))}, {{110, 80, kWhite}, {100, 80, kWhite}, {110, 88, kBlack}}},
      // Everything is clipped to the view: window (20, 20) lies outside it.
      {"circle", {20, 20, 4, true}, {{20, 20, kBlack}}},
  };
  // Each case clears to black, draws in white, then checks its pixels in its own Scope.
  for (const PrimitiveCase& c : cases) {
    Scope scope;
    Call(draw, "cls", {0});
    Call(draw, "color", {0xFFFFFF});
    Call(draw, c.name, c.args);
    for (const auto& [x, y, colour] : c.pixels) {
      EXPECT_EQ(Pixel(x, y), colour) << c.name << "/" << c.args.size() << " at " << x << "," << y;
    }
  }
}

TEST_F(DrawTest, ClsFillsTheWholeWindowAndTextLightsItsBox) {
  // cls with a colour fills even (0, 0) and (319, 239), which lie outside the view (60..259,
  // 70..169). Without an argument it uses colorBG.
  Call(draw, "cls", {0x00FF00});
  EXPECT_EQ(Pixel(0, 0), kGreen);
  EXPECT_EQ(Pixel(319, 239), kGreen);
  Call(draw, "colorBG", {0x0000FF});
  Call(draw, "cls", {});
  EXPECT_EQ(Pixel(0, 0), kBlue);

  Call(draw, "cls", {0});
  // Text at view (0, 0) starts at window (60, 70). At least 41 red pixels must fall in the 32 x 16
  // box from there, while (100, 75) to the right and (61, 95) below stay black.
  Call(draw, "text", {0, 0, "MMMM", 0xFF0000});
  int lit = 0;
  for (int y = 70; y < 86; y++) {
    for (int x = 60; x < 92; x++) lit += Pixel(x, y) == kRed;
  }
  EXPECT_GT(lit, 40);
  EXPECT_EQ(Pixel(100, 75), kBlack);
  EXPECT_EQ(Pixel(61, 95), kBlack);
}

// A text far longer than the window shows what a shorter one shows, and is
// cut before it is rendered: the whole of it would take gigabytes.
TEST_F(DrawTest, TextLongerThanTheWindowIsCutBeforeRendering) {
  // Draws red text at the view origin and returns the 200 x 16 strip under it as '#' for red and
  // '.' otherwise, covering the view's full width.
  auto lineOfText = [&](const std::string& text) {
    Call(draw, "cls", {0});
    Call(draw, "text", {0, 0, text.c_str(), 0xFF0000});
    std::string pixels;
    for (int y = 70; y < 86; y++) {
      for (int x = 60; x < 260; x++) pixels += Pixel(x, y) == kRed ? '#' : '.';
    }
    return pixels;
  };
  const std::string shorter = lineOfText(std::string(400, 'M'));
  rusage before;
  getrusage(RUSAGE_SELF, &before);
  // 1 << 20 = 1048576 characters, against the 400 of the shorter text.
  const std::string longer = lineOfText(std::string(1 << 20, 'M'));
  rusage after;
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(longer, shorter);
  EXPECT_NE(shorter.find('#'), std::string::npos);
  // ru_maxrss is counted in kilobytes, so the peak may grow by less than 256 * 1024 KB.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "kilobytes more at the peak";
  // Multi-byte characters are cut whole; nothing of a text placed past the window is rendered.
  std::string accents;
  // 2^18 copies of a two-byte sequence: 524288 bytes in all.
  for (int i = 0; i < 1 << 18; i++) accents += "\xC3\xA9";
  EXPECT_NE(lineOfText(accents).find('#'), std::string::npos);
  // x = 1000 is far past the 200-pixel-wide view.
  EXPECT_EQ(Shown(draw, "text", {1000, 0, accents.c_str()}), "nil");
}

TEST_F(DrawTest, BitmapsWithTheirColourKey) {
  // 2 x 1: magenta then red. Keyed on magenta, and on black by default.
  Value keyed = Bitmap("keyed.bmp", 2, 1, {0xFF00FF, 0xFF0000}, {0xFF00FF});
  Value black = Bitmap("black.bmp", 2, 1, {0x000000, 0x0000FF});
  // Row 0: the keyed magenta pixel lets the green show, then red. Row 1: black is keyed by
  // default, then blue. Row 2: bitmapOpaque ignores the key, so magenta shows.
  Call(draw, "cls", {0x00FF00});
  Call(draw, "bitmap", {0, 0, Arg::Of(keyed)});
  Call(draw, "bitmap", {0, 1, Arg::Of(black)});
  Call(draw, "bitmapOpaque", {0, 2, Arg::Of(keyed)});
  EXPECT_EQ(Pixel(60, 70), kGreen);
  EXPECT_EQ(Pixel(61, 70), kRed);
  EXPECT_EQ(Pixel(60, 71), kGreen);
  EXPECT_EQ(Pixel(61, 71), kBlue);
  EXPECT_EQ(Pixel(60, 72), "255,0,255");
  // Turned a quarter clockwise about its centre (1, 0): red goes below the centre.
  Call(draw, "cls", {0});
  // View (20, 20) is window (80, 90).
  Call(draw, "bitmap", {20, 20, Arg::Of(keyed), 90});
  EXPECT_EQ(Pixel(80, 90), kRed);
  EXPECT_EQ(Pixel(81, 90), kBlack);

  // One bitmap at each pair; a pair holding something else is skipped.
  Call(draw, "cls", {0});
  // The pairs are (0, 0), (10, "x") and (20, 5). The red half lands at window (61, 70) and (81,
  // 75), while (71, 70), where the skipped pair would have drawn, stays black.
  Call(draw, "bitmapBatch", {Arg::Of(keyed), Arg::Of(Array({0, 0, 10, "x", 20, 5}))});
  EXPECT_EQ(Pixel(61, 70), kRed);
  EXPECT_EQ(Pixel(81, 75), kRed);
  EXPECT_EQ(Pixel(71, 70), kBlack);
}

TEST_F(DrawTest, GridBitmapAndIndexedBytes) {
  Value dot = Bitmap("dot.bmp", 1, 1, {0xFFFFFF});
  Value grid = Hold(Call(grids, "new", {3, 2}));
  Invoke(grid, "set", {2, 0, 7});
  Invoke(grid, "set", {0, 1, 263});  // 263 & 0xFF = 7
  Call(draw, "cls", {0});
  // The dot is drawn at each cell holding 7, from view origin (10, 20) with 5 x 6 cells. Cell (0,
  // 1) gives view (10, 26), which is window (70, 96).
  Call(draw, "gridBitmap", {Arg::Of(grid), 7, Arg::Of(dot), 10, 20, 5, 6});
  EXPECT_EQ(Pixel(80, 90), kWhite);  // cell (2, 0): 10 + 2 * 5, 20
  EXPECT_EQ(Pixel(70, 96), kWhite);  // cell (0, 1)
  EXPECT_EQ(Pixel(70, 90), kBlack);

  // A 2 x 2 image of palette indexes stretched over the whole window: quadrants.
  Value buffer = Hold(Call(Open(NativeModuleIndexOf_Bytes), "new", {4}));
  // Palette indexes 1, 2, 3 and 9, row by row.
  Invoke(buffer, "write", {0, 1});
  Invoke(buffer, "write", {1, 2});
  Invoke(buffer, "write", {2, 3});
  Invoke(buffer, "write", {3, 9});  // no palette entry: black
  Value palette = Array({0, 0xFF0000, 0x00FF00, 0x0000FF});
  // Mode 1 takes effect through update before drawing, so bytes is not clipped to the view. Each
  // index then fills a 160 x 120 quadrant of the 320 x 240 window.
  Call(Open(NativeModuleIndexOf_Display), "mode", {1});
  Call(Open(NativeModuleIndexOf_Display), "update", {});  // mode 1: no clip
  Call(draw, "bytes", {0, 0, 2, 2, Arg::Of(buffer), Arg::Of(palette)});
  EXPECT_EQ(Pixel(10, 10), kRed);
  EXPECT_EQ(Pixel(300, 10), kGreen);
  EXPECT_EQ(Pixel(10, 230), kBlue);
  EXPECT_EQ(Pixel(300, 230), kBlack);
}

}  // namespace
