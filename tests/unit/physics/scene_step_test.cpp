// A scene's physics step over its sprites, the step plan and the camera.
#include "tests/unit/physics/scene_fixture.h"
#include "vm/physics/scene_camera.h"

namespace {

TEST(ScenePlan, FixedAndVariableSteps) {
  struct Case {
    float stepRate, maxDelta, frameTime, accumulator;
    uint32_t steps;
    float stepLength, left;
  };
  // Frame time is cut to maxDelta before it is added. At 240 Hz, 1.0 becomes 0.05, worth twelve
  // steps; four run and the rest is cut to one step. An accumulator of 0.01 plus 0.01 reaches 1/60
  // once and keeps the remainder.
  const Case cases[] = {
      {60, 0.05f, 0.1f, 0, 3, 1.0f / 60, 0},                    // 0.05 gained, three steps
      {10, 0.05f, 0.1f, 0, 1, 0.05f, 0},                        // the step is 0.05, not 0.1
      {240, 0.05f, 1.0f, 0, 4, 1.0f / 240, 1.0f / 240},         // four at most, leftover cut to a step
      {60, 0.05f, 0.01f, 0, 0, 1.0f / 60, 0.01f},               // not yet due
      {60, 0.05f, 0.01f, 0.01f, 1, 1.0f / 60, 0.02f - 1.0f / 60},
      {0, 0.05f, 0.02f, 0, 1, 0.02f, 0},                        // variable: the frame time
      {0, 0.05f, 0.1f, 0, 1, 0.05f, 0},                         // cut to maxDelta
  };
  for (const Case& c : cases) {
    // A copy, because PlanSceneSteps updates the accumulator through the pointer and the leftover
    // is checked.
    float accumulator = c.accumulator;
    SceneStepPlan plan = PlanSceneSteps(c.stepRate, c.maxDelta, c.frameTime, &accumulator);
    EXPECT_EQ(plan.steps, c.steps) << c.stepRate << " " << c.frameTime;
    EXPECT_NEAR(plan.stepLength, c.stepLength, 1e-7f) << c.stepRate << " " << c.frameTime;
    EXPECT_NEAR(accumulator, c.left, 1e-6f) << c.stepRate << " " << c.frameTime;
  }
}

// Smoothing f moves the camera a fraction f of the way per 1/60 s, so 0.1 gives 100. Over 1/30 s
// it gives 1000 × (1 − 0.9²) = 190, the same as two 1/60 frames.
TEST(SceneCameraTest, FollowSmoothing) {
  struct Case {
    float smoothing, frameTime, expectedX;
  };
  // Target centred in a 320 x 240 view: goal camera x = 1160 - 160 = 1000.
  const Case cases[] = {{1.0f, 1.0f / 60, 1000}, {2.0f, 1.0f / 60, 1000}, {0.0f, 1.0f / 60, 0},
                        {0.1f, 1.0f / 60, 100},   {0.1f, 1.0f / 30, 190}};
  for (const Case& c : cases) {
    SceneCamera camera = {};
    camera.smoothFactor = c.smoothing;
    FollowTarget(&camera, 1160, 120, 320, 240, c.frameTime);
    EXPECT_NEAR(camera.x, c.expectedX, 0.01f) << "smoothing " << c.smoothing;
  }
}

// Only x is checked, with bounds 0 to 100. Wrapping takes x modulo the range: 250 goes to 50 and
// -30 goes to 70.
TEST(SceneCameraTest, BoundsByMode) {
  struct Case {
    uint8_t mode;
    float x, expected;
  };
  const Case cases[] = {{CAMERA_CLAMP, -5, 0},  {CAMERA_CLAMP, 150, 100}, {CAMERA_CLAMP, 40, 40},
                        {CAMERA_FREE, 250, 250}, {CAMERA_WRAP, 250, 50},   {CAMERA_WRAP, -30, 70}};
  for (const Case& c : cases) {
    SceneCamera camera = {};
    camera.x = c.x;
    camera.boundsMaxX = camera.boundsMaxY = 100;
    camera.useBounds = 1;
    camera.modeX = c.mode;
    ApplyCameraBounds(&camera);
    EXPECT_EQ(camera.x, c.expected) << "mode " << (int)c.mode << " x " << c.x;
  }
}

// The 160-wide map is narrower than the 320 x 240 view, so min and max are equal and centre it:
// -(320 − 160) / 2 = -80 and -(240 − 160) / 2 = -40.
TEST(SceneCameraTest, SmallMapsAreCentred) {
  SceneCamera camera = {};
  CameraBoundsForMap(&camera, 0, 0, 160, 160, 320, 240);  // 10 x 10 tiles of 16
  EXPECT_EQ(camera.boundsMinX, -80);
  EXPECT_EQ(camera.boundsMaxX, -80);
  EXPECT_EQ(camera.boundsMinY, -40);
  EXPECT_EQ(camera.boundsMaxY, -40);
  camera.x = 500;
  ApplyCameraBounds(&camera);
  EXPECT_EQ(camera.x, -80);
  ViewRect view = CameraViewRect(camera, 320, 240);
  EXPECT_EQ(view.left, -80);
  EXPECT_EQ(view.right, 240);
  camera.x = 1e12f;
  EXPECT_EQ(CameraViewRect(camera, 320, 240).left, INT32_MAX);
}

using SceneStepTest = SceneTest;

// The boxes' edges at 110 and 115 do not touch until the script moves the pusher. Its body then
// gets 10 / 0.1 = 100, enough to arrive there within the step.
TEST_F(SceneStepTest, AKinematicSpriteCarriedToWhereTheScriptPutIt) {
  settings.maxDelta = 0.1f;
  TestSprite& pusher = AddBox(BODY_KINEMATIC, 100, 0, 20, 20);
  TestSprite& box = AddBox(BODY_DYNAMIC, 125, 0, 20, 20);
  Step(0.1f);
  EXPECT_EQ(box.record.x, 125.0f);
  pusher.record.x = 110;  // the script moves it between steps
  Step(0.1f);
  EXPECT_FLOAT_EQ(pusher.record.x, 110.0f);
  EXPECT_NEAR(BodyOf(pusher)->velocity.x, 100.0f, 1e-3f);
  EXPECT_GT(box.record.x, 125.0f);  // pushed on its way
  EXPECT_GT(box.body.vx, 0.0f);
  Step(0.1f);
  EXPECT_FLOAT_EQ(pusher.record.x, 110.0f);  // it stops where it was put
  EXPECT_EQ(BodyOf(pusher)->velocity.x, 0.0f);
}

// Back in the world, the sprite gets a body with a new generation, so the old handle still finds
// nothing.
TEST_F(SceneStepTest, SwitchingToVisualLosesTheBody) {
  TestSprite& s = AddBox(BODY_DYNAMIC, 0, 0, 20, 20);
  AddBox(BODY_STATIC, 0, 100, 200, 20);
  Step(1.0f / 60);
  BodyHandle first = {s.body.bodySlot, s.body.bodyGeneration};
  ASSERT_NE(BodyOf(s), nullptr);
  s.record.bodyType = BODY_VISUAL;
  Step(1.0f / 60);
  EXPECT_EQ(world->bodyCount, 1);
  EXPECT_EQ(LookupBody(world, first), nullptr);
  s.record.bodyType = BODY_DYNAMIC;
  Step(1.0f / 60);
  ASSERT_NE(BodyOf(s), nullptr);
  EXPECT_NE(s.body.bodyGeneration, first.generation);
}

// With no collider left, no body is needed and the world is discarded. The next physical sprite
// brings a world with a new id.
TEST_F(SceneStepTest, NoPhysicalSpriteDiscardsTheWorld) {
  TestSprite& s = AddBox(BODY_DYNAMIC, 0, 0, 20, 20);
  Step(1.0f / 60);
  ASSERT_NE(world, nullptr);
  uint32_t firstId = world->id;
  s.record.collider.shape = SHAPE_NONE;
  Step(1.0f / 60);
  EXPECT_EQ(world, nullptr);
  s.record.collider = ColliderGeometry(SHAPE_RECTANGLE, 0, 0, 20, 20, 10, 10);
  Step(1.0f / 60);
  ASSERT_NE(world, nullptr);
  EXPECT_NE(world->id, firstId);
}

// Removing the last body discards the world itself.
TEST_F(SceneStepTest, RemovingASpriteBody) {
  TestSprite& a = AddBox(BODY_DYNAMIC, 0, 0, 20, 20);
  TestSprite& b = AddBox(BODY_DYNAMIC, 100, 0, 20, 20);
  Step(1.0f / 60);
  RemoveSpriteBody(&host, &world, &a, &a.body);
  EXPECT_EQ(a.body.bodySlot, kNoSlot);
  EXPECT_EQ(a.body.worldId, 0u);
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->bodyCount, 1);
  RemoveSpriteBody(&host, &world, &b, &b.body);
  EXPECT_EQ(world, nullptr);
}

