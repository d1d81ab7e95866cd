// Bullet sweeps and the time-of-impact routines.
#include "tests/unit/physics/physics_fixture.h"
#include "vm/physics/time_of_impact.h"

namespace {

using BulletTest = WorldTest;

BodyDef Bullet(BodyDef d) {
  d.flags |= BODY_BULLET;
  return d;
}

TEST_F(BulletTest, AFastCircleStopsInFrontOfAThinWall) {
  for (bool bullet : {true, false}) {
    BodyDef ball = CircleDef(BODY_DYNAMIC, 0, 0, 2);
    ball.velocity = {30000, 0};  // 500 px in a step of 1/60 s
    BodyHandle b = Add(bullet ? Bullet(ball) : ball);
    Add(BoxDef(BODY_STATIC, 250, 0, 2, 50));  // 4 px thick
    Step(1.0f / 60);
    if (bullet) {
      EXPECT_LE(Body(b).position.x, 246.0f);
      EXPECT_GT(Body(b).position.x, 245.9f);
      EXPECT_NEAR(Body(b).velocity.x, 0.0f, 1e-2f);  // restitution 0: stopped
      EXPECT_EQ(world.firstIteratedContact, 1);      // its contact came first
    } else {
      EXPECT_FLOAT_EQ(Body(b).position.x, 500.0f);  // straight through
    }
    FreeWorldArrays(&world);
    InitWorld(&world, 1);
  }
}

TEST_F(BulletTest, MotionParallelToAFaceMeetsOnlyWhatCrossesItsPath) {
  BodyDef ball = Bullet(CircleDef(BODY_DYNAMIC, 0, -3, 2));
  ball.velocity = {12000, 0};
  BodyHandle b = Add(ball);
  Add(BoxDef(BODY_STATIC, 100, 20, 90, 19));  // top face at y = 1: a gap of 2 below the ball
  Add(BoxDef(BODY_STATIC, 150, -10, 2, 10));  // across the path
  Step(1.0f / 60);
  EXPECT_NEAR(Body(b).position.x, 146.0f, 0.01f);
  EXPECT_EQ(world.firstIteratedContact, 1);
}

TEST_F(BulletTest, TwoBulletsAreSweptOnceFromTheLowerSlot) {
  BodyDef left = Bullet(CircleDef(BODY_DYNAMIC, -100, 0, 5));
  left.velocity = {6000, 0};
  left.restitution = 1.0f;
  BodyDef right = Bullet(CircleDef(BODY_DYNAMIC, 100, 0, 5));
  right.velocity = {-6000, 0};
  right.restitution = 1.0f;
  BodyHandle a = Add(left);
  BodyHandle b = Add(right);
  Step(1.0f / 60);
  ASSERT_EQ(world.firstIteratedContact, 1);
  EXPECT_EQ(world.contacts[0].a.slot, a.slot);
  EXPECT_EQ(world.contacts[0].b.slot, b.slot);
  EXPECT_LT(Body(a).velocity.x, 0.0f);  // they bounced off each other
  EXPECT_GT(Body(b).velocity.x, 0.0f);
}

TEST_F(BulletTest, ABulletLeavingAWallIsNotStopped) {
  BodyDef ball = Bullet(CircleDef(BODY_DYNAMIC, 98, 0, 2));  // touching the wall's left face
  ball.velocity = {-600, 0};
  BodyHandle b = Add(ball);
  Add(BoxDef(BODY_STATIC, 102, 0, 2, 50));
  Step(1.0f / 60);
  EXPECT_FLOAT_EQ(Body(b).position.x, 88.0f);
  EXPECT_EQ(world.firstIteratedContact, 0);
}

TEST_F(BulletTest, TwoImpactsEndTheSweep) {
  // A bouncy ball in a corridor 20 px wide, fast enough to cross it many times.
  BodyDef ball = Bullet(CircleDef(BODY_DYNAMIC, 0, 0, 2));
  ball.velocity = {60000, 0};
  ball.restitution = 1.0f;
  BodyHandle b = Add(ball);
  BodyDef wall = BoxDef(BODY_STATIC, 12, 0, 2, 50);
  wall.restitution = 1.0f;
  Add(wall);
  wall.position = {-12, 0};
  Add(wall);
  Step(1.0f / 60);
  EXPECT_EQ(world.firstIteratedContact, 2);
  EXPECT_NEAR(Body(b).position.x, -8.0f, 0.01f);  // in front of the left wall...
  EXPECT_GT(Body(b).velocity.x, 0.0f);            // ...already bounced, time left over
  EXPECT_EQ(Body(b).previousPosition.x, 0.0f);    // the step still starts where it started
}

TEST_F(BulletTest, ARotatingBoxIsSweptAsItsBoundingCircle) {
  BodyDef box = Bullet(BoxDef(BODY_DYNAMIC, 0, 0, 5, 5));
  box.velocity = {12000, 0};
  box.angularVelocity = 10;
  BodyHandle b = Add(box);
  Add(BoxDef(BODY_STATIC, 150, 0, 2, 50));
  Step(1.0f / 60);
  // Stopped with the half diagonal (7.07) clear of the wall face at 148.
  EXPECT_NEAR(Body(b).position.x, 148.0f - 7.0710678f, 0.01f);
}

TEST(TimeOfImpactTest, CircleAgainstAnAlignedBox) {
  const BodyBounds box = {0, 0, 10, 10};
  struct Case {
    const char* name;
    Vec2 s, e;
    bool hit;
    float t;
    Vec2 normal;
  };
  const Case cases[] = {
      {"left face", {-10, 5}, {10, 5}, true, 0.4f, {1, 0}},
      {"top face", {5, -10}, {5, 10}, true, 0.4f, {0, 1}},
      {"bottom face moving up", {5, 20}, {5, 0}, true, 0.4f, {0, -1}},
      {"corner", {-5, -5}, {5, 5}, true, (5.0f - 1.4142135f) / 10.0f, {0.70710677f, 0.70710677f}},
      {"passes beside", {-10, 13}, {20, 13}, false, 1, {0, 0}},
      {"overlapping at the start", {11, 5}, {30, 5}, true, 0, {-1, 0}},
      {"stops short", {-10, 5}, {-5, 5}, false, 1, {0, 0}},
  };
  for (const Case& c : cases) {
    TimeOfImpactResult r = SweepCircleAabb(box, 2, c.s, c.e);
    ASSERT_EQ(r.hit != 0, c.hit) << c.name;
    if (!c.hit) continue;
    EXPECT_NEAR(r.t, c.t, 1e-5f) << c.name;
    EXPECT_NEAR(r.normal.x, c.normal.x, 1e-5f) << c.name;
    EXPECT_NEAR(r.normal.y, c.normal.y, 1e-5f) << c.name;
  }
}

TEST(TimeOfImpactTest, BoxesBySeparatingAxes) {
  PhysicsWorld world;
  InitWorld(&world, 1);
  BodyDef moving = BoxDef(BODY_DYNAMIC, 0, 0, 5, 5);
  PhysicsBody* a = LookupBody(&world, AddBody(&world, moving));
  PhysicsBody* b = LookupBody(&world, AddBody(&world, BoxDef(BODY_STATIC, 50, 3, 5, 5)));
  a->previousPosition = {0, 0};
  a->position = {100, 0};
  TimeOfImpactResult r = TimeOfImpact(*a, *b);
  ASSERT_TRUE(r.hit);
  EXPECT_NEAR(r.t, 0.4f, 1e-5f);
  EXPECT_NEAR(r.normal.x, 1.0f, 1e-6f);
  EXPECT_NEAR(r.point.x, 45.0f, 1e-4f);  // between the two faces that meet
  TimeOfImpactResult back = TimeOfImpact(*b, *a);  // the other way round
  ASSERT_TRUE(back.hit);
  EXPECT_NEAR(back.normal.x, -1.0f, 1e-6f);
  FreeWorldArrays(&world);
}

}  // namespace
