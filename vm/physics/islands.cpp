// Islands and sleeping. An island is a group of DYNAMIC bodies joined by this
// step's contacts (union-find over the handle table's link field); it falls
// asleep when every member has rested for 500 ms, and wakes as a whole.
#include <algorithm>

#include "vm/physics/physics_world.h"

namespace {

// The slot is mapped to the dense body array through the handle's bodyIndex.
PhysicsBody& BodyOfSlot(PhysicsWorld* world, uint16_t slot) {
  return world->bodies[world->handles[slot].bodyIndex];
}

void WakeBody(PhysicsBody* b) {
  // Waking clears both the asleep and keep-awake marks and restarts the rest timer.
  b->flags &= (uint16_t)~(BODY_ASLEEP | BODY_KEEP_AWAKE);
  b->sleepTimer = 0;
}

bool IsRestingDynamic(const PhysicsBody& b) {
  return LengthSquared(b.velocity) <= kSleepLinearSpeedSquared && std::fabs(b.angularVelocity) <= kSleepAngularSpeed;
}

}  // namespace

// A kinematic body counts as moving if it changed pose in this step or still has any velocity.
bool KinematicIsMoving(const PhysicsBody& b) {
  return LengthSquared(b.position - b.previousPosition) > 1e-12f || std::fabs(b.angle - b.previousAngle) > 0.0000001f ||
         LengthSquared(b.velocity) > 1e-12f || std::fabs(b.angularVelocity) > 0.0000001f;
}

// DYNAMIC bodies rest only when asleep, and bodies of other types that are not KINEMATIC always
// rest.
bool PairIsResting(const PhysicsBody& a, const PhysicsBody& b) {
  auto resting = [](const PhysicsBody& x) {
    if (x.type == BODY_DYNAMIC) return (x.flags & BODY_ASLEEP) != 0;
    if (x.type == BODY_KINEMATIC) return !KinematicIsMoving(x);
    return true;
  };
  return resting(a) && resting(b);
}

// This is a union-find lookup with path compression. The first loop finds the root, and the second
// relinks every slot on the path to it. For example, the chain 5→3→1 returns 1 and leaves 5 and 3
// linked to 1.
uint16_t FindIslandRoot(PhysicsWorld* world, uint16_t slot) {
  HandleEntry* handles = world->handles;
  uint16_t root = slot;
  while (handles[root].link != root) root = handles[root].link;
  while (handles[slot].link != root) {
    uint16_t next = handles[slot].link;
    handles[slot].link = root;
    slot = next;
  }
  return root;
}

void WakeIsland(PhysicsWorld* world, BodyHandle handle) {
  PhysicsBody* body = LookupBody(world, handle);
  if (!body) return;
  if (body->type != BODY_DYNAMIC) {
    world->handles[handle.slot].link = handle.slot;
    return;
  }
  uint16_t root = FindIslandRoot(world, handle.slot);
  // Compressing every DYNAMIC body makes link == root exact below. Otherwise a member two links
  // from the root would not be woken.
  for (uint32_t i = 0; i < world->bodyCount; i++) {
    if (world->bodies[i].type == BODY_DYNAMIC) FindIslandRoot(world, world->bodies[i].slot);
  }
  for (uint32_t i = 0; i < world->bodyCount; i++) {
    PhysicsBody* b = &world->bodies[i];
    if (b->type != BODY_DYNAMIC || world->handles[b->slot].link != root) continue;
    WakeBody(b);
    // Each woken member is unlinked, which dissolves the island. UpdateSleep rebuilds islands from
    // contacts.
    world->handles[b->slot].link = b->slot;
  }
}

void WakeAllBodies(PhysicsWorld* world) {
  for (uint32_t i = 0; i < world->bodyCount; i++) {
    PhysicsBody* b = &world->bodies[i];
    if (b->type == BODY_DYNAMIC) WakeBody(b);
    world->handles[b->slot].link = b->slot;
  }
}

