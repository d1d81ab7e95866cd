// Drawing cost of the media engine on SDL's software renderer (dummy video
// driver, so the figures are CPU work only), each against a reference run in
// the same go:
//  - 2000 animated, rotated sprites per frame through DrawSprite (animation
//    step, pivot, flips) against the same 2000 copies made with SDL directly;
//  - a 256 x 256 tile map through its baked cache (wrapped, so up to four
//    clipped copies) against a map too big to bake, drawn tile by tile.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "vm/media/engine/bmp.h"
#include "vm/media/engine/display.h"
#include "vm/media/engine/grid_map.h"
#include "vm/media/engine/images.h"
#include "vm/media/engine/render.h"
#include "vm/media/engine/sprite_data.h"

namespace {

constexpr int kSprites = 2000;
constexpr int kFrames = 200;

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The renderer queues its commands: each frame is flushed, so that the
// drawing itself is timed too.
template <typename Frame>
double MillisecondsPerFrame(Frame frame) {
  for (int i = 0; i < 10; i++) {  // warm-up: textures and caches made
    frame(i);
    SDL_RenderFlush(g_display.renderer);
  }
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; i++) {
    frame(i);
    SDL_RenderFlush(g_display.renderer);
  }
  return Milliseconds(std::chrono::steady_clock::now() - start) / kFrames;
}

ImageId SolidImage(int width, int height, uint32_t colour) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 16, SDL_PIXELFORMAT_RGB565);
  SDL_FillRect(surface, nullptr, ToRgb565(colour));
  SDL_SetColorKey(surface, SDL_TRUE, 0);
  return AddImage(surface);
}

// A wrapped square map of size x size cells holding 0..4, tiles of `tile` pixels.
GridMapData PatternGrid(std::vector<uint8_t>* cells, uint16_t size, uint8_t tile) {
  cells->resize((size_t)size * size);
  for (size_t i = 0; i < cells->size(); i++) (*cells)[i] = (uint8_t)(i * 7 % 5);
  GridMapData grid;
  InitGridMapData(&grid, size, size, cells->data());
  grid.tileWidth = grid.tileHeight = tile;
  grid.wrapX = grid.wrapY = 1;
  return grid;
}

}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  DisplayConfigure(320, 240);
  if (DisplayStart() != DisplayStartResult::Ok) {
    std::fprintf(stderr, "media_draw: no window: %s\n", SDL_GetError());
    return 1;
  }
  ImageId frames[4] = {SolidImage(16, 16, 0xFF0000), SolidImage(16, 16, 0x00FF00), SolidImage(16, 16, 0x0000FF),
                       SolidImage(16, 16, 0xFFFFFF)};
  std::vector<SpriteData> sprites(kSprites);
  for (int i = 0; i < kSprites; i++) {
    SpriteData& s = sprites[(size_t)i];
    InitSpriteData(&s, (float)(i * 37 % 320), (float)(i * 53 % 240));
    for (ImageId frame : frames) AddSpriteImage(&s, frame);
    s.frameRate = 0;
    s.spin = 45;
    s.flipX = (uint8_t)(i & 1);
  }
  g_display.frameTime = 0.016f;
  double ours = MillisecondsPerFrame([&](int frame) {
    for (SpriteData& s : sprites) {
      s.frame = (uint8_t)(frame & 3);
      DrawSprite(&s, 0, 0);
    }
  });
  double direct = MillisecondsPerFrame([&](int frame) {
    for (SpriteData& s : sprites) {
      SDL_FRect target{s.x - 8, s.y - 8, 16, 16};
      SDL_FPoint pivot{8, 8};
      SDL_RenderCopyExF(g_display.renderer, FindImage(frames[frame & 3])->texture, nullptr, &target, s.angle, &pivot,
                        s.flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    }
  });
  std::printf("media: %d sprites  DrawSprite %.3f ms/frame   SDL copies %.3f ms/frame   ratio %.2f\n", kSprites, ours,
              direct, ours / direct);

  std::vector<uint8_t> cells, bigCells;
  GridMapData grid = PatternGrid(&cells, 256, 8);
  ImageId tileset = SolidImage(40, 8, 0x336699);
  double cached = MillisecondsPerFrame([&](int frame) { DrawTileMap(&grid, tileset, 255, -frame * 3, -frame); });
  // 512 x 512 tiles of 9 x 9: 4608 x 4608 pixels, above the cache limit.
  GridMapData big = PatternGrid(&bigCells, 512, 9);
  ImageId bigTiles = SolidImage(45, 9, 0x996633);
  double tiles = MillisecondsPerFrame([&](int frame) { DrawTileMap(&big, bigTiles, 255, -frame * 3, -frame); });
  std::printf("media: tile map   baked cache %.3f ms/frame   tile by tile %.3f ms/frame   ratio %.2f\n", cached, tiles,
              cached / tiles);

  ReleaseTileCache(grid.tileCache);
  ReleaseTileCache(big.tileCache);
  for (SpriteData& s : sprites) FreeSpriteImages(&s);
  for (ImageId image : {frames[0], frames[1], frames[2], frames[3], tileset, bigTiles}) ReleaseImage(image);
  DisplayClose();
  return 0;
}
