// One world step: integration, bullet sweeps, the sort-and-sweep broad phase,
// the solver and the sleep pass, in that order.
#include "vm/physics/physics_world.h"

namespace {

// correctionFactor must lie in 0..1, and a NaN fails both comparisons.
bool SettingsUsable(const PhysicsWorld* world) {
  if (!IsFinite(world->gravity)) return false;
  const float nonNegative[] = {world->maxStep, world->slop, world->maxCorrection, world->speedThreshold};
  for (float v : nonNegative) {
    if (!IsFinite(v) || v < 0.0f) return false;
  }
  return world->correctionFactor >= 0.0f && world->correctionFactor <= 1.0f;
}

// Ties on minX are broken by slot, which gives a strict order and keeps pair order the same from
// step to step.
bool ProxyLess(const BroadPhaseProxy& a, const BroadPhaseProxy& b) {
  return a.minX < b.minX || (a.minX == b.minX && a.slot < b.slot);
}

}  // namespace

// Invalid dt or settings reject the step with no contacts. A positive maxStep caps dt: 0.1 with
// maxStep 0.05 gives 0.05. The return value tells whether the sleep-all probe ran its sleep
// update.
bool StepWorld(PhysicsWorld* world, float dt, bool sleepAll) {
  world->contactCount = 0;
  world->firstIteratedContact = 0;
  if (!IsFinite(dt) || dt < 0.0f || !SettingsUsable(world)) return false;
  if (world->maxStep > 0.0f && world->maxStep < dt) dt = world->maxStep;
  world->gravityStep = Length(world->gravity) * dt;

  // Switching sleeping off wakes every body once.
  if (world->sleepingBefore && !world->sleeping) WakeAllBodies(world);
  world->sleepingBefore = world->sleeping;

  bool sleptAll = false;
  // The probe finds contacts without waking islands. If every contact was stored, it runs a sleep
  // update with zero time. Its contacts are then discarded.
  if (world->sleeping && sleepAll) {
    if (FindContacts(world, true, true)) {
      UpdateSleep(world, 0.0f, true);
      sleptAll = true;
    }
    world->contactCount = 0;
  }

  IntegrateBodies(world, dt);
  bool allStored = true;
  if (world->hasBullets) allStored = SweepBullets(world, dt);
  // Contacts stored by the bullet sweep come before this index; broad-phase contacts start here.
  world->firstIteratedContact = world->contactCount;
  if (!FindContacts(world, sleptAll, false)) allStored = false;
  SolveContacts(world);
  // The sleep update needs every contact to have been stored.
  if (world->sleeping && allStored) UpdateSleep(world, dt, false);
  ShrinkContacts(world);
  return sleptAll;
}

// The previous pose is saved for every body, sleeping or not, so sweeps only see motion made in
// this step. Force and torque are always cleared, so force given to a sleeping or inactive body is
// dropped.
void IntegrateBodies(PhysicsWorld* world, float dt) {
  Vec2 gravity = world->gravity;
  float threshold = world->speedThreshold;
  for (uint32_t i = 0; i < world->bodyCount; i++) {
    PhysicsBody* b = &world->bodies[i];
    b->previousPosition = b->position;
    b->previousAngle = b->angle;
    bool asleep = world->sleeping && (b->flags & BODY_ASLEEP);
    if (asleep || !(b->flags & BODY_ACTIVE)) {
      b->force = {0.0f, 0.0f};
      b->torque = 0.0f;
      // Sleeping bodies keep their ground flag; inactive ones lose it.
      if (!asleep) b->flags &= (uint16_t)~BODY_ON_GROUND;
      continue;
    }
    b->flags &= (uint16_t)~BODY_ON_GROUND;
    if (b->type == BODY_DYNAMIC) {
      if (b->force.x != 0.0f || b->force.y != 0.0f || b->torque != 0.0f) b->sleepTimer = 0;
      // Velocity is updated before position, and the new velocity moves the body.
      b->velocity = b->velocity + (b->force * b->inverseMass + gravity * b->gravityScale) * dt;
      b->angularVelocity += b->inverseInertia * b->torque * dt;
      // Damping divides by 1 + damping·dt: damping 2 with dt 0.05 scales velocity by 1/1.1.
      if (b->linearDamping > 0.0f) b->velocity = b->velocity * (1.0f / (b->linearDamping * dt + 1.0f));
      if (b->angularDamping > 0.0f) b->angularVelocity *= 1.0f / (b->angularDamping * dt + 1.0f);
      // Each velocity component below speedThreshold is snapped to zero on its own.
      if (std::fabs(b->velocity.x) < threshold) b->velocity.x = 0.0f;
      if (std::fabs(b->velocity.y) < threshold) b->velocity.y = 0.0f;
      if (std::fabs(b->angularVelocity) < 0.0001f) b->angularVelocity = 0.0f;
      b->position = b->position + b->velocity * dt;
      b->angle += b->angularVelocity * dt;
    } else if (b->type == BODY_KINEMATIC) {
      b->position = b->position + b->velocity * dt;
      b->angle += b->angularVelocity * dt;
    }
    // previousAngle is shifted by the same wrap, so the angle change over the step is kept.
    float wrapped = WrapAngle(b->angle);
    if (wrapped != b->angle) {
      b->previousAngle += wrapped - b->angle;
      b->angle = wrapped;
    }
    RestoreIfNotFinite(b);
    b->force = {0.0f, 0.0f};
    b->torque = 0.0f;
    UpdateBodyBounds(b, (b->flags & BODY_BULLET) != 0);
  }
}

