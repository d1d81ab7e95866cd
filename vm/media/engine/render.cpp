/*
 * Draws images, tile maps and sprites into g_display.renderer, adding the view origin to each
 * target. A tile map is baked into one texture per grid, held in the tile-cache table and rebaked
 * when the grid's revision, the tileset or the empty tile differs. That texture is then copied in
 * one clipped piece, or as clipped repeats along wrapped axes. When no bake can be had (map too
 * large, no cache entry, or an SDL failure), the visible cells are drawn tile by tile instead.
 * Opaque image draws use a temporary texture; every other draw uses the image's lazily made
 * texture.
 */
#include "vm/media/engine/render.h"

#include <algorithm>

#include "vm/media/engine/display.h"
#include "vm/media/engine/grid_map.h"
#include "vm/media/engine/sprite_data.h"

namespace {

// Rounds toward negative infinity: FloorDiv(-1, 16) is -1, where -1 / 16 gives 0.
int32_t FloorDiv(int32_t a, int32_t b) {
  int32_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Maps any index into [0, size): WrapIndex(-1, 10) is 9.
int32_t WrapIndex(int32_t i, int32_t size) { return ((i % size) + size) % size; }

// Brings the grid's baked image up to date; null when there can be none.
SDL_Texture* TileCacheOf(GridMapData* grid, ImageId tileset, uint8_t emptyTile, SDL_Texture* tiles, int32_t perRow) {
  int32_t tw = grid->tileWidth, th = grid->tileHeight;
  TileCache* cache = FindTileCache(grid->tileCache);
  // Reused only when it was baked from this exact revision, tileset and empty tile.
  if (cache != nullptr && cache->texture != nullptr && cache->revision == grid->revision &&
      cache->tileset == tileset && cache->emptyTile == emptyTile) {
    return cache->texture;
  }
  // The old texture is dropped before the size check, so a map grown too large leaves its cache
  // entry with no texture.
  if (cache != nullptr && cache->texture != nullptr) SDL_DestroyTexture(cache->texture);
  if (cache != nullptr) cache->texture = nullptr;
  int64_t pixelWidth = (int64_t)grid->width * tw, pixelHeight = (int64_t)grid->height * th;
  // For example, 300 by 300 tiles of 16 pixels is 4800 by 4800, which is past 4096 * 4096, so that
  // map is drawn tile by tile.
  if (pixelWidth * pixelHeight > kMaxTileCachePixels) return nullptr;
  if (cache == nullptr) {
    // The grid keeps the new number even when it is 0, which the next call sees as no cache.
    grid->tileCache = AddTileCache();
    cache = FindTileCache(grid->tileCache);
    if (cache == nullptr) return nullptr;
  }
  SDL_Renderer* renderer = g_display.renderer;
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                           (int)pixelWidth, (int)pixelHeight);
  if (texture == nullptr) return nullptr;
  // Blending lets the transparent clear and transparent tile pixels show what lies beneath the
  // map.
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  if (SDL_SetRenderTarget(renderer, texture) != 0) {
    SDL_DestroyTexture(texture);
    return nullptr;
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
  SDL_RenderClear(renderer);
  const uint8_t* cells = grid->cells;
  for (int32_t row = 0; row < grid->height; row++) {
    for (int32_t column = 0; column < grid->width; column++) {
      uint8_t tile = *cells++;
      if (tile == 255 || tile == emptyTile) continue;
      // Finds the tile's cell in the tileset: with 8 per row, tile 19 is column 3, row 2.
      SDL_Rect source{(tile % perRow) * tw, (tile / perRow) * th, tw, th};
      SDL_Rect target{column * tw, row * th, tw, th};
      SDL_RenderCopy(renderer, tiles, &source, &target);
    }
  }
  // Restores the window as target before the cache is copied onto it.
  SDL_SetRenderTarget(renderer, nullptr);
  *cache = {texture, tileset, grid->revision, emptyTile};
  return texture;
}

void DrawTileByTile(GridMapData* grid, SDL_Texture* tiles, int32_t perRow, uint8_t emptyTile, int32_t ox, int32_t oy,
                    int32_t firstColumn, int32_t endColumn, int32_t firstRow, int32_t endRow) {
  int32_t tw = grid->tileWidth, th = grid->tileHeight;
  for (int32_t row = firstRow; row < endRow; row++) {
    int32_t r = row;
    // A row outside the grid is skipped unless the axis wraps; then row -1 reads the grid's last
    // row.
    if (r < 0 || r >= grid->height) {
      if (!grid->wrapY) continue;
      r = WrapIndex(r, grid->height);
    }
    for (int32_t column = firstColumn; column < endColumn; column++) {
      int32_t c = column;
      if (c < 0 || c >= grid->width) {
        if (!grid->wrapX) continue;
        c = WrapIndex(c, grid->width);
      }
      uint8_t tile = grid->cells[(size_t)r * grid->width + c];
      if (tile == 255 || tile == emptyTile) continue;
      SDL_Rect source{(tile % perRow) * tw, (tile / perRow) * th, tw, th};
      // The unwrapped row and column place each repeat beside the last.
      SDL_Rect target{g_display.viewX + ox + column * tw, g_display.viewY + oy + row * th, tw, th};
      SDL_RenderCopy(g_display.renderer, tiles, &source, &target);
    }
  }
}

// One axis of a copy of the cached map: the part of [base, base + size) that
// lies inside the view [viewStart, viewStart + viewSize).
struct Span {
  int32_t source;
  int32_t target;
  int32_t size;
};
// For example, base -10, size 100, view 0 to 64 gives source 10, target 0, size 64. A size of 0 or
// less means nothing is visible, and callers skip it.
Span ClipToView(int32_t base, int32_t size, int32_t viewStart, int32_t viewSize) {
  Span span{0, base, size};
  if (base < viewStart) {
    span.source = viewStart - base;
    span.target = viewStart;
    span.size = size - span.source;
  }
  if (span.target + span.size > viewStart + viewSize) span.size = viewStart + viewSize - span.target;
  return span;
}

// Copies along one axis: for a wrapped axis from index -1 to the last repeat
// that can reach the view; otherwise the one copy at the offset.
struct Repeats {
  int32_t first;
  int32_t last;
  int32_t offset;
};
Repeats RepeatsAlong(bool wrap, int32_t offset, int32_t mapSize, int32_t viewSize) {
  if (!wrap || mapSize <= 0) return Repeats{0, 0, offset};
  // Brings the offset into (-mapSize, 0]: offset 30 on a 100-pixel map gives -70. With a 320-pixel
  // view, last is (320 + 70) / 100 + 1 = 4, so copies start at -170, -70, 30, 130, 230 and 330;
  // any that miss the view are clipped away.
  int32_t o = offset % mapSize;
  if (o > 0) o -= mapSize;
  return Repeats{-1, (viewSize - o) / mapSize + 1, o};
}

}  // namespace

void ReleaseRendererTextures() { ReleaseImageTextures(); }

void DrawImage(ImageId id, int32_t x, int32_t y, int32_t angle, bool opaque) {
  SDL_Renderer* renderer = g_display.renderer;
  Image* bitmap = FindImage(id);
  if (renderer == nullptr || bitmap == nullptr) return;
  SDL_Texture* texture = nullptr;
  // Turns off the surface's colour key only while the temporary texture is made, so keyed pixels
  // come out opaque, then restores the same key.
  if (opaque) {
    SDL_Surface* image = bitmap->surface;
    Uint32 key = 0;
    bool keyed = SDL_GetColorKey(image, &key) == 0;
    if (keyed) SDL_SetColorKey(image, SDL_FALSE, 0);
    texture = SDL_CreateTextureFromSurface(renderer, image);
    if (keyed) SDL_SetColorKey(image, SDL_TRUE, key);
  } else {
    texture = ImageTexture(id);
  }
  if (texture == nullptr) return;
  SDL_Rect target{x + g_display.viewX, y + g_display.viewY, bitmap->width, bitmap->height};
  if (angle == 0) {
    SDL_RenderCopy(renderer, texture, nullptr, &target);
  } else {
    // SDL takes the angle in degrees and turns about this centre, relative to the target's corner.
    SDL_Point centre{bitmap->width / 2, bitmap->height / 2};
    SDL_RenderCopyEx(renderer, texture, nullptr, &target, angle, &centre, SDL_FLIP_NONE);
  }
  // Only the temporary opaque texture is destroyed; the image keeps its own.
  if (opaque) SDL_DestroyTexture(texture);
}

void DrawTileMap(GridMapData* grid, ImageId tileset, uint8_t emptyTile, int32_t ox, int32_t oy) {
  const Image* tilesetImage = FindImage(tileset);
  if (g_display.renderer == nullptr || tilesetImage == nullptr) return;
  int32_t tw = grid->tileWidth, th = grid->tileHeight;
  // The tileset's width sets how many tiles fit in one row; zero sizes return before any division
  // by them.
  int32_t perRow = tw == 0 ? 0 : tilesetImage->width / tw;
  if (tw == 0 || th == 0 || perRow == 0) return;
  int32_t viewWidth = g_display.viewWidth, viewHeight = g_display.viewHeight;
  // A wrapped axis repeats every map size: far offsets come back near. On an
  // axis that does not wrap, a map wholly outside the view draws nothing.
  int64_t mapPixelsX = (int64_t)grid->width * tw, mapPixelsY = (int64_t)grid->height * th;
  // For example, ox 1000 on a 320-pixel-wide map becomes 40.
  if (grid->wrapX) ox = (int32_t)(ox % mapPixelsX);
  else if (ox >= viewWidth || ox <= -mapPixelsX) return;
  if (grid->wrapY) oy = (int32_t)(oy % mapPixelsY);
  else if (oy >= viewHeight || oy <= -mapPixelsY) return;

  // The visible cell range: ox -20, tiles 16 wide, view 320 gives columns 1 up to 23. On a wrapped
  // axis the range may leave the grid, and DrawTileByTile wraps it.
  int32_t firstColumn = FloorDiv(-ox, tw), endColumn = FloorDiv(viewWidth + tw - ox - 1, tw) + 1;
  int32_t firstRow = FloorDiv(-oy, th), endRow = FloorDiv(viewHeight + th - oy - 1, th) + 1;
  if (!grid->wrapX) {
    firstColumn = std::max(firstColumn, 0);
    endColumn = std::min(endColumn, (int32_t)grid->width);
  }
  if (!grid->wrapY) {
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, (int32_t)grid->height);
  }