void UpdateSleep(PhysicsWorld* world, float dt, bool force) {
  if (!world->sleeping) return;
  PhysicsBody* bodies = world->bodies;
  uint32_t n = world->bodyCount;
  for (uint32_t i = 0; i < n; i++) {
    PhysicsBody* b = &bodies[i];
    b->flags &= (uint16_t)~BODY_KEEP_AWAKE;
    // Asleep DYNAMIC bodies keep their links so sleeping islands stay joined, while every other
    // body starts as its own root.
    if (!(b->type == BODY_DYNAMIC && (b->flags & BODY_ASLEEP))) world->handles[b->slot].link = b->slot;
  }
  for (uint32_t i = 0; i < world->contactCount; i++) {
    const Contact& c = world->contacts[i];
    const PhysicsBody& a = bodies[c.indexA];
    const PhysicsBody& b = bodies[c.indexB];
    if (a.type != BODY_DYNAMIC || b.type != BODY_DYNAMIC) continue;
    uint16_t ra = FindIslandRoot(world, a.slot), rb = FindIslandRoot(world, b.slot);
    // The larger root is linked to the smaller, so a root is always the lowest slot of its island.
    if (ra < rb) {
      world->handles[rb].link = ra;
    } else if (rb < ra) {
      world->handles[ra].link = rb;
    }
  }
  uint32_t tick = 0;
  // The tick is dt in milliseconds, clamped to 1..65535 and rounded. For example, 1/60 s gives 17,
  // and dt 0 gives 0.
  if (dt > 0.0f) tick = (uint32_t)(Min(Max(dt * 1000.0f, 1.0f), 65535.0f) + 0.5f);
  for (uint32_t i = 0; i < n; i++) {
    PhysicsBody* b = &bodies[i];
    if (b->type != BODY_DYNAMIC || (b->flags & BODY_ASLEEP)) continue;
    // Inactive bodies, bullets and moving bodies restart their timer.
    if (!(b->flags & BODY_ACTIVE) || (b->flags & BODY_BULLET) || !IsRestingDynamic(*b)) {
      b->sleepTimer = 0;
    } else {
      uint32_t t = b->sleepTimer + tick;
      // The sum is saturated to fit the 16-bit timer.
      b->sleepTimer = (uint16_t)(t > 65535 ? 65535 : t);
    }
  }
  for (uint32_t i = 0; i < world->contactCount; i++) {
    const Contact& c = world->contacts[i];
    PhysicsBody* a = &bodies[c.indexA];
    PhysicsBody* b = &bodies[c.indexB];
    PhysicsBody* dynamic = nullptr;
    // A DYNAMIC body touching a moving KINEMATIC one restarts its timer and marks its island's
    // root to stay awake.
    if (a->type == BODY_DYNAMIC && b->type == BODY_KINEMATIC && KinematicIsMoving(*b)) dynamic = a;
    if (b->type == BODY_DYNAMIC && a->type == BODY_KINEMATIC && KinematicIsMoving(*a)) dynamic = b;
    if (!dynamic) continue;
    dynamic->sleepTimer = 0;
    BodyOfSlot(world, FindIslandRoot(world, dynamic->slot)).flags |= BODY_KEEP_AWAKE;
  }
  for (uint32_t i = 0; i < n; i++) {
    PhysicsBody* b = &bodies[i];
    if (b->type != BODY_DYNAMIC) continue;
    uint16_t rootSlot = FindIslandRoot(world, b->slot);
    PhysicsBody& root = BodyOfSlot(world, rootSlot);
    // One inactive or bullet member keeps its whole island awake. The root's timer becomes the
    // members' minimum, so an island sleeps only when its least-rested member has waited long
    // enough.
    if (!(b->flags & BODY_ACTIVE) || (b->flags & BODY_BULLET)) root.flags |= BODY_KEEP_AWAKE;
    if (rootSlot != b->slot && b->sleepTimer < root.sleepTimer) root.sleepTimer = b->sleepTimer;
  }
  for (uint32_t i = 0; i < n; i++) {
    PhysicsBody* b = &bodies[i];
    // Only roots decide, and they clear their mark here for the next step.
    if (b->type != BODY_DYNAMIC || world->handles[b->slot].link != b->slot) continue;
    bool marked = (b->flags & BODY_KEEP_AWAKE) != 0;
    b->flags &= (uint16_t)~BODY_KEEP_AWAKE;
    // force puts every unmarked island to sleep without waiting for the timer.
    if (!marked && (force || b->sleepTimer >= kSleepDelayMs)) b->flags |= BODY_ASLEEP;
  }
  for (uint32_t i = 0; i < n; i++) {
    PhysicsBody* b = &bodies[i];
    if (b->type != BODY_DYNAMIC) continue;
    // Members follow their root's decision.
    if (!(BodyOfSlot(world, FindIslandRoot(world, b->slot)).flags & BODY_ASLEEP)) continue;
    b->flags |= BODY_ASLEEP;
    if (b->sleepTimer < kSleepDelayMs) b->sleepTimer = kSleepDelayMs;
    // A sleeping body is held still, with its pose as its previous pose and all velocities, force
    // and torque zeroed.
    b->previousPosition = b->position;
    b->previousAngle = b->angle;
    b->velocity = {0.0f, 0.0f};
    b->angularVelocity = 0.0f;
    b->force = {0.0f, 0.0f};
    b->torque = 0.0f;
  }
}

