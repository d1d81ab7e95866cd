// Islands and sleeping: timers, the sleep pass, sleep-all and every way a
// body wakes.
#include "tests/unit/physics/scene_fixture.h"

namespace {

class SleepTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    world.gravity = {0, 500};
    world.iterations = 3;
    world.sleeping = 1;
    world.maxCorrection = 1000000000.0f;
  }
  BodyHandle Floor() { return Add(BoxDef(BODY_STATIC, 0, 100, 200, 10)); }
  bool Asleep(BodyHandle h) { return (Body(h).flags & BODY_ASLEEP) != 0; }
  // Each body its own asleep island.
  void PutToSleep(BodyHandle h) {
    Body(h).flags |= BODY_ASLEEP;
    Body(h).sleepTimer = 500;
    world.handles[h.slot].link = h.slot;
  }
};

TEST_F(SleepTest, ABoxOnTheFloorFallsAsleepAfterThirtySteps) {
  Floor();
  BodyHandle box = Add(BoxDef(BODY_DYNAMIC, 0, 80, 10, 10));
  Step(1.0f / 60, 29);
  EXPECT_FALSE(Asleep(box));
  EXPECT_EQ(Body(box).sleepTimer, 29 * 17);  // 493
  Step(1.0f / 60);
  EXPECT_TRUE(Asleep(box));
  EXPECT_EQ(Body(box).sleepTimer, 510);
  EXPECT_EQ(Body(box).velocity.y, 0.0f);
  Vec2 at = Body(box).position;
  Step(1.0f / 60, 10);
  EXPECT_EQ(Body(box).position.y, at.y);  // not integrated while asleep
  EXPECT_TRUE(Body(box).flags & BODY_ON_GROUND);
}

TEST_F(SleepTest, AStackOfBoxesFallsAsleepAfterThirtySteps) {
  // Without warm starting a stack of three needs many iterations to rest.
  world.iterations = 30;
  Floor();
  BodyHandle boxes[3];
  for (int i = 0; i < 3; i++) boxes[i] = Add(BoxDef(BODY_DYNAMIC, 0, 80.0f - 20.0f * (float)i, 10, 10));
  Step(1.0f / 60, 29);
  for (BodyHandle h : boxes) EXPECT_FALSE(Asleep(h));
  Step(1.0f / 60);
  for (BodyHandle h : boxes) EXPECT_TRUE(Asleep(h));
  EXPECT_EQ(FindIslandRoot(&world, boxes[2].slot), FindIslandRoot(&world, boxes[0].slot));
}

TEST_F(SleepTest, AStackIsOneIslandThatRestsAsAWhole) {
  world.iterations = 10;
  Floor();
  BodyHandle lower = Add(BoxDef(BODY_DYNAMIC, 0, 80, 10, 10));
  BodyDef upper = BoxDef(BODY_DYNAMIC, 0, 60, 10, 10);
  upper.velocity = {6, 0};  // slides on the frictionless lower box
  BodyHandle top = Add(upper);
  Step(1.0f / 60, 40);
  EXPECT_LT(LengthSquared(Body(lower).velocity), kSleepLinearSpeedSquared);  // resting itself...
  EXPECT_FALSE(Asleep(lower));  // ...but its island still moves
  EXPECT_FALSE(Asleep(top));
  Body(top).velocity = {0, 0};
  Step(1.0f / 60, 31);
  EXPECT_TRUE(Asleep(lower));
  EXPECT_TRUE(Asleep(top));
}

TEST_F(SleepTest, SleepAllSparesIslandsThatCannotRest) {
  world.gravity = {0, 0};
  Floor();
  BodyHandle plain = Add(BoxDef(BODY_DYNAMIC, -150, 80, 10, 10));
  BodyDef bullet = BoxDef(BODY_DYNAMIC, -100, 80, 10, 10);
  bullet.flags |= BODY_BULLET;
  BodyHandle fast = Add(bullet);
  BodyDef inactive = BoxDef(BODY_DYNAMIC, -50, 80, 10, 10);
  BodyHandle idle = Add(inactive);
  Body(idle).flags &= (uint16_t)~BODY_ACTIVE;
  BodyHandle partner = Add(BoxDef(BODY_DYNAMIC, -30, 80, 10, 10));  // touches the inactive one
  BodyDef platform = BoxDef(BODY_KINEMATIC, 50, 60, 20, 10);
  platform.velocity = {5, 0};
  Add(platform);
  BodyHandle rider = Add(BoxDef(BODY_DYNAMIC, 50, 40, 10, 10));
  StepWorld(&world, 1.0f / 60, false);
  EXPECT_TRUE(StepWorld(&world, 1.0f / 60, true));
  EXPECT_TRUE(Asleep(plain));
  EXPECT_FALSE(Asleep(fast));
  EXPECT_FALSE(Asleep(idle));   // an island with an inactive body stays awake
  EXPECT_TRUE(Asleep(partner));  // (inactive bodies make no contacts, so no island with it)
  EXPECT_FALSE(Asleep(rider));   // touching a moving KINEMATIC body
  world.sleeping = 0;
  EXPECT_FALSE(StepWorld(&world, 1.0f / 60, true));  // sleeping off: not taken
  EXPECT_FALSE(Asleep(plain));                       // and switching off wakes all
}

TEST_F(SleepTest, TheWakingPassFollowsChainsInBothDirections) {
  world.gravity = {0, 0};
  // Five boxes in a row, touching, each asleep as its own island; an awake
  // box touches the middle one.
  BodyHandle row[5];
  for (int i = 0; i < 5; i++) {
    row[i] = Add(BoxDef(BODY_DYNAMIC, (float)i * 20, 0, 10, 10));
    PutToSleep(row[i]);
  }
  BodyHandle far = Add(BoxDef(BODY_DYNAMIC, 300, 0, 10, 10));
  PutToSleep(far);
  BodyHandle waker = Add(BoxDef(BODY_DYNAMIC, 40, 19, 10, 10));
  FindContacts(&world, false, false);
  for (BodyHandle h : row) EXPECT_FALSE(Asleep(h));
  EXPECT_TRUE(Asleep(far));
  EXPECT_FALSE(Asleep(waker));
}

