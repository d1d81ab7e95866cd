// The natives in which the physics engine meets other media modules'
// objects: Sprite.hits, Sprite.hitsGrid, GridMap.hits and Draw.scene. They
// stand in their modules' tables like any other native.
#pragma once

#include "vm/object.h"

// sprite.hits(sprite or list or array): the active sprites among them whose
// colliders overlap this one's, or nil.
Value SpriteHits(int argCount, Value* args);
// sprite.hitsGrid(gridmap [, tiles]): the cells the sprite's last motion
// crossed, as [column, row, value, nx, ny] lists, or nil.
Value SpriteHitsGrid(int argCount, Value* args);
// grid.hits(sprite or list of sprites): pushes the sprites out of the map's
// solid and platform cells; the list of cell values they touched.
Value GridMapHits(int argCount, Value* args);
// Draw.scene(scene): the scene's tile map and visible sprites through its camera.
Value DrawSceneNative(int argCount, Value* args);
