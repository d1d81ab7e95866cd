// Begin-contact events: pair memory, the slot pool and what is queued.
#include <map>

#include "tests/unit/physics/scene_fixture.h"

namespace {

// Stands in for the Sprite module (callbacks and their minimum impulse) and the
// event ring (a queue that may be full).
struct Recorder {
  std::map<void*, float> minImpulse;  // sprites with a callback
  std::vector<uint32_t> queued;       // slot indices, in order
  size_t ringRoom = 1000;

  static bool Wants(void* context, void* sprite, float impulse) {
    auto* r = (Recorder*)context;
    auto it = r->minImpulse.find(sprite);
    return it != r->minImpulse.end() && impulse >= it->second;
  }
  static bool Queue(void* context, uint32_t slot) {
    auto* r = (Recorder*)context;
    if (r->queued.size() >= r->ringRoom) return false;
    r->queued.push_back(slot);
    return true;
  }
};

class EventsTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    host.sink = {&recorder, Recorder::Wants, Recorder::Queue};
  }
  // Dispatches everything queued, as the interpreter would: returns the slots'
  // contents and frees them.
  std::vector<CollisionSlot> Dispatch() {
    std::vector<CollisionSlot> out;
    for (uint32_t slot : recorder.queued) {
      out.push_back(host.pool.slots[slot]);
      ReleaseCollisionSlot(&host.pool, slot);
    }
    recorder.queued.clear();
    return out;
  }
  Recorder recorder;
};

TEST_F(EventsTest, OneEventPerBounce) {
  settings.gravity = 500;
  settings.iterations = 10;
  TestSprite& ball = AddCircle(BODY_DYNAMIC, 0, 0, 10);
  ball.body.elasticity = 0.8f;
  TestSprite& floor = AddBox(BODY_STATIC, 0, 200, 400, 20);
  floor.body.elasticity = 0.8f;
  recorder.minImpulse[&ball] = 0;
  int bounces = 0, events = 0;
  bool touching = false;
  for (int i = 0; i < 240; i++) {
    Step(1.0f / 60);
    bool now = world->contactCount > 0;
    if (now && !touching) bounces++;
    touching = now;
    for (const CollisionSlot& e : Dispatch()) {
      EXPECT_EQ(e.sprite, &ball);
      EXPECT_EQ(e.other, &floor);
      EXPECT_NEAR(e.normalY, 1.0f, 1e-5f);  // from the ball towards the floor
      events++;
    }
  }
  EXPECT_GE(bounces, 3);
  EXPECT_EQ(events, bounces);
}

TEST_F(EventsTest, MinimumImpulseAndBothSides) {
  // A unit-mass circle landing without bounce: the summed impulse is its speed.
  for (float speed : {49.9f, 50.0f}) {
    TestSprite& ball = AddCircle(BODY_DYNAMIC, 0, 0, 10);
    ball.body.elasticity = 0;
    ball.body.vy = speed;
    TestSprite& floor = AddBox(BODY_STATIC, 0, 10 + 10 + speed / 60 - 0.5f, 400, 20);
    floor.body.elasticity = 0;
    recorder.minImpulse[&ball] = 50;
    recorder.minImpulse[&floor] = 0;
    Step(1.0f / 60);
    std::vector<CollisionSlot> events = Dispatch();
    if (speed < 50) {
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].sprite, &floor);
    } else {
      ASSERT_EQ(events.size(), 2u);
      EXPECT_EQ(events[0].sprite, &floor);  // the floor is body A: its side first
      EXPECT_EQ(events[1].sprite, &ball);
      EXPECT_EQ(events[0].normalY, -events[1].normalY);
    }
    EXPECT_NEAR(events[0].impulse, speed, 1e-3f);
    sprites.clear();
    DiscardWorld(&host, &world);
    recorder.minImpulse.clear();
  }
}

TEST_F(EventsTest, TheThirtyThirdEventIsLost) {
  settings.iterations = 1;
  for (int i = 0; i < 33; i++) {
    TestSprite& s = AddCircle(BODY_DYNAMIC, (float)i * 100, 0, 10);
    recorder.minImpulse[&s] = 0;
    AddCircle(BODY_STATIC, (float)i * 100, 15, 10);  // overlapping: 33 new contacts
  }
  Step(1.0f / 60);
  EXPECT_EQ(recorder.queued.size(), kCollisionSlotCount);
  for (const CollisionSlot& slot : host.pool.slots) EXPECT_TRUE(slot.inUse);
  Dispatch();
  for (const CollisionSlot& slot : host.pool.slots) EXPECT_FALSE(slot.inUse);
}

TEST_F(EventsTest, AFullRingReleasesTheSlotAtOnce) {
  recorder.ringRoom = 0;
  TestSprite& s = AddCircle(BODY_DYNAMIC, 0, 0, 10);
  recorder.minImpulse[&s] = 0;
  AddCircle(BODY_STATIC, 0, 15, 10);
  Step(1.0f / 60);
  EXPECT_TRUE(recorder.queued.empty());
  EXPECT_FALSE(host.pool.slots[0].inUse);
}

TEST_F(EventsTest, RestingAsleepPairsStayRemembered) {
  settings.sleeping = 1;
  settings.gravity = 500;
  settings.iterations = 10;
  AddBox(BODY_STATIC, 0, 100, 400, 20);
  TestSprite& lower = AddBox(BODY_DYNAMIC, 0, 80, 20, 20);
  TestSprite& upper = AddBox(BODY_DYNAMIC, 0, 60, 20, 20);
  recorder.minImpulse[&lower] = 0;
  recorder.minImpulse[&upper] = 0;
  Step(1.0f / 60);
  EXPECT_EQ(Dispatch().size(), 3u);  // floor-lower (lower's side), lower-upper (both sides)
  Step(1.0f / 60, 40);
  ASSERT_TRUE(BodyOf(lower)->flags & BODY_ASLEEP);
  ASSERT_EQ(world->contactCount, 0);  // resting pairs make no contacts...
  EXPECT_EQ(world->pairCount, 2u);    // ...but stay remembered
  WakeAllBodies(world);               // as setting the scene's gravity does
  Step(1.0f / 60);
  EXPECT_GT(world->contactCount, 0);
  EXPECT_TRUE(Dispatch().empty());
}

TEST_F(EventsTest, RemovedBodiesForgetTheirPairs) {
  TestSprite& a = AddCircle(BODY_DYNAMIC, 0, 0, 10);
  AddCircle(BODY_STATIC, 0, 15, 10);
  recorder.minImpulse[&a] = 0;
  Step(1.0f / 60);
  EXPECT_EQ(Dispatch().size(), 1u);
  a.record.bodyType = BODY_VISUAL;
  Step(1.0f / 60);
  EXPECT_EQ(world->pairCount, 0u);
  a.record.bodyType = BODY_DYNAMIC;
  Step(1.0f / 60);
  EXPECT_EQ(Dispatch().size(), 1u);  // a new begin
}

TEST_F(EventsTest, ABulletReportsOncePerPair) {
  TestSprite& ball = AddCircle(BODY_DYNAMIC, 0, 0, 2);
  ball.body.bullet = 1;
  ball.body.vx = 600;
  ball.body.elasticity = 0;
  TestSprite& wall = AddBox(BODY_STATIC, 14, 0, 4, 100);
  wall.body.elasticity = 0;
  recorder.minImpulse[&ball] = 0;
  Step(1.0f / 60);
  EXPECT_GE(world->contactCount, 1);
  EXPECT_EQ(Dispatch().size(), 1u);
}

}  // namespace
