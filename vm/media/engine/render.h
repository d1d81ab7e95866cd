// Drawing of images, tile maps and sprites into the display's renderer.
// View coordinates: the view offset of the display is added here.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "vm/media/engine/images.h"

struct GridMapData;
struct SpriteData;

// Copies an image at its own size to (x, y) of the view, rotated by whole
// degrees about its centre. Opaque ignores the colour key (through a
// temporary texture made and destroyed here).
void DrawImage(ImageId image, int32_t x, int32_t y, int32_t angle, bool opaque);

// Draws a grid map as a tile map with its top-left corner at (ox, oy) of the
// view: through the grid's baked cache texture when one can be had (rebaked
// when the cells, the tileset or the empty tile changed; wrapped axes copied
// as clipped repeats), else tile by tile over the visible cells. Cells holding
// 255 or the empty tile are not drawn. The caller has checked the tile size
// and that the tileset is at least one tile wide and high.
void DrawTileMap(GridMapData* grid, ImageId tileset, uint8_t emptyTile, int32_t ox, int32_t oy);

// Steps the sprite's animation and draws its current frame with its pivot at
// its position minus the camera, rotated about the pivot and flipped. An
// inactive sprite, or one without images, is neither stepped nor drawn.
void DrawSprite(SpriteData* sprite, int32_t cameraX, int32_t cameraY);

// Destroys every texture made for the renderer (images' and tile maps'), so
// that none outlives it: called before the renderer is destroyed.
void ReleaseRendererTextures();

// Largest baked tile-map texture, in pixels; bigger maps are drawn tile by tile.
constexpr int64_t kMaxTileCachePixels = (int64_t)4096 * 4096;
