// The contact store and the sequential-impulse solver.
#include "tests/unit/physics/physics_fixture.h"

namespace {

// Fixture over WorldTest that adds Touch, which stores a contact between two bodies directly
// instead of waiting for a step to find it.
class SolverTest : public WorldTest {
 protected:
  // Stores the contact of two bodies as the broad phase would.
  Contact* Touch(BodyHandle a, BodyHandle b) {
    ContactManifold m;
    // Fails the test if the two shapes do not overlap, since an empty manifold would give nothing
    // to solve.
    EXPECT_TRUE(CollideShapes(Body(a), Body(b), &m));
    bool stored = true;
    Contact* c = AddContact(&world, a.slot, b.slot, m, false, &stored);
    // AddContact clears stored when the contact could not be kept in the world's array; that case
    // is tested in SolverStorage.
    EXPECT_TRUE(stored);
    return c;
  }
};

// The bounce target is restitution times approach speed: 0.5 × 300 = 150. Positive y points down,
// so leaving the floor shows as -150.
TEST_F(SolverTest, ABounceKeepsHalfTheSpeedAtRestitutionHalf) {
  // Gravity 0: a box reaching a STATIC floor at 300 px/s leaves at about 150.
  BodyDef box = BoxDef(BODY_DYNAMIC, 0, 79, 10, 10);
  box.velocity = {0, 300};
  box.restitution = 0.5f;
  BodyDef floor = BoxDef(BODY_STATIC, 0, 100, 100, 10);
  floor.restitution = 0.5f;
  BodyHandle b = Add(box);
  Add(floor);
  Step(1.0f / 60.0f);
  ASSERT_EQ(world.contactCount, 1);
  EXPECT_NEAR(world.contacts[0].targetSpeed[0], 150.0f, 0.01f);
  EXPECT_NEAR(Body(b).velocity.y, -150.0f, 0.5f);
  EXPECT_FALSE(Body(b).flags & BODY_ON_GROUND);  // leaving, not resting
}

// With restitution 1, an approach of only 0.05 px/s still gets a target speed of 0 for both
// points, so the box settles instead of bouncing.
TEST_F(SolverTest, SlowApproachDoesNotBounce) {
  BodyDef box = BoxDef(BODY_DYNAMIC, 0, 80.5f, 10, 10);
  box.restitution = 1.0f;
  BodyHandle b = Add(box);
  BodyHandle floor = Add(BoxDef(BODY_STATIC, 0, 100, 100, 10));
  Body(b).velocity = {0, 0.05f};
  Contact* c = Touch(b, floor);
  EXPECT_EQ(c->targetSpeed[0], 0.0f);
  EXPECT_EQ(c->targetSpeed[1], 0.0f);
  // Starts the solve at the first contact, so the one stored by Touch is included.
  world.firstIteratedContact = 0;
  SolveContacts(&world);
  EXPECT_NEAR(Body(b).velocity.y, 0.0f, 1e-5f);
  EXPECT_TRUE(Body(b).flags & BODY_ON_GROUND);
}

// From depth 1.01 the pair moves 0.8 apart and keeps 0.21 of overlap. The two shallow depths are
// not moved at all.
TEST_F(SolverTest, PositionCorrectionLeavesTheSlop) {
  struct Case {
    float depth;
    float separation;  // total movement apart
  };
  const Case cases[] = {{1.01f, 0.8f}, {0.01f, 0.0f}, {0.005f, 0.0f}};
  for (const Case& k : cases) {
    BodyHandle a = Add(BoxDef(BODY_DYNAMIC, 0, 0, 10, 10));
    BodyHandle b = Add(BoxDef(BODY_DYNAMIC, 20 - k.depth, 0, 10, 10));
    Touch(a, b);
    SolveContacts(&world);
    // Movement apart beyond the starting centre distance of 20 - depth, so 0 means neither box
    // moved.
    float gap = Body(b).position.x - Body(a).position.x - (20 - k.depth);
    EXPECT_NEAR(gap, k.separation, 1e-4f) << "depth " << k.depth;
    // Box a starts at x 0, so with equal masses it takes half of the separation in the negative
    // direction.
    EXPECT_NEAR(Body(a).position.x, -k.separation / 2, 1e-4f) << "equal masses share the correction";
    // The world is rebuilt so each case starts with no bodies or contacts left over from the
    // previous one.
    FreeWorldArrays(&world);
    InitWorld(&world, 1);
  }
}

// The mixed friction is the mean of the two values: (1 + 0.5) / 2 = 0.75, not the geometric mean
// of about 0.707.
TEST_F(SolverTest, FrictionMixesBothBodies) {
  struct Case {
    float frictionA, frictionB, mixed;
  };
  const Case cases[] = {{0, 0, 0}, {1, 0.5f, 0.75f}};
  for (const Case& k : cases) {
    BodyDef slider = BoxDef(BODY_DYNAMIC, 0, 80.5f, 10, 10);
    slider.friction = k.frictionA;
    BodyDef floor = BoxDef(BODY_STATIC, 0, 100, 100, 10);
    floor.friction = k.frictionB;
    BodyHandle s = Add(slider);
    BodyHandle f = Add(floor);
    // The body moves right while pressing down into the floor, so the normal impulse gives
    // friction something to bound.
    Body(s).velocity = {100, 50};
    Contact* c = Touch(s, f);
    SolveContacts(&world);
    EXPECT_FLOAT_EQ(c->friction, k.mixed);
    // With zero friction the tangent impulse is exactly 0 and the x velocity stays exactly 100.
    if (k.mixed == 0) {
      EXPECT_EQ(c->tangentImpulse[0], 0.0f);
      EXPECT_EQ(Body(s).velocity.x, 100.0f);
    } else {
      EXPECT_LT(Body(s).velocity.x, 100.0f);
    }
    FreeWorldArrays(&world);
    InitWorld(&world, 1);
  }
}

// A sleeping body acts like a static one: all 50 px/s of a's approach is removed, and b gains
// nothing.
TEST_F(SolverTest, AnAsleepBodyIsImmovable) {
  BodyHandle a = Add(CircleDef(BODY_DYNAMIC, 0, 0, 10));
  BodyHandle b = Add(CircleDef(BODY_DYNAMIC, 19, 0, 10));
  Body(a).velocity = {50, 0};
  Body(b).flags |= BODY_ASLEEP;
  Contact* c = Touch(a, b);
  SolveContactPoint(&world, &Body(a), &Body(b), c, 0);
  EXPECT_NEAR(Body(a).velocity.x, 0.0f, 1e-4f);
  EXPECT_EQ(Body(b).velocity.x, 0.0f);
}

TEST_F(SolverTest, BoxRestsOnBox) {
  // Without warm starting a stack needs more iterations than a single box to
  // take out the step's gravity; ten hold two boxes still.
  world.gravity = {0, 500};
  world.iterations = 10;
  // The cap is set so high that position correction is effectively uncapped, leaving the iteration
  // count as the only limit.
  world.maxCorrection = 1000000000.0f;
  Add(BoxDef(BODY_STATIC, 0, 100, 100, 10));
  BodyHandle lower = Add(BoxDef(BODY_DYNAMIC, 0, 80, 10, 10));
  BodyHandle upper = Add(BoxDef(BODY_DYNAMIC, 0, 60, 10, 10));
  // 120 steps of 1/60 s, which is two seconds of simulated time to settle.
  Step(1.0f / 60.0f, 120);
  for (BodyHandle h : {lower, upper}) {
    const PhysicsBody& b = Body(h);
    EXPECT_LT(LengthSquared(b.velocity), 0.01f);
    EXPECT_NEAR(b.angle, 0.0f, 0.01f);
    EXPECT_NEAR(b.position.x, 0.0f, 0.1f);
    EXPECT_TRUE(b.flags & BODY_ON_GROUND);
  }
  // Resting a little inside what holds them: the slop plus one step of gravity.
  EXPECT_NEAR(Body(lower).position.y, 80.0f, 0.5f);
  EXPECT_NEAR(Body(upper).position.y, 60.0f, 0.7f);
}

// A non-finite velocity puts the body back at previousPosition and zeroes its velocity, even
// though no contacts are stored.
TEST_F(SolverTest, NonFiniteResultsAreUndone) {
  BodyHandle a = Add(BoxDef(BODY_DYNAMIC, 5, 6, 10, 10));
  Body(a).velocity = {NAN, 0};
  // previousPosition differs from the starting position (5, 6), so a restore can be told apart
  // from a body that was left alone.
  Body(a).previousPosition = {1, 2};
  SolveContacts(&world);
  EXPECT_EQ(Body(a).position.x, 1.0f);
  EXPECT_EQ(Body(a).position.y, 2.0f);
  EXPECT_EQ(Body(a).velocity.x, 0.0f);
}

size_t g_contactBytes = 0;
// Allocation hook that fails only a fresh allocation (p is null) of exactly g_contactBytes. Every
// other request goes to DefaultWorldResize.
void* NoContactGrowth(void* p, size_t oldSize, size_t newSize) {
  // Refuses exactly the first contact array.
  if (p == nullptr && newSize == g_contactBytes) return nullptr;
  return DefaultWorldResize(p, oldSize, newSize);
}

TEST(SolverStorage, AContactThatCannotBeStoredIsResolvedAtOnce) {
  // Eight contacts, the same size as the smallest capacity seen in the shrink test.
  g_contactBytes = 8 * sizeof(Contact);
  PhysicsWorld world;
  InitWorld(&world, 1, NoContactGrowth);
  BodyHandle a = AddBody(&world, BoxDef(BODY_DYNAMIC, 0, 0, 10, 10));
  BodyHandle b = AddBody(&world, BoxDef(BODY_DYNAMIC, 18, 0, 10, 10));
  LookupBody(&world, a)->velocity = {10, 0};
  // With the contact array refused, FindContacts returns false, stores nothing, and still pushes
  // the overlapping boxes apart.
  EXPECT_FALSE(FindContacts(&world, false, false));
  EXPECT_EQ(world.contactCount, 0);
  // Resolved directly: pushed apart and no longer approaching.
  EXPECT_LT(LookupBody(&world, a)->position.x, 0.0f);
  EXPECT_LT(LookupBody(&world, a)->velocity.x, 10.0f);
  EXPECT_GT(LookupBody(&world, b)->velocity.x, 0.0f);

  // A probe stores nothing and resolves nothing.
  LookupBody(&world, a)->position = {0, 0};
  EXPECT_FALSE(FindContacts(&world, true, true));
  EXPECT_EQ(LookupBody(&world, a)->position.x, 0.0f);
  FreeWorldArrays(&world);
}

// 20 boxes 15 apart give 19 contacts, and the array grows to a capacity of 32.
TEST_F(SolverTest, TheContactArrayShrinksAfter240QuietSteps) {
  for (int i = 0; i < 20; i++) {
    Add(BoxDef(BODY_DYNAMIC, (float)i * 15, 0, 10, 10));  // 19 overlapping neighbours
  }
  FindContacts(&world, false, false);
  EXPECT_EQ(world.contactCapacity, 32);
  // Pretends only one contact is in use. The capacity halves on the 240th call, and only once per
  // 240 calls.
  world.contactCount = 1;
  for (int i = 0; i < 239; i++) ShrinkContacts(&world);
  EXPECT_EQ(world.contactCapacity, 32);
  ShrinkContacts(&world);
  EXPECT_EQ(world.contactCapacity, 16);
  world.contactCount = 3;
  for (int i = 0; i < 240; i++) ShrinkContacts(&world);
  EXPECT_EQ(world.contactCapacity, 8);
  for (int i = 0; i < 480; i++) ShrinkContacts(&world);
  // 480 more quiet calls leave the capacity at 8, its minimum.
  EXPECT_EQ(world.contactCapacity, 8);  // never below 8
}

}  // namespace
