// Pair memory and begin-contact events.
#include "vm/physics/collision_events.h"

#include <algorithm>
#include <cstring>

namespace {

// Capacity starts at 16 and doubles until it reaches wanted, so 40 wanted from 0 gives 64. On
// failure the buffer and capacity are left unchanged.
bool EnsurePairCapacity(PhysicsWorld* world, PairKey** buffer, uint32_t* capacity, uint32_t wanted) {
  if (*capacity >= wanted) return true;
  uint32_t newCapacity = *capacity == 0 ? 16 : *capacity;
  while (newCapacity < wanted) newCapacity *= 2;
  void* p = world->resize(*buffer, *capacity * sizeof(PairKey), newCapacity * sizeof(PairKey));
  if (p == nullptr) return false;
  *buffer = (PairKey*)p;
  *capacity = newCapacity;
  return true;
}

// The slot is filled only if the sink wants the event. If the sink cannot queue it, the slot is
// released at once so it can be reused.
void Queue(CollisionEventPool* pool, const CollisionEventSink& sink, void* sprite, void* other, float impulse,
           Vec2 normal) {
  if (!sink.wantsEvent(sink.context, sprite, impulse)) return;
  for (uint32_t i = 0; i < kCollisionSlotCount; i++) {
    CollisionSlot& slot = pool->slots[i];
    if (slot.inUse) continue;
    slot = {sprite, other, impulse, normal.x, normal.y, 1};
    if (!sink.queueEvent(sink.context, i)) ReleaseCollisionSlot(pool, i);
    return;
  }
  // Every slot is waiting for the dispatcher: the event is lost.
}

}  // namespace

// A remembered pair with no contact this step still counts as touching while both bodies rest and
// their shapes still collide. At least one body must be DYNAMIC. This way a pair that went to
// sleep in contact does not raise a new begin event later.
bool PairStillTouching(PhysicsWorld* world, uint16_t slotA, uint16_t slotB) {
  if (slotA == slotB) return false;
  PhysicsBody* a = BodyAtSlot(world, slotA);
  PhysicsBody* b = BodyAtSlot(world, slotB);
  if (!a || !b || !HasFlags(*a, BODY_ACTIVE | BODY_COLLIDABLE) || !HasFlags(*b, BODY_ACTIVE | BODY_COLLIDABLE) || !FiltersMatch(*a, *b)) return false;
  if (a->type != BODY_DYNAMIC && b->type != BODY_DYNAMIC) return false;
  if (!PairIsResting(*a, *b)) return false;
  return BoundsOverlap(a->bounds, b->bounds) && CollideShapes(*a, *b, nullptr);
}

void DropPairsOfSlot(PhysicsWorld* world, uint16_t slot) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < world->pairCount; i++) {
    PairKey key = world->pairs[i];
    // Keys hold one slot in the high 16 bits and the other in the low 16. Kept keys keep their
    // order, so a sorted array stays sorted.
    if ((key >> 16) == slot || (key & 0xFFFF) == slot) continue;
    world->pairs[kept++] = key;
  }
  world->pairCount = kept;
}

void EmitCollisionEvents(PhysicsWorld* world, CollisionEventPool* pool, const CollisionEventSink& sink) {
  uint32_t contactCount = world->contactCount;
  // One key per contact plus every remembered pair is an upper bound on the new set.
  if (!EnsurePairCapacity(world, &world->sparePairs, &world->sparePairCapacity, contactCount + world->pairCount)) {
    return;
  }
  PairKey* next = world->sparePairs;
  uint32_t count = 0;
  for (uint32_t i = 0; i < contactCount; i++) {
    const Contact& c = world->contacts[i];
    next[count++] = MakePairKey(c.a.slot, c.b.slot);
  }
  for (uint32_t i = 0; i < world->pairCount; i++) {
    PairKey key = world->pairs[i];
    if (PairStillTouching(world, (uint16_t)(key >> 16), (uint16_t)(key & 0xFFFF))) next[count++] = key;
  }
  // Sorting and removing duplicates collapses pairs with several contacts. It also makes this set
  // searchable by binary_search in the next step.
  if (count > 1) {
    std::sort(next, next + count);
    count = (uint32_t)(std::unique(next, next + count) - next);
  }

  const PairKey* before = world->pairs;
  const PairKey* beforeEnd = before + world->pairCount;
  // Only contacts before firstIteratedContact are scanned for earlier copies of a key.
  uint32_t bulletContacts = world->firstIteratedContact;
  for (uint32_t i = 0; i < contactCount; i++) {
    const Contact& c = world->contacts[i];
    PairKey key = MakePairKey(c.a.slot, c.b.slot);
    if (std::binary_search(before, beforeEnd, key)) continue;
    // A bullet may meet the same body twice in a step, and the broad phase may
    // find the pair again: a pair reports once. Only bullet contacts repeat a key.
    bool repeated = false;
    for (uint32_t j = 0; j < i && j < bulletContacts; j++) {
      const Contact& earlier = world->contacts[j];
      if (MakePairKey(earlier.a.slot, earlier.b.slot) == key) {
        repeated = true;
        break;
      }
    }
    if (repeated) continue;
    PhysicsBody* a = LookupBody(world, c.a);
    PhysicsBody* b = LookupBody(world, c.b);
    if (!a || !b || !a->user || !b->user) continue;
    // The event impulse is the sum of the normal impulses of the contact's points.
    float impulse = c.normalImpulse[0];
    if (c.pointCount > 1) impulse += c.normalImpulse[1];
    Queue(pool, sink, a->user, b->user, impulse, c.normal);
    // Each owner gets its own event, with the normal flipped so it always points from sprite to
    // other.
    Queue(pool, sink, b->user, a->user, impulse, -c.normal);
  }

  // The two buffers are swapped instead of copied. The old pairs become the spare buffer for the
  // next step, so no allocation is needed after growth.
  PairKey* old = world->pairs;
  uint32_t oldCapacity = world->pairCapacity;
  world->pairs = next;
  world->pairCapacity = world->sparePairCapacity;
  world->pairCount = count;
  world->sparePairs = old;
  world->sparePairCapacity = oldCapacity;
}

// Out-of-range slots are ignored. Clearing sets inUse to 0, which lets Queue reuse the slot.
void ReleaseCollisionSlot(CollisionEventPool* pool, uint32_t slot) {
  if (slot >= kCollisionSlotCount) return;
  pool->slots[slot] = {nullptr, nullptr, 0.0f, 0.0f, 0.0f, 0};
}

void ClearCollisionPool(CollisionEventPool* pool) { std::memset(pool, 0, sizeof *pool); }
