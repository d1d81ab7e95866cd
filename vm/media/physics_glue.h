// The natives the physics engine gives other media modules: Sprite.hits,
// Sprite.hitsGrid, GridMap.hits and Draw.scene, installed into their modules'
// hooks when the media library loads.
#pragma once

#include "vm/object.h"

void InstallPhysicsGlue();

// Draw.scene(scene): the scene's tile map and visible sprites through its camera.
Value DrawSceneNative(int argCount, Value* args);
