// The world record and its body slot map: adding, removing and finding bodies,
// growing and shrinking the arrays.
#include <cstdlib>
#include <cstring>

#include "vm/physics/physics_world.h"

// The old size is ignored. A zero new size frees the block; otherwise the call is plain realloc,
// which returns null and keeps the old block on failure.
void* DefaultWorldResize(void* pointer, size_t, size_t newSize) {
  if (newSize == 0) {
    std::free(pointer);
    return nullptr;
  }
  return std::realloc(pointer, newSize);
}

namespace {

// Resizes one array through the world's hook; false (array unchanged) on failure.
template <typename T>
bool ResizeArray(PhysicsWorld* world, T** array, size_t oldCount, size_t newCount) {
  // The hook is called even for a zero count, so freeing goes through it too; the array pointer is
  // then cleared whatever the hook returned.
  void* p = world->resize(*array, oldCount * sizeof(T), newCount * sizeof(T));
  if (newCount == 0) {
    *array = nullptr;
    return true;
  }
  if (p == nullptr) return false;
  *array = (T*)p;
  return true;
}

// Each unit of scratch capacity holds one broad-phase proxy and one entry in each of three
// uint16_t arrays.
constexpr size_t kScratchBytesPerBody = sizeof(BroadPhaseProxy) + 3 * sizeof(uint16_t);

// One allocation laid out as proxies[capacity], then scratchA, scratchB and scratchC with capacity
// entries each. Every pointer is recomputed after each resize because the block may move.
bool ResizeScratch(PhysicsWorld* world, uint16_t capacity) {
  void* p = world->resize(world->scratch, world->scratchCapacity * kScratchBytesPerBody,
                          capacity * kScratchBytesPerBody);
  // A zero capacity accepts the null result, so every pointer is reset.
  if (p == nullptr && capacity != 0) return false;
  world->scratch = p;
  world->scratchCapacity = capacity;
  world->proxies = (BroadPhaseProxy*)p;
  world->scratchA = (uint16_t*)(world->proxies + capacity);
  world->scratchB = world->scratchA + capacity;
  world->scratchC = world->scratchB + capacity;
  return true;
}

// Doubles the table from 4 up to 65535 slots. New slots get generation 0 and bodyIndex 0xFFFF,
// which marks them free. They are chained in ascending order ahead of the old free list: going
// from 4 to 8 gives 4→5→6→7→old head.
bool GrowHandleTable(PhysicsWorld* world) {
  uint32_t size = world->handleCount;
  if (size >= 65535) return false;
  uint32_t newSize = size == 0 ? 4 : size * 2;
  if (newSize > 65535) newSize = 65535;
  if (!ResizeArray(world, &world->handles, size, newSize)) return false;
  for (uint32_t i = size; i < newSize; i++) {
    world->handles[i].generation = 0;
    world->handles[i].bodyIndex = 0xFFFF;
    world->handles[i].link = i + 1 < newSize ? (uint16_t)(i + 1) : world->freeHead;
  }
  world->freeHead = (uint16_t)size;
  world->handleCount = (uint16_t)newSize;
  return true;
}

// Doubles from the current capacity (4 when zero) until it holds wanted, capped at 65535. Capacity
// 0 with 5 wanted gives 4, then 8.
uint16_t GrownCapacity(uint16_t capacity, uint32_t wanted) {
  uint32_t c = capacity == 0 ? 4 : capacity;
  while (c < wanted) c *= 2;
  return (uint16_t)(c > 65535 ? 65535 : c);
}

// The body array, the order list and the scratch block grow together.
bool GrowBodyArrays(PhysicsWorld* world) {
  // Grows only when one more body would not fit. The scratch block then follows the body capacity,
  // which the broad phase needs to hold one proxy per body.
  uint32_t wanted = world->bodyCount + 1u;
  if (world->bodyCapacity < wanted) {
    uint16_t capacity = GrownCapacity(world->bodyCapacity, wanted);
    if (!ResizeArray(world, &world->bodies, world->bodyCapacity, capacity)) return false;
    world->bodyCapacity = capacity;
  }
  if (world->orderCapacity < wanted) {
    uint16_t capacity = GrownCapacity(world->orderCapacity, wanted);
    if (!ResizeArray(world, &world->order, world->orderCapacity, capacity)) return false;
    world->orderCapacity = capacity;
  }
  if (world->scratchCapacity < world->bodyCapacity && !ResizeScratch(world, world->bodyCapacity)) return false;
  return true;
}

// Never goes below 4: 12 becomes 6, and 6 becomes 4.
uint16_t HalvedCapacity(uint32_t capacity) { return (uint16_t)(capacity < 8 ? 4 : capacity / 2); }

void ShrinkBodyArrays(PhysicsWorld* world) {
  // Shrinks only when at most a quarter is in use, so halving keeps every body and leaves room to
  // grow before the next resize.
  if (world->bodyCapacity > 4 && world->bodyCount <= world->bodyCapacity / 4) {
    uint16_t capacity = HalvedCapacity(world->bodyCapacity);
    if (ResizeArray(world, &world->bodies, world->bodyCapacity, capacity)) world->bodyCapacity = capacity;
  }
  if (world->orderCapacity > 4 && world->bodyCount <= world->orderCapacity / 4) {
    uint16_t capacity = HalvedCapacity(world->orderCapacity);
    if (ResizeArray(world, &world->order, world->orderCapacity, capacity)) world->orderCapacity = capacity;
  }
  // A hook that refuses to shrink leaves the scratch block larger, which is harmless.
  if (world->scratchCapacity > world->bodyCapacity) ResizeScratch(world, world->bodyCapacity);

  // The handle table halves only when every live slot lies in its first quarter, so only free
  // slots are dropped.
  uint32_t size = world->handleCount;
  if (size <= 4) return;
  uint32_t liveEnd = 0;  // highest live slot + 1
  for (uint32_t i = size; i > 0; i--) {
    if (world->handles[i - 1].bodyIndex != 0xFFFF) {
      liveEnd = i;
      break;
    }
  }
  if (liveEnd > size / 4) return;
  uint16_t newSize = HalvedCapacity(size);
  if (!ResizeArray(world, &world->handles, size, newSize)) return;
  world->handleCount = newSize;
  // The free list is rebuilt in ascending slot order, because old links may point into the dropped
  // half.
  uint16_t head = kNoSlot;
  for (uint32_t i = newSize; i > 0; i--) {
    if (world->handles[i - 1].bodyIndex == 0xFFFF) {
      world->handles[i - 1].link = head;
      head = (uint16_t)(i - 1);
    }
  }
  world->freeHead = head;
}

// Every float of the definition must be finite, including fields the chosen shape does not use.
bool DescriptionIsFinite(const BodyDef& d) {
  const float values[] = {d.position.x,     d.position.y,     d.velocity.x, d.velocity.y,    d.offset.x,
                          d.offset.y,       d.halfWidth,      d.halfHeight, d.radius,        d.angle,
                          d.angularVelocity, d.angularDamping, d.mass,       d.friction,      d.restitution,
                          d.gravityScale,   d.linearDamping};
  for (float v : values) {
    if (!IsFinite(v)) return false;
  }
  return true;
}

}  // namespace

