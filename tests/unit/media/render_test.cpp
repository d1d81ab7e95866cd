// Drawing of bitmaps, tile maps and sprites, read back from the software renderer.
#include "media_fixture.h"
#include "vm/media/engine/grid_map.h"
#include "vm/media/engine/render.h"
#include "vm/media/engine/sprite_data.h"

using namespace media_test;

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kBlack = 0;

class RenderTest : public DisplayTest {
 protected:
  // Tiles of 10 x 10: 0 red, 1 green, 2 blue, 3 white, in one row.
  ImageId Tileset() {
    std::vector<uint32_t> pixels(40 * 10);
    const uint32_t colours[] = {kRed, kGreen, kBlue, 0xFFFFFF};
    for (int y = 0; y < 10; y++) {
      for (int x = 0; x < 40; x++) pixels[y * 40 + x] = colours[x / 10];
    }
    return MakeImage(40, 10, pixels);
  }

  void MakeGrid(uint16_t width, uint16_t height, uint8_t fill) {
    cells.assign((size_t)width * height, fill);
    InitGridMapData(&grid, width, height, cells.data());
    grid.tileWidth = grid.tileHeight = 10;
  }

  void TearDown() override {
    ReleaseTileCache(grid.tileCache);
    DisplayTest::TearDown();
  }

  SDL_Texture* BakedMap() {
    const TileCache* cache = FindTileCache(grid.tileCache);
    return cache != nullptr ? cache->texture : nullptr;
  }

  GridMapData grid{};
  std::vector<uint8_t> cells;
};

TEST_F(RenderTest, BitmapsWithAndWithoutTheirColourKey) {
  // 2 x 1: magenta (the key) then blue.
  ImageId bitmap = MakeImage(2, 1, {0xFF00FF, kBlue}, 0xFF00FF);
  Clear(kGreen);
  DrawImage(bitmap, 10, 10, 0, false);
  EXPECT_EQ(ReadPixel(10, 10), kGreen);  // transparent where the key is
  EXPECT_EQ(ReadPixel(11, 10), kBlue);
  EXPECT_NE(FindImage(bitmap)->texture, nullptr);  // kept after the first draw
  SDL_Texture* kept = FindImage(bitmap)->texture;
  DrawImage(bitmap, 10, 12, 0, true);
  EXPECT_EQ(ReadPixel(10, 12), 0xFF00FFu);  // opaque: the key ignored
  EXPECT_EQ(FindImage(bitmap)->texture, kept);
  Uint32 key;
  EXPECT_EQ(SDL_GetColorKey(FindImage(bitmap)->surface, &key), 0);  // switched on again

  // Rotated half a turn about its centre: the pixels change places.
  ImageId square = MakeImage(2, 2, {kRed, kGreen, kBlue, 0xFFFFFF});
  DrawImage(square, 20, 10, 180, false);
  EXPECT_EQ(ReadPixel(20, 10), 0xFFFFFFu);
  EXPECT_EQ(ReadPixel(21, 10), kBlue);
  EXPECT_EQ(ReadPixel(21, 11), kRed);
}

TEST_F(RenderTest, TileMapWithoutWrapIsOneClippedCopy) {
  ImageId tiles = Tileset();
  MakeGrid(3, 2, 0);
  cells = {0, 1, 255, 2, 3, 7};  // 255 and the empty tile 7 stay undrawn
  Clear(kBlack);
  DrawTileMap(&grid, tiles, 7, 0, 0);
  ASSERT_NE(BakedMap(), nullptr);
  EXPECT_EQ(ReadPixel(0, 0), kRed);
  EXPECT_EQ(ReadPixel(15, 5), kGreen);
  EXPECT_EQ(ReadPixel(25, 5), kBlack);
  EXPECT_EQ(ReadPixel(5, 15), kBlue);
  EXPECT_EQ(ReadPixel(15, 15), 0xFFFFFFu);
  EXPECT_EQ(ReadPixel(25, 15), kBlack);
  EXPECT_EQ(ReadPixel(5, 20), kBlack);  // below the map

  // Shifted left by 5: the map's pixel 5 at the view's left edge.
  Clear(kBlack);
  DrawTileMap(&grid, tiles, 7, -5, 0);
  EXPECT_EQ(ReadPixel(0, 0), kRed);
  EXPECT_EQ(ReadPixel(5, 0), kGreen);
  EXPECT_EQ(ReadPixel(15, 0), kBlack);

  // The cache holds until the revision, the tileset or the empty tile moves.
  cells[0] = 2;
  Clear(kBlack);
  DrawTileMap(&grid, tiles, 7, 0, 0);
  EXPECT_EQ(ReadPixel(0, 0), kRed);
  grid.revision++;
  DrawTileMap(&grid, tiles, 7, 0, 0);
  EXPECT_EQ(ReadPixel(0, 0), kBlue);
  Clear(kBlack);
  DrawTileMap(&grid, tiles, 2, 0, 0);  // another empty tile
  EXPECT_EQ(ReadPixel(0, 0), kBlack);
  EXPECT_EQ(ReadPixel(25, 15), kBlack);  // 7 is an ordinary tile now, but below the tileset's one row
}