// The waking pass as a breadth-first search: every body that can wake others
// (an awake DYNAMIC body or a moving KINEMATIC one, active and collidable) is
// processed once, and the members of every island it wakes join the queue, so
// islands woken by islands woken in this pass are found without starting over.
// The set of woken islands is the same as that of repeated full passes.
void WakeTouchedIslands(PhysicsWorld* world) {
  // Nothing is done when there are no sleepers or no bodies that could wake them.
  if (!world->sleeping) return;
  PhysicsBody* bodies = world->bodies;
  const BroadPhaseProxy* proxies = world->proxies;
  uint32_t n = world->bodyCount;
  uint16_t* queue = world->scratchA;      // bodies that may wake others
  uint16_t* nextMember = world->scratchB; // island member lists, by body index
  uint16_t* firstMember = world->scratchC;
  uint32_t queued = 0;
  bool anySleeper = false;
  for (uint32_t i = 0; i < n; i++) {
    const PhysicsBody& b = bodies[i];
    if (!TakesPartInCollision(b)) continue;
    if (b.type == BODY_DYNAMIC && (b.flags & BODY_ASLEEP)) {
      anySleeper = true;
    } else if (b.type == BODY_DYNAMIC || (b.type == BODY_KINEMATIC && KinematicIsMoving(b))) {
      // Only bodies awake at this point are queued, and woken sleepers are added once each below,
      // so the queue never holds more than the body count.
      queue[queued++] = (uint16_t)i;
    }
  }
  if (!anySleeper || queued == 0) return;

  // Island member lists, keyed by the root's body index.
  for (uint32_t i = 0; i < n; i++) firstMember[i] = 0xFFFF;
  for (uint32_t i = 0; i < n; i++) {
    if (bodies[i].type != BODY_DYNAMIC) continue;
    // Each DYNAMIC body is pushed onto the front of its root's list.
    uint16_t root = world->handles[FindIslandRoot(world, bodies[i].slot)].bodyIndex;
    nextMember[i] = firstMember[root];
    firstMember[root] = (uint16_t)i;
  }
  float widest = 0.0f;
  // lower_bound needs the proxies sorted by minX. A proxy that overlaps reach then has minX of at
  // least reach.minX minus the widest proxy, which bounds the scan on both sides.
  for (uint32_t i = 0; i < n; i++) widest = Max(widest, proxies[i].maxX - proxies[i].minX);

  for (uint32_t head = 0; head < queued; head++) {
    const PhysicsBody& waker = bodies[queue[head]];
    BodyBounds reach = waker.bounds;
    bool kinematic = waker.type == BODY_KINEMATIC;
    // A moving kinematic body's reach covers both its previous and current bounds. Overlapping
    // that reach is enough for it to wake a body, without a shape test.
    if (kinematic) {
      reach = BoundsUnion(
          reach, ComputeBodyBounds(waker, waker.previousAngle, waker.previousPosition.x, waker.previousPosition.y));
    }
    // Candidates: proxies whose left bound lies within [reach.minX - widest, reach.maxX].
    float from = reach.minX - widest;
    uint32_t lo = (uint32_t)(std::lower_bound(proxies, proxies + n, from,
                                              [](const BroadPhaseProxy& p, float x) { return p.minX < x; }) -
                             proxies);
    for (uint32_t j = lo; j < n && proxies[j].minX <= reach.maxX; j++) {
      PhysicsBody& sleeper = bodies[proxies[j].bodyIndex];
      if (sleeper.type != BODY_DYNAMIC || !(sleeper.flags & BODY_ASLEEP) || !TakesPartInCollision(sleeper)) continue;
      if (!FiltersMatch(sleeper, waker) || !BoundsOverlap(sleeper.bounds, reach)) continue;
      if (!kinematic && !CollideShapes(sleeper, waker, nullptr)) continue;
      // Wake the sleeper's island; its members may wake others in turn.
      uint16_t rootIndex = world->handles[world->handles[sleeper.slot].link].bodyIndex;
      for (uint16_t m = firstMember[rootIndex]; m != 0xFFFF; m = nextMember[m]) {
        PhysicsBody* member = &bodies[m];
        bool wasAsleep = (member->flags & BODY_ASLEEP) != 0;
        WakeBody(member);
        world->handles[member->slot].link = member->slot;
        if (wasAsleep && TakesPartInCollision(*member)) queue[queued++] = m;
      }
      // The list is emptied, so an island is woken and its members queued only once.
      firstMember[rootIndex] = 0xFFFF;
    }
  }
}