// The counter starts at 1 and wraps from its maximum back to 1 (see AddBody). A live handle
// therefore never carries generation 0, the value given to fresh slots.
void InitWorld(PhysicsWorld* world, uint32_t id, WorldResizeFn resize) {
  std::memset(world, 0, sizeof *world);
  world->resize = resize ? resize : DefaultWorldResize;
  world->maxStep = 0.05f;
  world->slop = 0.01f;
  world->correctionFactor = 0.8f;
  world->maxCorrection = 4.0f;
  world->speedThreshold = 0.1f;
  world->iterations = 6;
  world->hasBullets = 1;
  world->generationCounter = 1;
  world->freeHead = kNoSlot;
  world->id = id;
}

// Releases every array through the hook and zeroes the matching counts, leaving an empty world
// with no free slots.
void FreeWorldArrays(PhysicsWorld* world) {
  ResizeArray(world, &world->stamps, world->stampCapacity, 0);
  ResizeArray(world, &world->pairs, world->pairCapacity, 0);
  ResizeArray(world, &world->sparePairs, world->sparePairCapacity, 0);
  ResizeArray(world, &world->bodies, world->bodyCapacity, 0);
  ResizeArray(world, &world->order, world->orderCapacity, 0);
  ResizeArray(world, &world->handles, world->handleCount, 0);
  ResizeArray(world, &world->contacts, world->contactCapacity, 0);
  ResizeScratch(world, 0);
  world->stampCapacity = world->pairCapacity = world->sparePairCapacity = 0;
  world->pairCount = 0;
  world->bodyCount = world->bodyCapacity = world->orderCapacity = world->handleCount = 0;
  world->contactCount = world->contactCapacity = world->firstIteratedContact = 0;
  world->freeHead = kNoSlot;
}

// The returned pointer points into the body array. Adding may reallocate that array, and removing
// moves the last body into the freed index.
PhysicsBody* LookupBody(PhysicsWorld* world, BodyHandle handle) {
  if (!HandleIsValid(world, handle)) return nullptr;
  return &world->bodies[world->handles[handle.slot].bodyIndex];
}

