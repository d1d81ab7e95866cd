// Collision of sprites with grid maps: sweeps, platforms, internal edges,
// wrap, the lookup budget, and the sampled grid query.
#include <string>
#include <vector>

#include "tests/unit/physics/scene_fixture.h"
#include "vm/physics/tile_collision.h"

namespace {

// A map drawn with characters: '#' solid (1), '=' platform (2), anything else 0.
struct Map {
  Map(std::initializer_list<const char*> rows, int tile) {
    for (const char* row : rows) {
      width = (uint16_t)std::string(row).size();
      for (const char* c = row; *c; c++) cells.push_back(*c == '#' ? 1 : (*c == '=' ? 2 : 0));
      height++;
    }
    view = {};
    view.cells = cells.data();
    view.cellCount = (uint32_t)cells.size();
    view.width = width;
    view.height = height;
    view.tileWidth = view.tileHeight = (uint16_t)tile;
    view.solids.Add(1);
    view.platforms.Add(2);
  }
  std::vector<uint8_t> cells;
  uint16_t width = 0, height = 0;
  TileMapView view;
};

class TileTest : public ::testing::Test {
 protected:
  // A DYNAMIC sprite with a w x h box collider centred on its position, that
  // moved from `from` to `to` in the last step.
  SceneSprite Box(Vec2 from, Vec2 to, int w, int h) {
    return Sprite(from, to, ColliderGeometry(SHAPE_RECTANGLE, 0, 0, w, h, w / 2, h / 2));
  }
  SceneSprite Sprite(Vec2 from, Vec2 to, const ColliderShape& collider) {
    InitSpriteBody(&body, to.x, to.y);
    SceneSprite s = {};
    s.body = &body;
    s.prevX = from.x;
    s.prevY = from.y;
    s.x = to.x;
    s.y = to.y;
    s.collider = collider;
    s.bodyType = BODY_DYNAMIC;
    s.active = s.collidable = 1;
    return s;
  }
  TileCollisionResult Collide(SceneSprite* s, const Map& map, float dt = 0.05f, bool bouncy = false,
                              float elasticity = 0.0f) {
    values.clear();
    CellValueSink sink = {&values, [](void* c, uint8_t v) { ((std::vector<uint8_t>*)c)->push_back(v); }};
    return CollideSpriteWithGrid(s, map.view, bouncy, elasticity, dt, sink);
  }