  // Needed on both paths, since baking copies from the tileset texture.
  SDL_Texture* tiles = ImageTexture(tileset);
  if (tiles == nullptr) return;
  SDL_Texture* cache = TileCacheOf(grid, tileset, emptyTile, tiles, perRow);
  if (cache == nullptr) {
    DrawTileByTile(grid, tiles, perRow, emptyTile, ox, oy, firstColumn, endColumn, firstRow, endRow);
    return;
  }

  int32_t mapWidth = grid->width * tw, mapHeight = grid->height * th;
  int32_t viewX = g_display.viewX, viewY = g_display.viewY;
  if (!grid->wrapX && !grid->wrapY) {
    // Without wrapping, one copy: the part of the map past a negative offset, cut to the view and
    // to the map. For example, ox -40 reads from x 40.
    int32_t sourceX = std::max(-ox, 0), sourceY = std::max(-oy, 0);
    SDL_Rect source{sourceX, sourceY, viewWidth - std::max(ox, 0), viewHeight - std::max(oy, 0)};
    source.w = std::min(source.w, mapWidth - sourceX);
    source.h = std::min(source.h, mapHeight - sourceY);
    if (source.w <= 0 || source.h <= 0) return;
    SDL_Rect target{viewX + std::max(ox, 0), viewY + std::max(oy, 0), source.w, source.h};
    SDL_RenderCopy(g_display.renderer, cache, &source, &target);
    return;
  }
  // At least one axis wraps here; an axis that does not gets the single copy at its offset.
  Repeats across = RepeatsAlong(grid->wrapX, ox, mapWidth, viewWidth);
  Repeats down = RepeatsAlong(grid->wrapY, oy, mapHeight, viewHeight);
  for (int32_t j = down.first; j <= down.last; j++) {
    Span vertical = ClipToView(viewY + j * mapHeight + down.offset, mapHeight, viewY, viewHeight);
    if (vertical.size <= 0) continue;
    for (int32_t i = across.first; i <= across.last; i++) {
      Span horizontal = ClipToView(viewX + i * mapWidth + across.offset, mapWidth, viewX, viewWidth);
      if (horizontal.size <= 0) continue;
      SDL_Rect source{horizontal.source, vertical.source, horizontal.size, vertical.size};
      SDL_Rect target{horizontal.target, vertical.target, horizontal.size, vertical.size};
      SDL_RenderCopy(g_display.renderer, cache, &source, &target);
    }
  }
}