// Checks the definition first, then capacity, then takes a slot from the free list. If mass setup
// or the bounds fail, the slot goes back to the free list; any arrays grown for the new body keep
// their new size.
BodyHandle AddBody(PhysicsWorld* world, const BodyDef& def) {
  if (def.shape != SHAPE_RECTANGLE && def.shape != SHAPE_CIRCLE) return kNoBody;
  if (def.type > BODY_KINEMATIC) return kNoBody;
  if ((def.flags & BODY_BULLET) && def.type != BODY_DYNAMIC) return kNoBody;
  if (!DescriptionIsFinite(def)) return kNoBody;
  if (def.shape == SHAPE_RECTANGLE ? !(def.halfWidth > 0.0f && def.halfHeight > 0.0f) : !(def.radius > 0.0f)) {
    return kNoBody;
  }
  // A mass of zero or less means 1.0. A result outside 0.0001..1000000, such as 2e6, is refused.
  float mass = def.mass > 0.0f ? def.mass : 1.0f;
  if (mass < 0.0001f || mass > 1000000.0f) return kNoBody;
  if (world->bodyCount >= kMaxBodies) return kNoBody;
  if (world->freeHead == kNoSlot && !GrowHandleTable(world)) return kNoBody;
  if (!GrowBodyArrays(world)) return kNoBody;

  uint16_t slot = world->freeHead;
  HandleEntry& entry = world->handles[slot];
  world->freeHead = entry.link;
  uint16_t index = world->bodyCount;
  PhysicsBody& b = world->bodies[index];
  std::memset(&b, 0, sizeof b);
  b.position = def.position;
  b.previousPosition = def.position;
  b.velocity = def.velocity;
  b.offset = def.offset;
  // Extents are raised to kMinShapeExtent even for the fields the shape does not use.
  b.halfWidth = Max(def.halfWidth, kMinShapeExtent);
  b.halfHeight = Max(def.halfHeight, kMinShapeExtent);
  b.radius = Max(def.radius, kMinShapeExtent);
  b.angle = WrapAngle(def.angle);
  b.previousAngle = b.angle;
  b.angularVelocity = def.angularVelocity;
  b.friction = Clamp(def.friction, 0.0f, 1.0f);
  b.restitution = Clamp(def.restitution, 0.0f, 1.0f);
  b.gravityScale = def.gravityScale;
  b.linearDamping = Max(def.linearDamping, 0.0f);
  b.angularDamping = Max(def.angularDamping, 0.0f);
  b.cachedAngle = kNoCachedAngle;
  b.user = def.user;
  b.slot = slot;
  b.category = def.category;
  b.mask = def.mask;
  b.flags = def.flags & kNewBodyFlagMask;
  b.type = def.type;
  b.shape = def.shape;

  bool ok = SetBodyMass(mass, &b);
  if (ok) {
    UpdateBodyBounds(&b, false);
    ok = IsFinite(b.bounds.minX) && IsFinite(b.bounds.minY) && IsFinite(b.bounds.maxX) && IsFinite(b.bounds.maxY);
  }
  if (!ok) {
    entry.link = world->freeHead;
    world->freeHead = slot;
    return kNoBody;
  }

  // Generations come from one world-wide counter, so a reused slot gets a value different from its
  // earlier holder's. A live entry's link points to its own slot.
  entry.generation = world->generationCounter;
  world->generationCounter = world->generationCounter == 0xFFFFFFFFu ? 1 : world->generationCounter + 1;
  entry.bodyIndex = index;
  entry.link = slot;
  // New bodies go to the end of the order list; the next broad phase sorts them into place.
  world->order[world->bodyCount] = slot;
  world->bodyCount++;
  return {slot, entry.generation};
}

// A dynamic body wakes its own island; removing any other type wakes every body. The slot is taken
// out of the order list by shifting, which keeps that list sorted.
bool RemoveBody(PhysicsWorld* world, BodyHandle handle) {
  if (!HandleIsValid(world, handle)) return false;
  if (world->bodies[world->handles[handle.slot].bodyIndex].type == BODY_DYNAMIC) {
    WakeIsland(world, handle);
  } else {
    WakeAllBodies(world);
  }
  uint16_t slot = handle.slot;
  uint16_t count = world->bodyCount;
  for (uint16_t i = 0; i < count; i++) {
    if (world->order[i] == slot) {
      std::memmove(&world->order[i], &world->order[i + 1], (size_t)(count - i - 1) * sizeof(uint16_t));
      break;
    }
  }
  uint16_t index = world->handles[slot].bodyIndex;
  uint16_t last = (uint16_t)(count - 1);
  // The last body moves into the freed index so the array stays dense, and its handle is pointed
  // at its new index.
  if (index != last) {
    world->bodies[index] = world->bodies[last];
    world->handles[world->bodies[index].slot].bodyIndex = index;
  }
  world->bodyCount = last;
  world->handles[slot].bodyIndex = 0xFFFF;
  world->handles[slot].link = world->freeHead;
  world->freeHead = slot;
  ShrinkBodyArrays(world);
  return true;
}