// With fixed rotation the inverse inertia is 0, so neither the spin of 3 nor sliding on the
// 30-degree ramp turns the box.
TEST_F(SceneStepTest, FixedRotationKeepsTheAngle) {
  settings.gravity = 500;
  TestSprite& box = AddBox(BODY_DYNAMIC, 0, 0, 20, 20);
  box.body.fixedRotation = 1;
  box.body.angularVel = 3.0f;
  TestSprite& ramp = AddBox(BODY_STATIC, 5, 40, 20, 20);
  ramp.record.angle = 30;
  Step(1.0f / 60, 60);
  EXPECT_EQ(box.record.angle, 0.0f);
  EXPECT_FALSE(box.record.angleChanged);
  EXPECT_EQ(BodyOf(box)->inverseInertia, 0.0f);
}

// Each axis is judged alone: 0.05 is zeroed while 5 is kept.
TEST_F(SceneStepTest, SlowComponentsStopWithoutGravity) {
  TestSprite& s = AddBox(BODY_DYNAMIC, 0, 0, 20, 20);
  s.body.vx = 0.05f;
  s.body.vy = 5.0f;
  Step(1.0f / 60);
  EXPECT_EQ(s.body.vx, 0.0f);
  EXPECT_EQ(s.body.vy, 5.0f);
  EXPECT_EQ(s.record.x, 0.0f);
}

