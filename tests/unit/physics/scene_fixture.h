// Sprites of a scene as records, stepped the way the Scene module steps them.
#pragma once

#include <deque>

#include "tests/unit/physics/physics_fixture.h"
#include "vm/physics/sprite_physics.h"

struct TestSprite {
  SceneSprite record;
  SpriteBody body;
};

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPhysicsHost(&host);
    settings = {0.0f, 0.05f, 3, 0};
  }
  void TearDown() override { DiscardWorld(&host, &world); }

  // A sprite whose collider is a w x h rectangle centred on its position.
  TestSprite& AddBox(uint8_t type, float x, float y, int w, int h) {
    return Add(type, x, y, ColliderGeometry(SHAPE_RECTANGLE, 0, 0, w, h, w / 2, h / 2));
  }
  TestSprite& AddCircle(uint8_t type, float x, float y, int r) {
    return Add(type, x, y, ColliderGeometry(SHAPE_CIRCLE, 0, 0, r, 0, 0, 0));
  }
  TestSprite& Add(uint8_t type, float x, float y, const ColliderShape& collider) {
    sprites.emplace_back();
    TestSprite& s = sprites.back();
    InitSpriteBody(&s.body, x, y);
    s.record = {};
    s.record.sprite = &s;
    s.record.body = &s.body;
    s.record.x = s.record.prevX = x;
    s.record.y = s.record.prevY = y;
    s.record.collider = collider;
    s.record.bodyType = type;
    s.record.active = s.record.collidable = 1;
    return s;
  }

  // One physics step as an update with variable steps runs it.
  void Step(float dt, int times = 1) {
    for (int i = 0; i < times; i++) {
      records.clear();
      for (TestSprite& s : sprites) {
        s.record.prevX = s.record.x;
        s.record.prevY = s.record.y;
        s.record.angleChanged = 0;
        records.push_back(s.record);
      }
      StepScenePhysics(&host, &world, records.data(), (uint32_t)records.size(), settings, &sleepAllRequested, dt);
      size_t k = 0;
      for (TestSprite& s : sprites) s.record = records[k++];
    }
  }

  PhysicsBody* BodyOf(TestSprite& s) {
    if (!world || s.body.worldId != world->id) return nullptr;
    PhysicsBody* b = LookupBody(world, {s.body.bodySlot, s.body.bodyGeneration});
    return b && b->user == &s ? b : nullptr;
  }

  PhysicsHost host;
  PhysicsWorld* world = nullptr;
  ScenePhysicsSettings settings;
  uint8_t sleepAllRequested = 0;
  std::deque<TestSprite> sprites;  // stable addresses: records point at them
  std::vector<SceneSprite> records;
};
