// A physics world: the body slot map, this step's contacts, the settings and
// the memory of touching pairs. One per scene; plain data with init and free
// functions so that its owner decides where the record itself lives.
//
// Slot map: bodies are densely packed in `bodies` (order changes on removal);
// `handles` has one entry per slot {generation, body index or 0xFFFF when free,
// link}. The link chains free slots while a slot is free and is the island
// parent while it is live. A handle is valid when its slot is in range, its
// generation is not 0, the slot is live and the generations match.
//
// No memory is allocated while stepping: scratch arrays grow with the body and
// contact arrays, and every array of a world goes through its resize hook.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/physics/narrow_phase.h"
#include "vm/physics/physics_body.h"

// resize(pointer, old byte size, new byte size): frees and returns null for a
// new size of 0; a failed resize returns null and leaves the block as it was.
typedef void* (*WorldResizeFn)(void* pointer, size_t oldSize, size_t newSize);
void* DefaultWorldResize(void* pointer, size_t oldSize, size_t newSize);

constexpr uint16_t kMaxBodies = 65534;
constexpr uint16_t kMaxContacts = 65534;

struct HandleEntry {
  uint32_t generation;
  uint16_t bodyIndex;  // 0xFFFF while the slot is free
  uint16_t link;       // free: next free slot; live: island parent
};

struct Contact {
  BodyHandle a, b;
  Vec2 normal;
  Vec2 point1, point2;
  float depth;
  float normalImpulse[2];
  float tangentImpulse[2];
  float targetSpeed[2];  // restitution targets
  uint8_t pointCount;
  // Solver data. Body indices do not change during a step; the rest is
  // prepared once before the iterations (positions do not move during them).
  uint16_t indexA, indexB;
  Vec2 rA[2], rB[2];
  float normalMass[2], tangentMass[2];  // 1/k and 1/kt of each point; 0: skipped
  float inverseMassA, inverseMassB, inverseInertiaA, inverseInertiaB;  // effective: 0 unless awake DYNAMIC
  float friction;  // mix of both bodies
};

// The two slots of a pair, smaller in the high half.
typedef uint32_t PairKey;
inline PairKey MakePairKey(uint16_t a, uint16_t b) {
  return a < b ? ((uint32_t)a << 16) | b : ((uint32_t)b << 16) | a;
}

// One entry of the broad phase's sorted list.
struct BroadPhaseProxy {
  float minX, maxX, minY, maxY;
  uint16_t bodyIndex;
  uint16_t slot;
  uint16_t category, mask;
  uint8_t type;
  uint8_t eligible;  // active, collidable, not VISUAL
  uint8_t resting;   // asleep DYNAMIC or still KINEMATIC or STATIC (sleeping on)
};

struct PhysicsWorld {
  WorldResizeFn resize;
  PhysicsBody* bodies;
  uint16_t* order;  // live slots, sorted by left bound by the broad phase
  HandleEntry* handles;
  Contact* contacts;
  Vec2 gravity;
  float maxStep;  // a step's dt is cut to it when > 0
  float slop;
  float correctionFactor;
  float maxCorrection;
  float speedThreshold;
  uint8_t iterations;
  uint8_t hasBullets;
  uint8_t sleeping;
  uint8_t sleepingBefore;  // the setting in the previous step
  uint32_t generationCounter;
  uint16_t bodyCount, bodyCapacity, orderCapacity, handleCount, contactCapacity;
  uint16_t freeHead;
  uint16_t contactCount, firstIteratedContact, contactShrinkCounter;
  float gravityStep;  // |gravity| * dt
  uint32_t id;
  uint32_t* stamps;  // slot -> step in which its sprite was last seen
  uint32_t stampCapacity;
  uint32_t currentStamp;
  PairKey* pairs;  // remembered touching pairs, sorted, no duplicates
  uint32_t pairCount, pairCapacity;
  PairKey* sparePairs;
  uint32_t sparePairCapacity;
  // Scratch, one block sized with the body array: the broad phase's sorted
  // proxies and three lists of body indices for the waking pass. Its contents
  // do not outlive a step.
  void* scratch;
  uint16_t scratchCapacity;
  BroadPhaseProxy* proxies;
  uint16_t* scratchA;
  uint16_t* scratchB;
  uint16_t* scratchC;
};