// Turned 90 degrees, the offset (10, 10) becomes (-10, 10), putting the body at (40, 70).
// Subtracting it again gives back (50, 60).
TEST_F(SceneStepTest, WriteBackUndoesTheColliderOffset) {
  // Pivot at the image corner, collider centred at (10, 10): the body sits at
  // the collider centre and the sprite position comes back unchanged.
  TestSprite& s = Add(BODY_DYNAMIC, 50, 60, ColliderGeometry(SHAPE_RECTANGLE, 0, 0, 20, 20, 0, 0));
  s.record.angle = 90;
  Step(1.0f / 60);
  EXPECT_NEAR(BodyOf(s)->position.x, 40.0f, 1e-4f);
  EXPECT_NEAR(BodyOf(s)->position.y, 70.0f, 1e-4f);
  EXPECT_NEAR(s.record.x, 50.0f, 1e-4f);
  EXPECT_NEAR(s.record.y, 60.0f, 1e-4f);
  EXPECT_NEAR(s.record.angle, 90.0f, 1e-4f);
}

// 60 × 0.05 = 3. A VISUAL sprite with no body still gets its own position as lastX.
TEST_F(SceneStepTest, LastPositionsFollowEveryStep) {
  TestSprite& s = AddBox(BODY_DYNAMIC, 0, 0, 20, 20);
  TestSprite& visual = AddBox(BODY_VISUAL, 7, 8, 20, 20);
  s.body.vx = 60;
  Step(0.5f);  // cut to maxDelta 0.05
  EXPECT_FLOAT_EQ(s.record.x, 3.0f);
  EXPECT_EQ(s.body.lastX, s.record.x);
  EXPECT_EQ(visual.body.lastX, 7.0f);
}

}  // namespace