// Refreshes the bounds of awake bodies, sorts the proxies by minX, and stores the sorted slots
// back in the order list for the next step. It then walks pairs in x order. The proxy array must
// hold one entry per body, which the scratch growth provides.
bool FindContacts(PhysicsWorld* world, bool probe, bool noFallback) {
  uint32_t n = world->bodyCount;
  PhysicsBody* bodies = world->bodies;
  bool sleeping = world->sleeping != 0;
  for (uint32_t i = 0; i < n; i++) {
    PhysicsBody* b = &bodies[i];
    if (sleeping && (b->flags & BODY_ASLEEP)) continue;
    UpdateBodyBounds(b, (b->flags & BODY_BULLET) != 0);
  }

  // Insertion sort of the order list as the previous step left it: nearly
  // sorted between steps, so close to linear.
  BroadPhaseProxy* proxies = world->proxies;
  for (uint32_t i = 0; i < n; i++) {
    uint16_t slot = world->order[i];
    uint16_t index = world->handles[slot].bodyIndex;
    const PhysicsBody& b = bodies[index];
    BroadPhaseProxy p;
    p.minX = b.bounds.minX;
    p.maxX = b.bounds.maxX;
    p.minY = b.bounds.minY;
    p.maxY = b.bounds.maxY;
    p.bodyIndex = index;
    p.slot = slot;
    uint32_t j = i;
    while (j > 0 && ProxyLess(p, proxies[j - 1])) {
      proxies[j] = proxies[j - 1];
      j--;
    }
    proxies[j] = p;
  }
  for (uint32_t i = 0; i < n; i++) world->order[i] = proxies[i].slot;

  // Islands are woken before resting is computed, so a body woken here is not counted as resting.
  if (!probe) WakeTouchedIslands(world);

  for (uint32_t i = 0; i < n; i++) {
    BroadPhaseProxy& p = proxies[i];
    const PhysicsBody& b = bodies[p.bodyIndex];
    p.category = b.category;
    p.mask = b.mask;
    p.type = b.type;
    p.eligible = TakesPartInCollision(b);
    p.resting = sleeping && !probe &&
                (b.type == BODY_STATIC || (b.type == BODY_DYNAMIC && (b.flags & BODY_ASLEEP)) ||
                 (b.type == BODY_KINEMATIC && !KinematicIsMoving(b)));
  }

  bool allStored = true;
  ContactManifold manifold;
  for (uint32_t i = 0; i < n; i++) {
    const BroadPhaseProxy& a = proxies[i];
    if (!a.eligible) continue;
    for (uint32_t j = i + 1; j < n; j++) {
      const BroadPhaseProxy& b = proxies[j];
      // Proxies are sorted by minX, so once one starts past a's maxX, none after it can overlap.
      if (b.minX > a.maxX) break;
      if (!b.eligible || a.minY > b.maxY || b.minY > a.maxY) continue;
      if (!FiltersMatch(a.category, a.mask, b.category, b.mask)) continue;
      // At least one body of the pair must be dynamic.
      if (a.type != BODY_DYNAMIC && b.type != BODY_DYNAMIC) continue;
      if (a.resting && b.resting) continue;
      if (!CollideShapes(bodies[a.bodyIndex], bodies[b.bodyIndex], &manifold)) continue;
      bool stored = true;
      AddContact(world, a.slot, b.slot, manifold, noFallback, &stored);
      if (!stored) allStored = false;
    }
  }
  return allStored;
}
