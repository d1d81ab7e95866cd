// What the Draw module offers the other media modules: the tile-map checks.
// Drawing itself is in engine/render.h (DrawTileMap, DrawSprite).
#pragma once

#include "vm/media/engine/grid_map.h"
#include "vm/object.h"

// kArgsOk when the grid map can be drawn with the tileset, else the raised
// failure: tile size not set, or a tileset smaller than one tile.
Value CheckTileMapDrawable(const GridMapData* grid, const ObjBitmap* tileset);
