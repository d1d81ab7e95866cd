// The payloads of sprite and grid-map objects: the engine's record
// (engine/sprite_data.h, engine/grid_map.h) and beside it the script values
// the object holds, which the media library's tracers mark (media_support.cpp).
#pragma once

#include <cstddef>
#include <type_traits>

#include "vm/media/engine/grid_map.h"
#include "vm/media/engine/sprite_data.h"
#include "vm/object.h"

struct SpriteObject {
  SpriteData sprite;
  // The frames' bitmaps, one per sprite.images entry (that entry is the
  // bitmap's image); through the VM allocator.
  ObjBitmap** bitmaps;
  uint16_t bitmapCapacity;
  Value onCollision;  // nil, a global function's name, a closure or a bound method
};

struct GridMapObject {
  GridMapData grid;
  ObjBitmap* tileset;  // or null
  ObjList* solids;     // or null
  ObjList* platforms;  // or null
};

// A payload is also its engine record: code that only reads the record may
// take either.
static_assert(std::is_standard_layout_v<SpriteObject> && offsetof(SpriteObject, sprite) == 0);
static_assert(std::is_standard_layout_v<GridMapObject> && offsetof(GridMapObject, grid) == 0);

inline SpriteObject* SpriteObjectOf(const ObjAbstract* object) { return (SpriteObject*)object->payload; }
inline SpriteData* SpriteDataOf(const ObjAbstract* object) {
  SpriteObject* sprite = SpriteObjectOf(object);
  return sprite != nullptr ? &sprite->sprite : nullptr;
}
inline GridMapObject* GridMapObjectOf(const ObjAbstract* object) { return (GridMapObject*)object->payload; }
inline GridMapData* GridMapDataOf(const ObjAbstract* object) {
  GridMapObject* grid = GridMapObjectOf(object);
  return grid != nullptr ? &grid->grid : nullptr;
}