TEST_F(RenderTest, WrappedTileMapRepeatsEveryMapWidth) {
  // A map 100 pixels wide, green only in its first column, drawn at ox = 35:
  // copies at view x -65, 35, 135, 235, each clipped to the view.
  ImageId tiles = Tileset();
  MakeGrid(10, 1, 0);
  cells[0] = 1;
  grid.wrapX = 1;
  Clear(kBlack);
  DrawTileMap(&grid, tiles, 255, 35, 0);
  ASSERT_NE(BakedMap(), nullptr);
  const std::pair<int, uint32_t> row[] = {{0, kRed},    {34, kRed},   {35, kGreen}, {44, kGreen}, {45, kRed},
                                          {134, kRed},  {135, kGreen}, {144, kGreen}, {235, kGreen}, {319, kRed}};
  for (auto [x, colour] : row) EXPECT_EQ(ReadPixel(x, 5), colour) << x;
  EXPECT_EQ(ReadPixel(40, 10), kBlack);  // not wrapped vertically

  // Wrapped both ways at a negative offset.
  grid.wrapY = 1;
  Clear(kBlack);
  DrawTileMap(&grid, tiles, 255, -95, -3);
  EXPECT_EQ(ReadPixel(5, 0), kGreen);    // map column 0 of the second copy starts at x 5
  EXPECT_EQ(ReadPixel(4, 0), kRed);
  EXPECT_EQ(ReadPixel(105, 7), kGreen);  // next row of copies starts at y 7
  EXPECT_EQ(ReadPixel(105, 239), kGreen);
}

TEST_F(RenderTest, MapsTooBigToBakeAreDrawnTileByTile) {
  ImageId tiles = Tileset();
  MakeGrid(500, 500, 0);  // 5000 x 5000 pixels: above the cache limit
  cells[0] = 1;
  cells[499] = 2;
  grid.wrapX = 1;
  Clear(kBlack);
  DrawTileMap(&grid, tiles, 255, 10, 0);
  EXPECT_EQ(BakedMap(), nullptr);
  EXPECT_EQ(ReadPixel(5, 5), kBlue);    // the last column wraps in at the left
  EXPECT_EQ(ReadPixel(15, 5), kGreen);  // the first column at ox
  EXPECT_EQ(ReadPixel(25, 5), kRed);
  EXPECT_EQ(ReadPixel(25, 239), kRed);
}

