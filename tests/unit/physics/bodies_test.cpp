// Bodies: descriptions, the slot map with its generations and shrink rules,
// mass, inertia and bounds.
#include <cmath>
#include <vector>

#include "tests/unit/physics/physics_fixture.h"

namespace {

using BodiesTest = WorldTest;

TEST_F(BodiesTest, MassOfADescription) {
  struct Case {
    float mass;
    bool accepted;
    float inverseMass;
  };
  // Mass 0 and negative masses are accepted with inverse mass 1; 0.0001 gives 1 / 0.0001 = 10000
  // and 1000000 gives 0.000001, while 0.00005 and 1000001 fall outside the accepted range and are
  // refused.
  const Case cases[] = {
      {0.0f, true, 1.0f},        {-3.0f, true, 1.0f},         {0.00005f, false, 0.0f},
      {0.0001f, true, 10000.0f}, {1000000.0f, true, 0.000001f}, {1000001.0f, false, 0.0f},
  };
  for (const Case& c : cases) {
    BodyDef d = BoxDef(BODY_DYNAMIC, 0, 0, 5, 5);
    d.mass = c.mass;
    BodyHandle h = AddBody(&world, d);
    // A refused body comes back with generation 0, the only sign of refusal checked here.
    EXPECT_EQ(h.generation != 0, c.accepted) << "mass " << c.mass;
    if (c.accepted) {
      EXPECT_FLOAT_EQ(Body(h).inverseMass, c.inverseMass) << "mass " << c.mass;
    }
  }
}

TEST_F(BodiesTest, RefusedDescriptions) {
  std::vector<BodyDef> refused;
  BodyDef d = BoxDef(BODY_DYNAMIC, 0, 0, 5, 5);
  // Refused in turn: shape value 3, body type 4, a static body flagged BODY_BULLET, an infinite
  // velocity, a NaN friction, a box of zero width and a circle of zero radius.
  d.shape = 3;
  refused.push_back(d);
  d = BoxDef(4, 0, 0, 5, 5);
  refused.push_back(d);
  d = BoxDef(BODY_STATIC, 0, 0, 5, 5);
  d.flags |= BODY_BULLET;
  refused.push_back(d);
  d = BoxDef(BODY_DYNAMIC, 0, 0, 5, 5);
  d.velocity.x = INFINITY;
  refused.push_back(d);
  d = BoxDef(BODY_DYNAMIC, 0, 0, 5, 5);
  d.friction = NAN;
  refused.push_back(d);
  refused.push_back(BoxDef(BODY_DYNAMIC, 0, 0, 0, 5));
  refused.push_back(CircleDef(BODY_DYNAMIC, 0, 0, 0));
  for (size_t i = 0; i < refused.size(); i++) {
    EXPECT_EQ(AddBody(&world, refused[i]).generation, 0u) << "case " << i;
  }
  // No refused description leaves a body behind.
  EXPECT_EQ(world.bodyCount, 0);
}

TEST_F(BodiesTest, ValuesAreNormalisedWhenAdded) {
  // Out-of-range values are clamped or wrapped rather than refused: width 0.00001 rises to 0.0001,
  // angle 7 wraps by one turn to 7 - 2π ≈ 0.7168, friction 3 drops to 1, and negative restitution
  // and damping rise to 0.
  BodyDef d = BoxDef(BODY_DYNAMIC, 0, 0, 0.00001f, 5);
  d.angle = 7.0f;
  d.friction = 3.0f;
  d.restitution = -1.0f;
  d.linearDamping = -2.0f;
  // The result holds only BODY_ACTIVE, BODY_COLLIDABLE and 0x0100: the ground, asleep and
  // keep-awake bits are dropped, and the unknown bit passes through.
  d.flags |= BODY_ON_GROUND | BODY_ASLEEP | BODY_KEEP_AWAKE | 0x0100;
  PhysicsBody& b = Body(Add(d));
  EXPECT_NEAR(b.angle, 7.0f - 2.0f * 3.14159265f, 1e-5f);
  EXPECT_NEAR(b.angle, 0.7168f, 1e-4f);
  // previousAngle starts at the wrapped angle, not at the given 7.
  EXPECT_EQ(b.previousAngle, b.angle);
  EXPECT_FLOAT_EQ(b.halfWidth, 0.0001f);
  EXPECT_EQ(b.friction, 1.0f);
  EXPECT_EQ(b.restitution, 0.0f);
  EXPECT_EQ(b.linearDamping, 0.0f);
  EXPECT_EQ(b.flags, BODY_ACTIVE | BODY_COLLIDABLE | 0x0100);
}

TEST_F(BodiesTest, OnlyDynamicBodiesHaveMass) {
  // A given mass of 50 is ignored for static and kinematic bodies: both inverse values stay 0.
  for (uint8_t type : {BODY_STATIC, BODY_KINEMATIC}) {
    BodyDef d = BoxDef(type, 0, 0, 5, 5);
    d.mass = 50.0f;
    PhysicsBody& b = Body(Add(d));
    EXPECT_EQ(b.inverseMass, 0.0f);
    EXPECT_EQ(b.inverseInertia, 0.0f);
  }
}

TEST_F(BodiesTest, InertiaOfShapes) {
  // 1/50 fits m r² / 2 with m = 1 and r = 10.
  PhysicsBody circle = Body(Add(CircleDef(BODY_DYNAMIC, 0, 0, 10)));
  EXPECT_FLOAT_EQ(circle.inverseInertia, 1.0f / 50.0f);  // m r^2 / 2
  BodyDef d = BoxDef(BODY_DYNAMIC, 0, 0, 3, 2);
  d.mass = 2.0f;
  PhysicsBody box = Body(Add(d));
  // Half extents 3 and 2 make a 6 by 4 box, so I = m (6² + 4²) / 12 = 2 · 52 / 12 ≈ 8.667.
  EXPECT_FLOAT_EQ(box.inverseInertia, 1.0f / (2.0f * (36.0f + 16.0f) / 12.0f));
  d.offset = {3, 4};  // parallel axis: + m |offset|^2
  PhysicsBody shifted = Body(Add(d));
  // |offset|² = 3² + 4² = 25, which adds 2 · 25 = 50 to the box's 8.667.
  EXPECT_FLOAT_EQ(shifted.inverseInertia, 1.0f / (2.0f * 52.0f / 12.0f + 2.0f * 25.0f));
}

TEST_F(BodiesTest, BoundsFollowTheRotation) {
  // After a quarter turn the half extents 10 and 5 swap, so around (100, 50) the bounds reach 5 in
  // x and 10 in y.
  BodyDef d = BoxDef(BODY_STATIC, 100, 50, 10, 5);
  d.angle = 3.14159265f / 2.0f;
  const BodyBounds& b = Body(Add(d)).bounds;
  EXPECT_NEAR(b.minX, 95.0f, 1e-4f);
  EXPECT_NEAR(b.maxX, 105.0f, 1e-4f);
  EXPECT_NEAR(b.minY, 40.0f, 1e-4f);
  EXPECT_NEAR(b.maxY, 60.0f, 1e-4f);
  BodyDef c = CircleDef(BODY_STATIC, 0, 0, 4);
  c.offset = {10, 0};
  c.angle = 3.14159265f;  // the offset turns to the left
  const BodyBounds& cb = Body(Add(c)).bounds;
  // Turned by π, the offset (10, 0) points to (-10, 0), so the circle of radius 4 spans -14 to -6.
  EXPECT_NEAR(cb.minX, -14.0f, 1e-4f);
  EXPECT_NEAR(cb.maxX, -6.0f, 1e-4f);
}

TEST_F(BodiesTest, RemovedSlotsAreReusedWithANewGeneration) {
  BodyHandle first = Add(BoxDef(BODY_DYNAMIC, 0, 0, 5, 5));
  // Removing puts the slot at the head of the free list and invalidates the handle, so a second
  // removal fails.
  EXPECT_TRUE(RemoveBody(&world, first));
  EXPECT_EQ(world.bodyCount, 0);
  EXPECT_EQ(world.freeHead, first.slot);
  EXPECT_EQ(LookupBody(&world, first), nullptr);
  EXPECT_FALSE(RemoveBody(&world, first));

  // The next body takes the freed slot with a different generation, and that generation is what
  // keeps the old handle from reaching it.
  BodyHandle again = Add(BoxDef(BODY_DYNAMIC, 0, 0, 5, 5));
  EXPECT_EQ(again.slot, first.slot);
  EXPECT_NE(again.generation, first.generation);
  EXPECT_EQ(LookupBody(&world, first), nullptr);
  EXPECT_NE(LookupBody(&world, again), nullptr);
  // kNoBody never resolves to a body.
  EXPECT_EQ(LookupBody(&world, kNoBody), nullptr);
}

TEST_F(BodiesTest, RemovalKeepsTheOrderAndMovesTheLastBody) {
  BodyHandle h[4];
  for (int i = 0; i < 4; i++) h[i] = Add(BoxDef(BODY_DYNAMIC, (float)i * 100, 0, 5, 5));
  // order keeps the survivors in sequence 0, 2, 3, while the body array stays packed: the last
  // body, h[3], moves into index 1 and its handle's bodyIndex follows.
  ASSERT_TRUE(RemoveBody(&world, h[1]));
  ASSERT_EQ(world.bodyCount, 3);
  EXPECT_EQ(world.order[0], h[0].slot);
  EXPECT_EQ(world.order[1], h[2].slot);
  EXPECT_EQ(world.order[2], h[3].slot);
  EXPECT_EQ(Body(h[3]).position.x, 300.0f);  // moved into the freed place
  EXPECT_EQ(world.handles[h[3].slot].bodyIndex, 1);
}

TEST_F(BodiesTest, ArraysShrinkInHalvingsNeverBelowFour) {
  std::vector<BodyHandle> handles;
  for (int i = 0; i < 64; i++) handles.push_back(Add(BoxDef(BODY_DYNAMIC, (float)i * 20, 0, 5, 5)));
  // 64 adds leave both the body capacity and the handle count at exactly 64.
  EXPECT_EQ(world.bodyCapacity, 64);
  EXPECT_EQ(world.handleCount, 64);
  std::vector<uint16_t> capacities;
  // Removing from the end down to one body records each distinct capacity: 64 halves step by step
  // to 4 and stops there.
  for (int i = 63; i >= 1; i--) {
    RemoveBody(&world, handles[i]);
    if (capacities.empty() || capacities.back() != world.bodyCapacity) capacities.push_back(world.bodyCapacity);
  }
  EXPECT_EQ(capacities, (std::vector<uint16_t>{64, 32, 16, 8, 4}));
  // The handle array shrinks to 4 slots too; only handles[0] in slot 0 is alive, so slots 1 to 3
  // form the free list.
  EXPECT_EQ(world.handleCount, 4);
  // The free list was rebuilt in ascending order over the remaining slots.
  EXPECT_EQ(world.freeHead, 1);
  EXPECT_EQ(world.handles[1].link, 2);
  EXPECT_EQ(world.handles[2].link, 3);
  EXPECT_EQ(world.handles[3].link, kNoSlot);
  // Removing the last body still keeps four places.
  RemoveBody(&world, handles[0]);
  EXPECT_EQ(world.bodyCapacity, 4);
  EXPECT_EQ(world.bodyCount, 0);
}

TEST_F(BodiesTest, GenerationsSkipZeroWhenTheCounterWraps) {
  // With the counter at its maximum, the first body takes 0xFFFFFFFF and the next one skips 0, the
  // refusal value, and gets 1.
  world.generationCounter = 0xFFFFFFFFu;
  BodyHandle a = Add(BoxDef(BODY_DYNAMIC, 0, 0, 5, 5));
  BodyHandle b = Add(BoxDef(BODY_DYNAMIC, 20, 0, 5, 5));
  EXPECT_EQ(a.generation, 0xFFFFFFFFu);
  EXPECT_EQ(b.generation, 1u);
}

// A resize hook that refuses to grow past a byte budget.
size_t g_budget = 0;
// Only growth beyond g_budget bytes is refused; shrinking, and growth within the budget, go to
// DefaultWorldResize.
void* BudgetResize(void* p, size_t oldSize, size_t newSize) {
  if (newSize > oldSize && newSize > g_budget) return nullptr;
  return DefaultWorldResize(p, oldSize, newSize);
}

TEST(BodiesAllocation, AFailedResizeRefusesTheBodyAndChangesNothing) {
  PhysicsWorld world;
  // A budget of 4096 bytes caps how far the arrays can grow, so the loop below ends at the first
  // refused add.
  InitWorld(&world, 1, BudgetResize);
  g_budget = 4096;
  int added = 0;
  while (AddBody(&world, BoxDef(BODY_DYNAMIC, (float)added * 20, 0, 5, 5)).generation != 0) added++;
  EXPECT_GT(added, 0);
  EXPECT_EQ(world.bodyCount, added);
  // Each kept body is still at slot * 20, so the failed add neither moved nor overwrote a body.
  for (int i = 0; i < added; i++) EXPECT_EQ(world.bodies[i].position.x, (float)world.bodies[i].slot * 20);
  // This test does not use the fixture, so the arrays are freed by hand.
  FreeWorldArrays(&world);
}

}  // namespace