TEST_F(SleepTest, AnIslandWakesAsAWhole) {
  world.gravity = {0, 0};
  BodyHandle a = Add(BoxDef(BODY_DYNAMIC, 0, 0, 10, 10));
  BodyHandle b = Add(BoxDef(BODY_DYNAMIC, 100, 0, 10, 10));  // apart, but one island
  PutToSleep(a);
  PutToSleep(b);
  world.handles[b.slot].link = a.slot;
  BodyHandle waker = Add(BoxDef(BODY_DYNAMIC, 119, 0, 10, 10));
  FindContacts(&world, false, false);
  EXPECT_FALSE(Asleep(a));
  EXPECT_FALSE(Asleep(b));
  EXPECT_EQ(world.handles[b.slot].link, b.slot);  // dissolved
  (void)waker;
}

TEST_F(SleepTest, AMovingKinematicPlatformWakesWhatRestsOnIt) {
  world.gravity = {0, 0};
  BodyHandle platform = Add(BoxDef(BODY_KINEMATIC, 0, 20, 50, 10));
  BodyHandle box = Add(BoxDef(BODY_DYNAMIC, 0, 0, 10, 10));
  PutToSleep(box);
  Step(1.0f / 60, 3);
  EXPECT_TRUE(Asleep(box));  // a still platform disturbs nothing
  Body(platform).velocity = {30, 0};
  Step(1.0f / 60);
  EXPECT_FALSE(Asleep(box));
}

TEST_F(SleepTest, RemovingBodiesWakes) {
  world.gravity = {0, 0};
  BodyHandle floor = Floor();
  BodyHandle a = Add(BoxDef(BODY_DYNAMIC, 0, 80, 10, 10));
  BodyHandle b = Add(BoxDef(BODY_DYNAMIC, 100, 80, 10, 10));
  BodyHandle c = Add(BoxDef(BODY_DYNAMIC, -100, 80, 10, 10));
  PutToSleep(a);
  PutToSleep(b);
  PutToSleep(c);
  world.handles[c.slot].link = a.slot;
  RemoveBody(&world, a);  // a DYNAMIC body wakes its island
  EXPECT_FALSE(Asleep(c));
  EXPECT_TRUE(Asleep(b));
  RemoveBody(&world, floor);  // a STATIC one wakes everything
  EXPECT_FALSE(Asleep(b));
}

TEST_F(SleepTest, TheTimerSaturates) {
  Floor();
  BodyDef bullet = BoxDef(BODY_DYNAMIC, 20, 80, 10, 10);  // the island's root, kept awake
  bullet.flags |= BODY_BULLET;
  Add(bullet);
  BodyHandle box = Add(BoxDef(BODY_DYNAMIC, 0, 80, 10, 10));
  Step(1.0f / 60, 5);
  Body(box).sleepTimer = 65530;
  Step(1.0f / 60, 2);
  EXPECT_EQ(Body(box).sleepTimer, 65535);
  EXPECT_FALSE(Asleep(box));
}

using SceneSleepTest = SceneTest;

TEST_F(SceneSleepTest, WhatASpriteChangeWakes) {
  settings.sleeping = 1;
  settings.gravity = 500;
  AddBox(BODY_STATIC, 0, 100, 400, 20);
  TestSprite& left = AddBox(BODY_DYNAMIC, -100, 80, 20, 20);
  TestSprite& right = AddBox(BODY_DYNAMIC, 100, 80, 20, 20);
  Step(1.0f / 60, 40);
  ASSERT_TRUE(BodyOf(left)->flags & BODY_ASLEEP);
  ASSERT_TRUE(BodyOf(right)->flags & BODY_ASLEEP);
  Step(1.0f / 60, 5);  // nothing changed: both stay asleep, untouched
  EXPECT_TRUE(BodyOf(left)->flags & BODY_ASLEEP);

  left.record.x += 5;  // moving a DYNAMIC sprite wakes its own island only
  Step(1.0f / 60);
  EXPECT_FALSE(BodyOf(left)->flags & BODY_ASLEEP);
  EXPECT_TRUE(BodyOf(right)->flags & BODY_ASLEEP);

  Step(1.0f / 60, 40);
  ASSERT_TRUE(BodyOf(left)->flags & BODY_ASLEEP);
  TestSprite& wall = AddBox(BODY_STATIC, 300, 0, 20, 20);  // a new body disturbs nothing yet
  Step(1.0f / 60);
  EXPECT_TRUE(BodyOf(left)->flags & BODY_ASLEEP);
  wall.record.y = 10;  // a STATIC body that changes wakes everything
  Step(1.0f / 60);
  EXPECT_FALSE(BodyOf(left)->flags & BODY_ASLEEP);
  EXPECT_FALSE(BodyOf(right)->flags & BODY_ASLEEP);
}

TEST_F(SceneSleepTest, SleepAllRequestIsTakenByTheNextStep) {
  settings.sleeping = 1;
  AddBox(BODY_STATIC, 0, 100, 400, 20);
  TestSprite& box = AddBox(BODY_DYNAMIC, 0, 80, 20, 20);
  Step(1.0f / 60);
  sleepAllRequested = 1;
  Step(1.0f / 60);
  EXPECT_EQ(sleepAllRequested, 0);
  EXPECT_TRUE(BodyOf(box)->flags & BODY_ASLEEP);
}

}  // namespace
