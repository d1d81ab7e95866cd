// Builders for bodies and worlds in the physics tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "vm/physics/physics_world.h"

inline BodyDef BoxDef(uint8_t type, float x, float y, float halfWidth, float halfHeight) {
  BodyDef d;
  std::memset(&d, 0, sizeof d);
  d.type = type;
  d.shape = SHAPE_RECTANGLE;
  d.flags = BODY_ACTIVE | BODY_COLLIDABLE;
  d.category = 1;
  d.mask = 0xFFFF;
  d.position = {x, y};
  d.halfWidth = halfWidth;
  d.halfHeight = halfHeight;
  d.radius = std::sqrt(halfWidth * halfWidth + halfHeight * halfHeight);
  d.mass = 1.0f;
  d.gravityScale = 1.0f;
  return d;
}

inline BodyDef CircleDef(uint8_t type, float x, float y, float radius) {
  BodyDef d = BoxDef(type, x, y, radius, radius);
  d.shape = SHAPE_CIRCLE;
  d.radius = radius;
  return d;
}

// A world that frees its arrays at the end of the test.
class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override { InitWorld(&world, 1); }
  void TearDown() override { FreeWorldArrays(&world); }

  BodyHandle Add(const BodyDef& d) {
    BodyHandle h = AddBody(&world, d);
    EXPECT_NE(h.generation, 0u) << "body refused";
    return h;
  }
  PhysicsBody& Body(BodyHandle h) {
    PhysicsBody* b = LookupBody(&world, h);
    EXPECT_NE(b, nullptr);
    return *b;
  }
  // Steps with the settings a scene uses.
  void Step(float dt, int times = 1) {
    for (int i = 0; i < times; i++) StepWorld(&world, dt, false);
  }

  PhysicsWorld world;
};
