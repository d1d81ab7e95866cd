// Scene clock and camera arithmetic.
#include "vm/physics/scene_camera.h"

#include <cmath>

#include "vm/physics/physics_math.h"

namespace {

// Float sums of step lengths fall a few nanoseconds short of the frame time
// they came from (3 × float(1/60) > float(0.05)); a step counts as due within
// this tolerance.
constexpr float kStepTolerance = 1e-6f;

// Clamp mode pins v into [lo, hi]. Wrap mode maps v into [lo, hi) by the remainder, shifting a
// negative remainder up: with lo 0, hi 100 and v -30, fmod gives -30 and the result is 70. Any
// other mode, such as CAMERA_FREE, returns v unchanged.
float BoundAxis(float v, float lo, float hi, uint8_t mode) {
  if (mode == CAMERA_CLAMP) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
  }
  if (mode == CAMERA_WRAP) {
    float range = hi - lo;
    // The negated test also catches a NaN range, so a zero, negative or NaN span leaves v
    // unwrapped instead of dividing by it.
    if (!(range > 0.0f)) return v;
    float r = std::fmod(v - lo, range);
    if (r < 0.0f) r += range;
    return lo + r;
  }
  return v;
}

}  // namespace

SceneStepPlan PlanSceneSteps(float stepRate, float maxDelta, float frameTime, float* accumulator) {
  float frame = frameTime < maxDelta ? frameTime : maxDelta;
  // A zero, negative or NaN rate means one variable step of the cut frame time, and the
  // accumulator is not touched.
  if (!(stepRate > 0.0f)) return {1, frame};
  float step = 1.0f / stepRate;
  // A step is never longer than maxDelta, so one frame's worth of cut time always makes at least
  // one step due.
  if (maxDelta < step) step = maxDelta;
  *accumulator += frame;
  uint32_t steps = 0;
  // Example at stepRate 60 with a frame of 0.05 and an empty accumulator: step is float(1/60), and
  // the float remainder after two steps falls just short of a third step. The tolerance lets that
  // third step run. No more than kMaxStepsPerUpdate steps run.
  while (steps < kMaxStepsPerUpdate && *accumulator + kStepTolerance >= step) {
    steps++;
    *accumulator -= step;
  }
  // The tolerance can leave the accumulator slightly negative; this resets it to 0.
  if (*accumulator < 0.0f) *accumulator = 0.0f;
  // When the step cap stopped the loop early, any backlog beyond one step is dropped rather than
  // carried into later frames.
  if (*accumulator > step) *accumulator = step;
  return {steps, step};
}

void FollowTarget(SceneCamera* camera, float targetX, float targetY, float viewWidth, float viewHeight,
                  float frameTime) {
  // The goal is the top-left corner that puts the target at the centre of the view.
  float goalX = targetX - viewWidth * 0.5f;
  float goalY = targetY - viewHeight * 0.5f;
  float smooth = camera->smoothFactor;
  if (smooth >= 1.0f) {
    camera->x = goalX;
    camera->y = goalY;
  } else if (smooth > 0.0f) {
    // The exponent makes the pull independent of the frame rate. At 60 fps it is 1, so k equals
    // smooth. At 30 fps with smooth 0.5, k = 1 - 0.25 = 0.75, the same distance two 60 fps frames
    // would cover.
    float k = 1.0f - std::pow(1.0f - smooth, frameTime * 60.0f);
    camera->x += (goalX - camera->x) * k;
    camera->y += (goalY - camera->y) * k;
  }
}

void ApplyCameraBounds(SceneCamera* camera) {
  if (!camera->useBounds) return;
  camera->x = BoundAxis(camera->x, camera->boundsMinX, camera->boundsMaxX, camera->modeX);
  camera->y = BoundAxis(camera->y, camera->boundsMinY, camera->boundsMaxY, camera->modeY);
}

ViewRect CameraViewRect(const SceneCamera& camera, float viewWidth, float viewHeight) {
  // Right and bottom are computed from the float sums before saturation, not as the saturated left
  // plus a width.
  return {SaturateToInt32(camera.x), SaturateToInt32(camera.y), SaturateToInt32(viewWidth + camera.x),
          SaturateToInt32(viewHeight + camera.y)};
}

void CameraBoundsForMap(SceneCamera* camera, float mapX, float mapY, float mapWidth, float mapHeight,
                        float viewWidth, float viewHeight) {
  camera->boundsMinX = mapX;
  camera->boundsMinY = mapY;
  // The largest camera position at which the view's right edge meets the map's right edge.
  camera->boundsMaxX = mapWidth + mapX - viewWidth;
  camera->boundsMaxY = mapHeight + mapY - viewHeight;
  if (camera->boundsMinX > camera->boundsMaxX) {
    // Example: a map at x 0 with width 100 and a view 200 wide gives max -100, which is below min
    // 0. Both bounds become 50 - 100 = -50, a fixed position that centres the map in the view.
    camera->boundsMinX = camera->boundsMaxX = mapWidth * 0.5f + mapX - viewWidth * 0.5f;
  }
  if (camera->boundsMinY > camera->boundsMaxY) {
    camera->boundsMinY = camera->boundsMaxY = mapHeight * 0.5f + mapY - viewHeight * 0.5f;
  }
  camera->useBounds = 1;
}