// A new, empty world with the given id and the default settings.
void InitWorld(PhysicsWorld* world, uint32_t id, WorldResizeFn resize = DefaultWorldResize);
// Frees every array of the world (the record itself stays with its owner).
void FreeWorldArrays(PhysicsWorld* world);

// --- Slot map --------------------------------------------------------------

BodyHandle AddBody(PhysicsWorld* world, const BodyDef& def);
bool RemoveBody(PhysicsWorld* world, BodyHandle handle);
PhysicsBody* LookupBody(PhysicsWorld* world, BodyHandle handle);
inline bool HandleIsValid(const PhysicsWorld* world, BodyHandle h) {
  return h.slot < world->handleCount && h.generation != 0 && world->handles[h.slot].bodyIndex != 0xFFFF &&
         world->handles[h.slot].generation == h.generation;
}
inline PhysicsBody* BodyAtSlot(PhysicsWorld* world, uint16_t slot) {
  if (slot >= world->handleCount || world->handles[slot].bodyIndex == 0xFFFF) return nullptr;
  return &world->bodies[world->handles[slot].bodyIndex];
}
inline BodyHandle HandleOfSlot(const PhysicsWorld* world, uint16_t slot) {
  return {slot, world->handles[slot].generation};
}

// --- Contacts and solver -----------------------------------------------------

// Stores a contact of this step; null when the array cannot take it. Unless the
// call is a probe, a pair that cannot be stored is resolved at once. `stored`
// (optional) is cleared when the contact is not stored.
Contact* AddContact(PhysicsWorld* world, uint16_t slotA, uint16_t slotB, const ContactManifold& manifold, bool probe,
                    bool* stored);
// One sequential-impulse update of one point.
void SolveContactPoint(PhysicsWorld* world, PhysicsBody* a, PhysicsBody* b, Contact* contact, int point);
// Iterations, position correction, ground flags, final guard and bounds refresh.
void SolveContacts(PhysicsWorld* world);
// The fallback for a pair whose contact cannot be stored.
void ResolvePairDirectly(PhysicsWorld* world, PhysicsBody* a, PhysicsBody* b, const ContactManifold& manifold);
// Lets the contact array shrink after a long run of small steps.
void ShrinkContacts(PhysicsWorld* world);

// --- World step ----------------------------------------------------------------

// One step; true when a sleep-all request took effect.
bool StepWorld(PhysicsWorld* world, float dt, bool sleepAll);
void IntegrateBodies(PhysicsWorld* world, float dt);
// The broad phase and the narrow phase; true when every contact was stored.
bool FindContacts(PhysicsWorld* world, bool probe, bool noFallback);

// --- Sleeping and islands ----------------------------------------------------

uint16_t FindIslandRoot(PhysicsWorld* world, uint16_t slot);
void WakeIsland(PhysicsWorld* world, BodyHandle handle);
void WakeAllBodies(PhysicsWorld* world);
void UpdateSleep(PhysicsWorld* world, float dt, bool force);
// Wakes every asleep island that touches an awake body or a moving KINEMATIC
// one, transitively, before contacts are made.
void WakeTouchedIslands(PhysicsWorld* world);
// A KINEMATIC body that moved or has velocity in this step.
bool KinematicIsMoving(const PhysicsBody& b);
// Every DYNAMIC member asleep, every KINEMATIC member still.
bool PairIsResting(const PhysicsBody& a, const PhysicsBody& b);

constexpr uint16_t kSleepDelayMs = 500;
constexpr float kSleepLinearSpeedSquared = 0.010000001f;
constexpr float kSleepAngularSpeed = 0.05f;

// --- Bullets -------------------------------------------------------------------

// Continuous sweeps of the bullet bodies; true when every contact was stored.
bool SweepBullets(PhysicsWorld* world, float dt);

// --- Remembered pairs ----------------------------------------------------------

// Forgets every remembered pair of a slot (before its body is removed).
void DropPairsOfSlot(PhysicsWorld* world, uint16_t slot);
bool PairStillTouching(PhysicsWorld* world, uint16_t slotA, uint16_t slotB);

// Filters match both ways.
inline bool FiltersMatch(uint16_t categoryA, uint16_t maskA, uint16_t categoryB, uint16_t maskB) {
  return (categoryA & maskB) != 0 && (categoryB & maskA) != 0;
}
inline bool FiltersMatch(const PhysicsBody& a, const PhysicsBody& b) {
  return FiltersMatch(a.category, a.mask, b.category, b.mask);
}