void DrawSprite(SpriteData* sprite, int32_t cameraX, int32_t cameraY) {
  if (!sprite->active || sprite->imageCount == 0) return;
  // Steps the animation on each draw, which may end a one-shot sprite, so the checks below are
  // made again.
  StepSpriteAnimation(sprite, (uint32_t)g_display.clockNow, g_display.frameTime);
  if (!sprite->active || sprite->frame >= sprite->frameCount || g_display.renderer == nullptr) return;
  SDL_Texture* texture = ImageTexture(sprite->images[sprite->frame]);
  if (texture == nullptr) return;
  // Subtracting the pivot puts the pivot, not the corner, at the sprite's position.
  SDL_FRect target{sprite->x - (float)cameraX + (float)g_display.viewX - (float)sprite->pivotX,
                   sprite->y - (float)cameraY + (float)g_display.viewY - (float)sprite->pivotY, (float)sprite->width,
                   (float)sprite->height};
  int flip = (sprite->flipX ? SDL_FLIP_HORIZONTAL : 0) | (sprite->flipY ? SDL_FLIP_VERTICAL : 0);
  // Without rotation or flipping, the plain copy is enough.
  if (sprite->angle == 0 && flip == 0) {
    SDL_RenderCopyF(g_display.renderer, texture, nullptr, &target);
    return;
  }
  SDL_FPoint pivot{(float)sprite->pivotX, (float)sprite->pivotY};
  SDL_RenderCopyExF(g_display.renderer, texture, nullptr, &target, sprite->angle, &pivot, (SDL_RendererFlip)flip);
}
