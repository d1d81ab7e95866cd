// A scene's clock and camera: how many physics steps one update runs, and how
// the camera follows its target and keeps within bounds. Plain arithmetic; the
// Scene module holds the state.
#pragma once

#include <cstdint>

struct SceneStepPlan {
  uint32_t steps;
  float stepLength;
};

constexpr uint32_t kMaxStepsPerUpdate = 4;

// Fixed steps (stepRate > 0) are fed by the accumulator, which gains the frame
// time cut to maxDelta; a step is min(maxDelta, 1/stepRate); at most four steps
// run and the leftover is cut to one step. With stepRate 0 there is one step of
// min(maxDelta, frameTime).
SceneStepPlan PlanSceneSteps(float stepRate, float maxDelta, float frameTime, float* accumulator);

enum CameraMode : uint8_t { CAMERA_CLAMP = 0, CAMERA_FREE = 1, CAMERA_WRAP = 2 };

struct SceneCamera {
  float x, y;  // world position shown at the view's top-left corner
  float smoothFactor;
  float boundsMinX, boundsMinY, boundsMaxX, boundsMaxY;
  uint8_t useBounds;
  uint8_t modeX, modeY;
};

// Moves the camera towards the point that centres (targetX, targetY) in a view
// of the given size: a jump with smoothing >= 1, the fraction
// 1 - (1 - smoothing)^(frameTime * 60) of the way below it, nothing at 0.
void FollowTarget(SceneCamera* camera, float targetX, float targetY, float viewWidth, float viewHeight,
                  float frameTime);
// Clamps or wraps each axis by its mode when bounds are set.
void ApplyCameraBounds(SceneCamera* camera);

// The view rectangle in whole pixels, truncated toward zero (saturating).
struct ViewRect {
  int32_t left, top, right, bottom;
};
ViewRect CameraViewRect(const SceneCamera& camera, float viewWidth, float viewHeight);

// Bounds that keep a view of the given size over a map; a map narrower than the
// view is centred.
void CameraBoundsForMap(SceneCamera* camera, float mapX, float mapY, float mapWidth, float mapHeight,
                        float viewWidth, float viewHeight);
