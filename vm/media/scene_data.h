// The payload of a scene object: its sprites, grid map, camera and the
// settings of its physics world. Plain data (no SDL): the debugger reads it.
#pragma once

#include <cstdint>

struct ObjAbstract;
struct PhysicsWorld;

enum SceneCameraMode : uint8_t { SCENE_CLAMP = 0, SCENE_FREE = 1, SCENE_WRAP = 2 };

struct SceneData {
  float cameraX, cameraY;  // world position shown at the view's top-left corner
  float smoothFactor;      // follow smoothing, 0..1 (1 = snap)
  ObjAbstract* followTarget;  // a sprite, or null
  float boundsMinX, boundsMinY, boundsMaxX, boundsMaxY;
  uint8_t useBounds;
  uint8_t cameraModeX, cameraModeY;  // SceneCameraMode per axis
  float gravity;           // vertical; the horizontal gravity is always 0
  uint8_t iters;           // solver iterations, 1..255
  uint8_t physics;         // physics steps run in update
  uint8_t sleeping;        // bodies may fall asleep
  uint8_t sleepAllRequested;
  float stepRate;          // fixed steps per second; 0 = one variable step per update
  float accumulator;       // seconds not yet stepped
  float maxDelta;          // cap on one update's frame time and on one step
  ObjAbstract* gridMap;    // or null
  uint16_t spriteCapacity, spriteCount;
  ObjAbstract** sprites;   // in insertion order (swap-removal); not owned
  PhysicsWorld* world;     // made by the first physics step; owned
  // The camera's view rectangle in whole pixels, refreshed by every update
  // (32-bit, so that worlds wider than 32767 pixels cull correctly).
  int32_t viewLeft, viewTop, viewRight, viewBottom;
};