  SpriteBody body;
  std::vector<uint8_t> values;
};

const Map kFloor({
                     "..........",
                     "..........",
                     "..........",
                     "..........",
                     "##########",
                     "..........",
                 },
                 16);

TEST_F(TileTest, AFastBoxLandsOnAOneTileFloor) {
  // Falling 2000 px/s for 0.05 s: from above the floor (top 64) to below it.
  SceneSprite s = Box({40, 20}, {40, 120}, 16, 16);
  body.vy = 2000;
  TileCollisionResult r = Collide(&s, kFloor);
  EXPECT_NEAR(s.y, 56.0f, 0.01f);  // bottom on the floor's top
  EXPECT_LE(s.y + 8, 64.0f);
  EXPECT_EQ(body.vy, 0.0f);
  EXPECT_TRUE(body.onGround);
  EXPECT_EQ(r.sweepImpacts, 1);
  EXPECT_EQ(values, (std::vector<uint8_t>{1}));
}

TEST_F(TileTest, ABouncyLandingKeepsTheMixedRestitution) {
  for (bool circle : {false, true}) {
    ColliderShape shape = circle ? ColliderGeometry(SHAPE_CIRCLE, 0, 0, 8, 0, 0, 0)
                                 : ColliderGeometry(SHAPE_RECTANGLE, 0, 0, 16, 16, 8, 8);
    SceneSprite s = Sprite({40, 50}, {40, 65}, shape);  // 300 px/s for 0.05 s
    body.vy = 300;
    body.elasticity = 0.5f;
    Collide(&s, kFloor, 0.05f, true, 1.0f);
    EXPECT_NEAR(body.vy, -225.0f, 0.01f) << (circle ? "circle" : "box");
    EXPECT_NEAR(body.vx, 0.0f, 1e-4f);
    // It met the floor after 0.4 of the step and rose for the rest of it.
    EXPECT_NEAR(s.y, 56.0f - 225.0f * 0.03f, 0.01f);
  }
}

TEST_F(TileTest, SlidingOverSeamsDoesNotCatch) {
  // Half a pixel into the floor, sliding right across the seam at x = 48.
  SceneSprite s = Box({40, 56.5f}, {50, 56.5f}, 16, 16);
  body.vx = 200;
  TileCollisionResult r = Collide(&s, kFloor);
  EXPECT_FLOAT_EQ(s.x, 50.0f);
  EXPECT_NEAR(s.y, 56.0f, 1e-4f);  // pushed up out of the floor
  EXPECT_EQ(body.vx, 200.0f);
  EXPECT_TRUE(body.onGround);
  EXPECT_EQ(r.sweepImpacts, 0);
  EXPECT_EQ(r.resolved, 1);  // the two floor cells merged into one contact
  EXPECT_EQ(r.merged, 1);
}

TEST_F(TileTest, AWallStopsASlidingBox) {
  const Map room({
                     "..........",
                     "......#...",
                     "##########",
                 },
                 16);
  SceneSprite s = Box({70, 24}, {100, 24}, 16, 16);  // resting on the floor, running into the wall at x = 96
  body.vx = 600;
  Collide(&s, room);
  EXPECT_NEAR(s.x, 88.0f, 0.01f);
  EXPECT_EQ(body.vx, 0.0f);
}

TEST_F(TileTest, OneWayPlatforms) {
  const Map shelf({
                      "..........",
                      "..........",
                      "====......",
                      "..........",
                      "..........",
                  },
                  16);
  struct Case {
    const char* name;
    float fromY, toY;
    bool lands;
  };
  // The platform's top is y = 32; the box is 16 tall (bottom = y + 8).
  const Case cases[] = {
      {"falling onto it from above", 10, 30, true},
      {"jumping up through it", 50, 30, false},
      {"starting more than a pixel below its top", 25.5f, 34, false},
      {"starting within a pixel below its top", 24.5f, 34, true},
  };
  for (const Case& c : cases) {
    // Over the seam of two platform cells; a hero that does not rotate (a
    // rotating body takes a spin from the cell edge it meets first).
    SceneSprite s = Box({20, c.fromY}, {20, c.toY}, 16, 16);
    body.fixedRotation = 1;
    body.vy = (c.toY - c.fromY) / 0.05f;
    Collide(&s, shelf);
    if (c.lands) {
      EXPECT_NEAR(s.y, 24.0f, 0.01f) << c.name;
      EXPECT_EQ(body.vy, 0.0f) << c.name;
      EXPECT_TRUE(body.onGround) << c.name;
      // The crossing is found to 1/64 of the motion; what the sweep leaves
      // inside the platform the static pass pushes out (a second contact).
      ASSERT_FALSE(values.empty()) << c.name;
      for (uint8_t v : values) EXPECT_EQ(v, 2) << c.name;
    } else {
      EXPECT_FLOAT_EQ(s.y, c.toY) << c.name;
      EXPECT_TRUE(values.empty()) << c.name;
    }
  }
}

TEST_F(TileTest, WrapXReachesAcrossTheBorder) {
  Map wrapped({
                  "#.........",
                  "..........",
              },
              16);
  wrapped.view.wrap = GRID_WRAP_X;
  // Over the right border (x 152..168): cell column 10 is column 0 again.
  SceneSprite s = Box({160, -20}, {160, 4}, 16, 16);
  body.vy = 480;
  Collide(&s, wrapped);
  EXPECT_NEAR(s.y, -8.0f, 0.01f);
  EXPECT_EQ(values, (std::vector<uint8_t>{1}));
  wrapped.view.wrap = 0;
  s = Box({160, -20}, {160, 4}, 16, 16);
  Collide(&s, wrapped);
  EXPECT_EQ(s.y, 4.0f);
}

TEST_F(TileTest, AnExhaustedBudgetRestoresTheSprite) {
  std::vector<uint8_t> cells(100 * 100, 0);
  Map big({"."}, 1);
  big.view.cells = cells.data();
  big.view.cellCount = (uint32_t)cells.size();
  big.view.width = big.view.height = 100;
  SceneSprite s = Box({30, 30}, {40, 42}, 20, 20);  // 20 x 20 cells of one pixel
  body.vx = 200;
  body.vy = 240;
  TileCollisionResult r = Collide(&s, big);
  EXPECT_TRUE(r.status & TILE_STATUS_BUDGET_EXHAUSTED);
  EXPECT_EQ(s.x, 30.0f);
  EXPECT_EQ(s.y, 30.0f);
  EXPECT_EQ(body.vx, 0.0f);
  EXPECT_EQ(body.vy, 0.0f);
}

TEST_F(TileTest, UnusableInputChangesNothing) {
  Map broken = kFloor;
  broken.view.cells = broken.cells.data();
  broken.view.tileWidth = 0;
  SceneSprite s = Box({40, 20}, {40, 120}, 16, 16);
  body.vy = 2000;
  EXPECT_EQ(Collide(&s, broken).status, TILE_STATUS_UNUSABLE_MAP);
  EXPECT_EQ(s.y, 120.0f);
  EXPECT_EQ(body.vy, 2000.0f);
  EXPECT_TRUE(values.empty());

  s = Box({40, 20}, {40, 120}, 16, 16);
  EXPECT_EQ(Collide(&s, kFloor, -1.0f).status, TILE_STATUS_UNUSABLE_DT);
  body.vx = NAN;
  EXPECT_EQ(Collide(&s, kFloor).status, TILE_STATUS_UNUSABLE_BODY);
  EXPECT_EQ(s.y, 120.0f);

  s = Box({40, 20}, {40, 120}, 16, 16);
  s.bodyType = BODY_STATIC;  // only DYNAMIC sprites move
  Collide(&s, kFloor);
  EXPECT_EQ(s.y, 120.0f);
}

TEST_F(TileTest, RotatingBodiesUseTheirBoundingCircle) {
  SceneSprite s = Box({40, 20}, {40, 120}, 16, 16);
  s.angle = 30;
  body.vy = 2000;
  body.angularVel = 5;
  TileCollisionResult r = Collide(&s, kFloor);
  EXPECT_LE(s.y + 8, 64.0f);  // stopped above the floor
  EXPECT_GT(r.sweepImpacts, 0);
}

TEST(GridSweepTest, SamplesTheMotionAndReportsAtMostEightCells) {
  std::vector<uint8_t> cells(100 * 4, 5);
  TileMapView view = {};
  view.cells = cells.data();
  view.cellCount = (uint32_t)cells.size();
  view.width = 100;
  view.height = 4;
  view.tileWidth = view.tileHeight = 16;
  CellValueSet set = {};
  set.Add(5);
  GridProbe probe = {SHAPE_RECTANGLE, {0, 16}, {1000, 16}, 16, 16};
  GridSweepHit hits[kMaxGridSweepHits];
  uint32_t n = SweepSpriteAgainstGrid(probe, view, set, hits);
  EXPECT_EQ(n, 8u);
  // 1000 px in steps of 6.4 would be 157 samples: 64 at most, so every cell
  // hit lies at a sampled place (steps of 15.6 px), in order.
  EXPECT_EQ(hits[0].addressedX, 0);
  EXPECT_EQ(hits[0].addressedY, 1);
  EXPECT_EQ(hits[1].addressedX, 1);
  for (uint32_t i = 1; i < n; i++) EXPECT_GE(hits[i].addressedX, hits[i - 1].addressedX);
}

TEST(GridSweepTest, PushOutDirections) {
  std::vector<uint8_t> cells = {0, 0, 0, 0, 7, 0, 0, 0, 0};  // 3 x 3, centre cell 7
  TileMapView view = {};
  view.cells = cells.data();
  view.cellCount = 9;
  view.width = view.height = 3;
  view.tileWidth = view.tileHeight = 10;
  CellValueSet set = {};
  set.Add(7);
  struct Case {
    const char* name;
    GridProbe probe;
    float dx, dy;
  };
  const Case cases[] = {
      {"rectangle from above", {SHAPE_RECTANGLE, {12, 0}, {12, 2}, 6, 10}, 0, -1},
      {"rectangle from the left", {SHAPE_RECTANGLE, {0, 12}, {2, 12}, 10, 6}, -1, 0},
      {"rectangle from below", {SHAPE_RECTANGLE, {12, 30}, {12, 18}, 6, 10}, 0, 1},
      {"circle from the right", {SHAPE_CIRCLE, {30, 15}, {22, 15}, 4, 0}, 1, 0},
      {"circle centre inside near the top", {SHAPE_CIRCLE, {15, 11}, {15, 11}, 4, 0}, 0, -1},
  };
  for (const Case& c : cases) {
    GridSweepHit hits[kMaxGridSweepHits];
    ASSERT_EQ(SweepSpriteAgainstGrid(c.probe, view, set, hits), 1u) << c.name;
    EXPECT_EQ(hits[0].value, 7) << c.name;
    EXPECT_EQ(hits[0].directionX, c.dx) << c.name;
    EXPECT_EQ(hits[0].directionY, c.dy) << c.name;
  }
  GridProbe away = {SHAPE_CIRCLE, {0, 0}, {3, 3}, 2, 0};
  GridSweepHit hits[kMaxGridSweepHits];
  EXPECT_EQ(SweepSpriteAgainstGrid(away, view, set, hits), 0u);
}

}  // namespace
