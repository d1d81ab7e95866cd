// Begin-contact events. After each step the world compares this step's
// touching pairs with those it remembers from the previous step; every pair
// that began to touch is offered to the owner of each body, which may queue an
// event through a slot of a fixed pool. A slot stays in use until the event is
// dispatched, so its two user pointers (sprites) must stay reachable until then.
#pragma once

#include <cstdint>

#include "vm/physics/physics_world.h"

constexpr uint32_t kCollisionSlotCount = 32;

struct CollisionSlot {
  void* sprite;  // the body owner whose callback runs
  void* other;
  float impulse;
  float normalX, normalY;  // from `sprite` towards `other`
  uint8_t inUse;
};

struct CollisionEventPool {
  CollisionSlot slots[kCollisionSlotCount];
};

// What the owner of the bodies decides and does.
struct CollisionEventSink {
  void* context;
  // The owner wants an event of this impulse (it has a callback and the impulse
  // reaches its minimum).
  bool (*wantsEvent)(void* context, void* owner, float impulse);
  // Queues the event of a filled slot; false when the queue is full.
  bool (*queueEvent)(void* context, uint32_t slot);
};

// The pairs that began to touch in this step raise events; the touching set
// becomes the remembered one. Without room for the keys nothing happens.
void EmitCollisionEvents(PhysicsWorld* world, CollisionEventPool* pool, const CollisionEventSink& sink);
void ReleaseCollisionSlot(CollisionEventPool* pool, uint32_t slot);
void ClearCollisionPool(CollisionEventPool* pool);
