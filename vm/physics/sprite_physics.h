// Sprites in physics: the per-sprite record scripts see (`SpriteBody`), the
// collider geometry, and one physics step of a scene over its sprites.
//
// The scene step works on `SceneSprite` records that the sprite layer fills
// from its sprites before the step and copies back after it, so this library
// needs no knowledge of the VM's objects. The `PhysicsHost` is the per-VM part:
// how world records are allocated, the world-id counter, the collision-event
// pool and what queues an event.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/physics/collision_events.h"
#include "vm/physics/physics_world.h"
#include "vm/physics/sprite_body.h"

// A sprite collider as a shape: kind (SHAPE_NONE when degenerate), half
// extents, radius, and the shape centre relative to the sprite's position.
struct ColliderShape {
  uint8_t shape;
  float halfWidth, halfHeight, radius;
  Vec2 centre;
};

// Collider types are the shape kinds: 1 rectangle (x, y = top-left corner),
// 2 circle (x, y = centre, w = radius); in image pixels from the image's corner.
ColliderShape ColliderGeometry(int32_t colliderType, int32_t colliderX, int32_t colliderY, int32_t colliderW,
                               int32_t colliderH, int32_t pivotX, int32_t pivotY);

// A temporary STATIC body for overlap tests: the collider at a world centre.
PhysicsBody MakeColliderBody(const ColliderShape& collider, Vec2 worldCentre, float angleRadians);

// One sprite of a scene as the physics step reads and writes it.
struct SceneSprite {
  void* sprite;      // the body's user pointer
  SpriteBody* body;  // null: the sprite has no physics record
  float x, y;
  float prevX, prevY;
  float angle;  // degrees
  ColliderShape collider;
  uint8_t bodyType;
  uint8_t active, collidable;
  uint8_t angleChanged;  // out: the step replaced `angle` (the sprite's revision grows)
};

inline bool IsPhysical(const SceneSprite& s) {
  return s.body && s.bodyType != BODY_VISUAL && s.collider.shape != SHAPE_NONE;
}

struct PhysicsHost {
  void* (*allocateWorld)(size_t size);  // the world record; never fails (or ends the process)
  void (*releaseWorld)(void* world, size_t size);
  uint32_t lastWorldId;
  CollisionEventPool pool;
  CollisionEventSink sink;
};

// Default host: world records from malloc, events never wanted.
void InitPhysicsHost(PhysicsHost* host);

struct ScenePhysicsSettings {
  float gravity;  // vertical; the horizontal gravity is 0
  float maxDelta;
  uint8_t iterations;
  uint8_t sleeping;
};

// One physics step of a scene: makes the world on the first step with a
// physical sprite, synchronises bodies from sprites, steps, raises collision
// events and writes the results back; discards the world when nothing
// physical is left. A taken sleep-all request is cleared.
void StepScenePhysics(PhysicsHost* host, PhysicsWorld** world, SceneSprite* sprites, uint32_t count,
                      const ScenePhysicsSettings& settings, uint8_t* sleepAllRequested, float dt);

// Copies a sprite's values into its body, judging what changed and waking what
// the change disturbs. False when the handle does not validate or the collider
// gives no shape.
bool SyncBodyFromSprite(PhysicsWorld* world, const SceneSprite& sprite, float dt, bool created, BodyHandle handle);

// Takes a sprite's bodies out of the world (discarding the world when it ends
// empty) and forgets the sprite's handle.
void RemoveSpriteBody(PhysicsHost* host, PhysicsWorld** world, void* sprite, SpriteBody* body);

PhysicsWorld* NewWorld(PhysicsHost* host);
void DiscardWorld(PhysicsHost* host, PhysicsWorld** world);
