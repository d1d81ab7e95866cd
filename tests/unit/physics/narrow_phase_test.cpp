// Narrow phase: manifolds of circle and box pairs.
#include "tests/unit/physics/physics_fixture.h"
#include "vm/physics/narrow_phase.h"

namespace {

using NarrowPhaseTest = WorldTest;

// One ordered pair and the manifold CollideShapes should give for it. Normal, depth and points are
// compared only when touching is true, and single-point cases repeat the point in point2 so the
// same checks cover both.
struct ManifoldCase {
  const char* name;
  BodyDef a, b;
  bool touching;
  Vec2 normal;
  float depth;
  int points;
  Vec2 point1, point2;
};

// Takes the definition by value and returns the copy with its angle set, so a box can be turned
// inline in the case table.
BodyDef Rotated(BodyDef d, float angle) {
  d.angle = angle;
  return d;
}

TEST_F(NarrowPhaseTest, Manifolds) {
  // Pi over four radians: a box with half-size 10 turned by it stands on a corner 10 times root
  // two, about 14.142, below its centre.
  const float quarter = 0.78539816f;
  // Box pairs put their points midway between the two surfaces; circle-box pairs put them on the
  // box face. The diamond's corner reaches -13 + 14.142 = 1.142 past the floor top at 0, so the
  // depth is 1.142 and the point sits at half that. Circles 15 apart have surfaces at 10 and 5,
  // which gives 7.5.
  const ManifoldCase cases[] = {
      {"circles 15 apart", CircleDef(BODY_DYNAMIC, 0, 0, 10), CircleDef(BODY_DYNAMIC, 15, 0, 10), true, {1, 0}, 5, 1,
       {7.5f, 0}, {7.5f, 0}},
      {"coincident circles", CircleDef(BODY_DYNAMIC, 3, 4, 10), CircleDef(BODY_DYNAMIC, 3, 4, 10), true, {1, 0}, 20,
       1, {3, 4}, {3, 4}},
      {"circles apart", CircleDef(BODY_DYNAMIC, 0, 0, 10), CircleDef(BODY_DYNAMIC, 20, 0, 10), false, {}, 0, 0, {}, {}},
      {"circle on a box face", CircleDef(BODY_DYNAMIC, 0, -13, 5), BoxDef(BODY_STATIC, 0, 0, 10, 10), true, {0, 1}, 2,
       1, {0, -10}, {0, -10}},
      {"circle centre inside, tie takes the y face", CircleDef(BODY_DYNAMIC, 5, 5, 2), BoxDef(BODY_STATIC, 0, 0, 10, 10),
       true, {0, -1}, 7, 1, {5, 10}, {5, 10}},
      {"circle centre inside near an x face", CircleDef(BODY_DYNAMIC, -8, 1, 2), BoxDef(BODY_STATIC, 0, 0, 10, 10),
       true, {1, 0}, 4, 1, {-10, 1}, {-10, 1}},
      {"box then circle: the normal still points from A to B", BoxDef(BODY_STATIC, 0, 0, 10, 10),
       CircleDef(BODY_DYNAMIC, 0, -13, 5), true, {0, -1}, 2, 1, {0, -10}, {0, -10}},
      {"box resting flat on a box", BoxDef(BODY_DYNAMIC, 0, -9.5f, 10, 10), BoxDef(BODY_STATIC, 5, 10, 20, 10), true,
       {0, 1}, 0.5f, 2, {-10, 0.25f}, {10, 0.25f}},
      {"equal overlaps choose y", BoxDef(BODY_DYNAMIC, 0, 0, 10, 10), BoxDef(BODY_DYNAMIC, 18, 18, 10, 10), true,
       {0, 1}, 2, 2, {8, 9}, {10, 9}},
      {"aligned boxes side by side", BoxDef(BODY_DYNAMIC, 0, 0, 10, 10), BoxDef(BODY_DYNAMIC, -19, 2, 10, 10), true,
       {-1, 0}, 1, 2, {-9.5f, -8}, {-9.5f, 10}},
      {"corner touch gives one point", BoxDef(BODY_DYNAMIC, 0, 0, 10, 10), BoxDef(BODY_DYNAMIC, 20, 20, 10, 10), true,
       {0, 1}, 0, 1, {10, 10}, {10, 10}},
      {"aligned boxes apart", BoxDef(BODY_DYNAMIC, 0, 0, 10, 10), BoxDef(BODY_DYNAMIC, 25, 0, 10, 10), false, {}, 0, 0,
       {}, {}},
      {"diamond corner on a floor", Rotated(BoxDef(BODY_DYNAMIC, 0, -13, 10, 10), quarter),
       BoxDef(BODY_STATIC, 0, 10, 50, 10), true, {0, 1}, 1.1421356f, 1, {0, 0.5710678f}, {0, 0.5710678f}},
      {"rotated boxes apart", Rotated(BoxDef(BODY_DYNAMIC, 0, -16, 10, 10), quarter),
       BoxDef(BODY_STATIC, 0, 10, 50, 10), false, {}, 0, 0, {}, {}},
  };
  for (const ManifoldCase& c : cases) {
    PhysicsBody& a = Body(Add(c.a));
    PhysicsBody& b = Body(Add(c.b));
    ContactManifold m;
    bool touching = CollideShapes(a, b, &m);
    // A null manifold must give the same answer, so the touching test cannot depend on whether a
    // manifold is filled.
    EXPECT_EQ(touching, CollideShapes(a, b, nullptr)) << c.name;
    ASSERT_EQ(touching, c.touching) << c.name;
    if (touching) {
      EXPECT_NEAR(m.normal.x, c.normal.x, 1e-5f) << c.name;
      EXPECT_NEAR(m.normal.y, c.normal.y, 1e-5f) << c.name;
      EXPECT_NEAR(m.depth, c.depth, 1e-4f) << c.name;
      EXPECT_EQ(m.pointCount, c.points) << c.name;
      EXPECT_NEAR(m.point1.x, c.point1.x, 1e-4f) << c.name;
      EXPECT_NEAR(m.point1.y, c.point1.y, 1e-4f) << c.name;
      EXPECT_NEAR(m.point2.x, c.point2.x, 1e-4f) << c.name;
      EXPECT_NEAR(m.point2.y, c.point2.y, 1e-4f) << c.name;
    }
    // Each case starts from an emptied world, so a and b are its only bodies; TearDown frees the
    // world left by the last case.
    FreeWorldArrays(&world);
    InitWorld(&world, 1);
  }
}

TEST_F(NarrowPhaseTest, TiltedBoxOnAFloorGetsTwoClippedPoints) {
  // A box tilted by a small angle rests on a wide floor: its bottom edge is
  // the incident edge, clipped to the floor's top face.
  PhysicsBody& a = Body(Add(Rotated(BoxDef(BODY_DYNAMIC, 0, -10.05f, 10, 10), 0.01f)));
  // Floor top is at 0. With the 0.01 tilt the bottom corners lie about 0.1 above and below the
  // edge centre at -0.05, so one corner is 0.05 inside near x 9.9 and the other is clear.
  PhysicsBody& b = Body(Add(BoxDef(BODY_STATIC, 0, 10, 50, 10)));
  ContactManifold m;
  ASSERT_TRUE(CollideShapes(a, b, &m));
  EXPECT_NEAR(m.normal.x, 0.0f, 1e-6f);
  EXPECT_NEAR(m.normal.y, 1.0f, 1e-6f);
  ASSERT_EQ(m.pointCount, 1);  // the raised corner is above the face
  EXPECT_NEAR(m.point1.x, 9.9f, 0.01f);
  EXPECT_NEAR(m.depth, 0.05f, 0.01f);

  // At y -9.0 both corners, about 0.85 and 1.05 deep, are inside the face; b is reused.
  PhysicsBody& c = Body(Add(Rotated(BoxDef(BODY_DYNAMIC, 0, -9.0f, 10, 10), 0.01f)));
  ASSERT_TRUE(CollideShapes(c, b, &m));
  EXPECT_EQ(m.pointCount, 2);  // both corners below the face
  EXPECT_LT(m.point1.x, 0.0f);
  EXPECT_GT(m.point2.x, 0.0f);
}

}  // namespace