TEST_F(RenderTest, SpritesDrawAtTheirPivotAndAnimate) {
  ImageId red = MakeImage(4, 4, std::vector<uint32_t>(16, kRed));
  ImageId halves = MakeImage(4, 4, {kGreen, kGreen, kBlue, kBlue, kGreen, kGreen, kBlue, kBlue,
                                        kGreen, kGreen, kBlue, kBlue, kGreen, kGreen, kBlue, kBlue});
  SpriteData sprite;
  InitSpriteData(&sprite, 50, 50);
  AddSpriteImage(&sprite, red);
  AddSpriteImage(&sprite, halves);
  sprite.frameRate = 100;
  g_display.clockNow = 50;  // not due: frame 0
  Clear(kBlack);
  DrawSprite(&sprite, 0, 0);
  EXPECT_EQ(ReadPixel(48, 48), kRed);
  EXPECT_EQ(ReadPixel(51, 51), kRed);
  EXPECT_EQ(ReadPixel(52, 51), kBlack);
  EXPECT_EQ(ReadPixel(47, 48), kBlack);

  g_display.clockNow = 100;  // due: frame 1, drawn through a camera at (10, 0)
  Clear(kBlack);
  DrawSprite(&sprite, 10, 0);
  EXPECT_EQ(sprite.frame, 1);
  EXPECT_EQ(ReadPixel(38, 48), kGreen);
  EXPECT_EQ(ReadPixel(41, 48), kBlue);
  sprite.flipX = 1;
  Clear(kBlack);
  DrawSprite(&sprite, 10, 0);
  EXPECT_EQ(ReadPixel(38, 48), kBlue);
  EXPECT_EQ(ReadPixel(41, 48), kGreen);

  sprite.active = 0;  // neither drawn nor stepped
  g_display.clockNow = 1000;
  Clear(kBlack);
  DrawSprite(&sprite, 10, 0);
  EXPECT_EQ(ReadPixel(38, 48), kBlack);
  EXPECT_EQ(sprite.frame, 1);
  FreeSpriteImages(&sprite);
}

}  // namespace

// Handles of released images find nothing, even when their slot holds a new
// image; the renderer's textures all go at once and come back on the next draw.
TEST_F(RenderTest, ImagesAreHeldByGenerationCheckedHandles) {
  const uint32_t before = ImageCount();
  const ImageId first = AddImage(SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 16, SDL_PIXELFORMAT_RGB565));
  ASSERT_NE(first, 0u);
  ASSERT_NE(FindImage(first), nullptr);
  EXPECT_EQ(FindImage(first)->width, 3);
  EXPECT_EQ(FindImage(first)->height, 2);
  EXPECT_EQ(ImageCount(), before + 1);
  ReleaseImage(first);
  EXPECT_EQ(FindImage(first), nullptr);
  ReleaseImage(first);  // twice: nothing
  const ImageId second = AddImage(SDL_CreateRGBSurfaceWithFormat(0, 5, 5, 16, SDL_PIXELFORMAT_RGB565));
  EXPECT_EQ((uint32_t)second, (uint32_t)first);  // the freed slot, another generation
  EXPECT_NE(second, first);
  EXPECT_EQ(FindImage(first), nullptr);
  EXPECT_EQ(ImageTexture(first), nullptr);
  EXPECT_NE(ImageTexture(second), nullptr);
  EXPECT_EQ(FindImage(0), nullptr);
  ReleaseImage(second);
  EXPECT_EQ(ImageCount(), before);

  const ImageId tiles = Tileset();
  MakeGrid(3, 1, 0);
  DrawTileMap(&grid, tiles, 255, 0, 0);
  ASSERT_NE(BakedMap(), nullptr);
  ASSERT_NE(FindImage(tiles)->texture, nullptr);
  ReleaseRendererTextures();
  EXPECT_EQ(BakedMap(), nullptr);
  EXPECT_EQ(FindImage(tiles)->texture, nullptr);
  Clear(kBlack);
  DrawTileMap(&grid, tiles, 255, 0, 0);
  EXPECT_NE(BakedMap(), nullptr);
  EXPECT_EQ(ReadPixel(25, 5), kRed);
}

// A map baked with one tileset is baked again for another, even one whose
// image took the first one's slot.
TEST_F(RenderTest, TheBakedMapFollowsItsTileset) {
  const ImageId red = MakeImage(10, 10, std::vector<uint32_t>(100, kRed));
  MakeGrid(2, 1, 0);
  DrawTileMap(&grid, red, 255, 0, 0);
  EXPECT_EQ(ReadPixel(15, 5), kRed);
  ReleaseImage(red);
  const ImageId green = AddImage(SDL_CreateRGBSurfaceWithFormat(0, 10, 10, 16, SDL_PIXELFORMAT_RGB565));
  SDL_FillRect(FindImage(green)->surface, nullptr, ToRgb565(kGreen));
  Clear(kBlack);
  DrawTileMap(&grid, green, 255, 0, 0);
  EXPECT_EQ(ReadPixel(15, 5), kGreen);
  ReleaseImage(green);
}
