// One physics step of a scene, over its sprites' records.
#include "vm/physics/sprite_physics.h"

#include <cstdlib>
#include <cstring>

namespace {

// The flag bits that ChangesOf compares with the wanted filter flags. Bits outside this mask are
// not judged as a change.
constexpr uint16_t kFilterFlags = 0x000F;

// The default host callbacks: world records come from malloc and free, and both event hooks answer
// false for everything.
void* MallocWorld(size_t size) { return std::malloc(size); }
void FreeWorldRecord(void* world, size_t) { std::free(world); }
bool NoEvents(void*, void*, float) { return false; }
bool NoQueue(void*, uint32_t) { return false; }

// A NaN difference is never greater than the limit, so values involving NaN count as unchanged.
bool Differs(float a, float b, float limit) { return std::fabs(a - b) > limit; }
bool Differs(Vec2 a, Vec2 b, float limit) { return Differs(a.x, b.x, limit) || Differs(a.y, b.y, limit); }

// The capacity starts at 16 and doubles until the slot fits: slot 40 grows 16 to 32 to 64. New
// entries are zeroed, so they never match currentStamp, which is at least 1. On failure the old
// array and capacity stay in place.
bool EnsureStamps(PhysicsWorld* world, uint32_t slot) {
  if (slot < world->stampCapacity) return true;
  uint32_t capacity = world->stampCapacity == 0 ? 16 : world->stampCapacity;
  while (capacity <= slot) capacity *= 2;
  void* p = world->resize(world->stamps, world->stampCapacity * sizeof(uint32_t), capacity * sizeof(uint32_t));
  if (p == nullptr) return false;
  world->stamps = (uint32_t*)p;
  std::memset(world->stamps + world->stampCapacity, 0, (capacity - world->stampCapacity) * sizeof(uint32_t));
  world->stampCapacity = capacity;
  return true;
}

// The body of a sprite: its remembered handle, else the first body it owns.
BodyHandle FindSpriteBody(PhysicsWorld* world, const SceneSprite& s) {
  // The remembered handle is used only when it belongs to this world and still resolves to a body
  // whose user is this sprite. Otherwise the bodies are scanned by user pointer. The caller treats
  // generation 0 as no body.
  BodyHandle h = {s.body->bodySlot, s.body->bodyGeneration};
  if (s.body->worldId == world->id) {
    PhysicsBody* b = LookupBody(world, h);
    if (b && b->user == s.sprite) return h;
  }
  for (uint32_t i = 0; i < world->bodyCount; i++) {
    if (world->bodies[i].user == s.sprite) return HandleOfSlot(world, world->bodies[i].slot);
  }
  return kNoBody;
}

// The body starts with the same defaults InitSpriteBody gives a record. SyncBodyFromSprite then
// overwrites them with the sprite's actual values in the same step.
BodyHandle AddSpriteBody(PhysicsWorld* world, const SceneSprite& s) {
  BodyDef def;
  std::memset(&def, 0, sizeof def);
  def.type = s.bodyType;
  def.shape = s.collider.shape;
  def.flags = BODY_ACTIVE | BODY_COLLIDABLE;
  def.category = 1;
  def.mask = 0xFFFF;
  def.position = {s.x, s.y};
  def.offset = s.collider.centre;
  def.halfWidth = s.collider.halfWidth;
  def.halfHeight = s.collider.halfHeight;
  def.radius = s.collider.radius;
  def.mass = 1.0f;
  def.restitution = 0.5f;
  def.gravityScale = 1.0f;
  def.user = s.sprite;
  return AddBody(world, def);
}

// Results are copied only when the stored handle still resolves to this sprite's body. Body
// positions are shape centres, so the rotated collider centre is subtracted to recover the
// sprite's origin. Static bodies write nothing back.
void WriteBack(PhysicsWorld* world, SceneSprite* s) {
  SpriteBody* sb = s->body;
  PhysicsBody* b = LookupBody(world, {sb->bodySlot, sb->bodyGeneration});
  if (!b || b->user != s->sprite) return;
  Vec2 local = s->collider.centre;
  if (b->type == BODY_DYNAMIC) {
    float c, si;
    BodyCosSin(*b, b->angle, &c, &si);
    Vec2 origin = b->position - Rotate(c, si, local);
    s->x = origin.x;
    s->y = origin.y;
    sb->vx = b->velocity.x;
    sb->vy = b->velocity.y;
    // The script's force and torque were consumed by this step, so they are cleared for the next
    // one.
    sb->forceX = sb->forceY = 0.0f;
    sb->torque = 0.0f;
    sb->onGround = (b->flags & BODY_ON_GROUND) ? 1 : 0;
    sb->angularVel = Clamp(b->angularVelocity, -kMaxAngularSpeed, kMaxAngularSpeed);
    float degrees = b->angle * kRadiansToDegrees;
    // angleChanged is raised only on a real change, so an unchanged angle leaves the sprite's
    // revision alone.
    if (degrees != s->angle) {
      s->angle = degrees;
      s->angleChanged = 1;
    }
  } else if (b->type == BODY_KINEMATIC) {
    float c, si;
    CosSin(s->angle * kDegreesToRadians, &c, &si);
    Vec2 origin = b->position - Rotate(c, si, local);
    s->x = origin.x;
    s->y = origin.y;
  }
}

// These positions are the reference from which the next step derives kinematic velocity. Every
// sprite with a record is marked, including sprites that have no body.
void MarkLastPositions(SceneSprite* sprites, uint32_t count) {
  for (uint32_t i = 0; i < count; i++) {
    if (sprites[i].body) {
      sprites[i].body->lastX = sprites[i].x;
      sprites[i].body->lastY = sprites[i].y;
    }
  }
}

}  // namespace

// Example rectangle: x 2, y 4, w 10, h 6, pivot (5, 5) gives half extents 5 and 3 and centre (2,
// 2). The radius is the corner distance, sqrt(34). Differences are taken in 64 bits so extreme
// int32 inputs cannot overflow. Any other input, such as a non-positive size or an unknown type,
// returns the zeroed record.
ColliderShape ColliderGeometry(int32_t colliderType, int32_t colliderX, int32_t colliderY, int32_t colliderW,
                               int32_t colliderH, int32_t pivotX, int32_t pivotY) {
  ColliderShape c;
  std::memset(&c, 0, sizeof c);
  if (colliderType == SHAPE_RECTANGLE && colliderW > 0 && colliderH > 0) {
    c.shape = SHAPE_RECTANGLE;
    c.halfWidth = (float)colliderW / 2.0f;
    c.halfHeight = (float)colliderH / 2.0f;
    c.radius = std::sqrt(c.halfWidth * c.halfWidth + c.halfHeight * c.halfHeight);
    c.centre = {(float)((int64_t)colliderX - pivotX) + c.halfWidth,
                (float)((int64_t)colliderY - pivotY) + c.halfHeight};
  } else if (colliderType == SHAPE_CIRCLE && colliderW > 0) {
    c.shape = SHAPE_CIRCLE;
    // For a circle, w is the radius, and the half extents are set equal to it.
    c.halfWidth = c.halfHeight = c.radius = (float)colliderW;
    c.centre = {(float)((int64_t)colliderX - pivotX), (float)((int64_t)colliderY - pivotY)};
  }
  return c;
}

PhysicsBody MakeColliderBody(const ColliderShape& collider, Vec2 worldCentre, float angleRadians) {
  PhysicsBody b;
  std::memset(&b, 0, sizeof b);
  b.shape = collider.shape;
  b.halfWidth = collider.halfWidth;
  b.halfHeight = collider.halfHeight;
  b.radius = collider.radius;
  b.position = b.previousPosition = worldCentre;
  b.type = BODY_STATIC;
  b.flags = BODY_ACTIVE | BODY_COLLIDABLE;
  // kNoCachedAngle forces the trig values to be computed on first use.
  b.cachedAngle = kNoCachedAngle;
  b.angle = b.previousAngle = angleRadians;
  return b;
}

void InitPhysicsHost(PhysicsHost* host) {
  std::memset(host, 0, sizeof *host);
  host->allocateWorld = MallocWorld;
  host->releaseWorld = FreeWorldRecord;
  host->sink = {nullptr, NoEvents, NoQueue};
}

PhysicsWorld* NewWorld(PhysicsHost* host) {
  // The id runs up to 0xFFFFFFFF and then restarts at 1, never 0. RemoveSpriteBody writes 0 into a
  // record to mean no world.
  host->lastWorldId = host->lastWorldId == 0xFFFFFFFFu ? 1 : host->lastWorldId + 1;
  PhysicsWorld* world = (PhysicsWorld*)host->allocateWorld(sizeof(PhysicsWorld));
  InitWorld(world, host->lastWorldId);
  return world;
}

// A null world is accepted. The arrays are freed before the record, and the slot is nulled so the
// next physical step makes a fresh world.
void DiscardWorld(PhysicsHost* host, PhysicsWorld** world) {
  if (!*world) return;
  FreeWorldArrays(*world);
  host->releaseWorld(*world, sizeof(PhysicsWorld));
  *world = nullptr;
}

namespace {

// What a sprite asks of its body in this step.
struct WantedBody {
  uint8_t type;
  Vec2 position;
  // The shape centre at the sprite's previous position, which becomes the body's previousPosition.
  Vec2 previous;
  Vec2 velocity;
  Vec2 force;
  float angularVelocity;
  float torque;
  float angle;
  float friction;
  float restitution;
  uint16_t filterFlags;
  float mass;
  float inverseMass;
};

// Body positions are shape centres: the sprite origin plus its collider centre rotated by the
// sprite angle.
WantedBody WantedBodyOf(const SceneSprite& s, float dt) {
  const SpriteBody& sb = *s.body;
  WantedBody w;
  w.type = (uint8_t)s.bodyType;
  float a = s.angle * kDegreesToRadians;
  float c, si;
  CosSin(a, &c, &si);
  Vec2 o = Rotate(c, si, s.collider.centre);
  // For a kinematic body with dt > 0, the body starts at the last step's position. Its velocity
  // carries it to the script's new position within dt, plus the record's own velocity. Example:
  // lastX 10, x 13, dt 0.5 and vx 0 give vx 6.
  bool kinematicStep = w.type == BODY_KINEMATIC && dt > 0.0f;
  w.position = kinematicStep ? Vec2{sb.lastX, sb.lastY} + o : Vec2{s.x, s.y} + o;
  w.previous = Vec2{s.prevX, s.prevY} + o;
  w.velocity = kinematicStep ? Vec2{(s.x - sb.lastX) / dt + sb.vx, (s.y - sb.lastY) / dt + sb.vy}
                             : Vec2{sb.vx, sb.vy};
  w.force = {sb.forceX, sb.forceY};
  // A body that does not rotate takes no spin from its sprite either.
  bool spins = w.type == BODY_DYNAMIC && !sb.fixedRotation;
  w.angularVelocity = spins ? sb.angularVel : 0.0f;
  w.torque = spins ? sb.torque : 0.0f;
  // Bodies keep their angle in [-pi, pi]; an unwrapped sprite angle would read
  // as a change in every step.
  w.angle = WrapAngle(a);
  w.friction = Clamp(sb.friction, 0.0f, 1.0f);
  w.restitution = Clamp(sb.elasticity, 0.0f, 1.0f);
  w.filterFlags = (s.active ? BODY_ACTIVE : 0) | (s.collidable ? BODY_COLLIDABLE : 0) |
                  (sb.bullet && w.type == BODY_DYNAMIC ? BODY_BULLET : 0);
  // A mass that is zero, negative or NaN becomes 1, and the result is clamped into [0.0001, 1e6].
  float mass = sb.mass > 0.0f ? sb.mass : 1.0f;
  w.mass = Clamp(mass, 0.0001f, 1000000.0f);
  // Non-dynamic bodies get zero inverse mass, so impulses never move them.
  w.inverseMass = w.type == BODY_DYNAMIC ? 1.0f / w.mass : 0.0f;
  return w;
}

// Which parts of the body differ from what the sprite wants.
struct BodyChanges {
  bool shape, angle, pose, motion, material, filter, mass, type;
  bool any;
};

// Shape extents are compared against the floored values WriteBody stores, so an unchanged sprite
// reads as unchanged. The offset must stay zero because the collider centre is folded into
// position. The tolerances are absolute.
BodyChanges ChangesOf(const PhysicsBody& b, const WantedBody& w, const SceneSprite& s) {
  const SpriteBody& sb = *s.body;
  const ColliderShape& shape = s.collider;
  BodyChanges c;
  c.shape = b.shape != shape.shape || Differs(b.halfWidth, Max(shape.halfWidth, kMinShapeExtent), 0.0001f) ||
            Differs(b.halfHeight, Max(shape.halfHeight, kMinShapeExtent), 0.0001f) ||
            Differs(b.offset, {0.0f, 0.0f}, 0.0001f) || Differs(b.radius, Max(shape.radius, kMinShapeExtent), 0.00001f);
  c.angle = Differs(b.angle, w.angle, 0.00001f);
  // A turn alone also counts as a pose change.
  c.pose = Differs(b.position, w.position, 0.0001f) || c.angle;
  c.motion = Differs(b.velocity, w.velocity, 0.0001f) || Differs(b.force, w.force, 0.0001f) ||
             Differs(b.angularVelocity, w.angularVelocity, 0.00001f) || Differs(b.torque, w.torque, 0.00001f);
  c.material = Differs(b.friction, w.friction, 0.00001f) || Differs(b.restitution, w.restitution, 0.00001f) ||
               Differs(b.gravityScale, sb.gravityScale, 0.00001f) ||
               Differs(b.linearDamping, Max(sb.damping, 0.0f), 0.00001f) ||
               Differs(b.angularDamping, Max(sb.angularDamping, 0.0f), 0.00001f);
  c.filter = (b.flags & kFilterFlags) != w.filterFlags || b.category != sb.category || b.mask != sb.collideWith;
  // Fixed rotation must match zero inverse inertia. A mismatch counts as a mass change so that
  // SetBodyMass runs again.
  c.mass = Differs(b.inverseMass, w.inverseMass, 0.00001f) ||
           (w.type == BODY_DYNAMIC && (b.inverseInertia == 0.0f) != (sb.fixedRotation != 0));
  c.type = b.type != w.type;
  // A body whose user pointer names a different sprite also counts as changed, so it is rewritten.
  c.any = c.shape || c.pose || c.motion || c.material || c.filter || c.mass || c.type || b.user != s.sprite;
  return c;
}

// In a world that sleeps, a changed body wakes what it may disturb: everything
// when a static body (or a kinematic one's shape, angle, material, filter or
// mass) changes, else its island; a new body disturbs nothing yet.
void WakeForChange(PhysicsWorld* world, BodyHandle handle, uint8_t oldType, uint8_t type, bool created,
                   const BodyChanges& c) {
  // Both the old and the new type are considered, so a body changing from static to dynamic still
  // wakes everything.
  auto either = [&](uint8_t t) { return oldType == t || type == t; };
  if (either(BODY_STATIC)) {
    WakeAllBodies(world);
  } else if (created) {
    // A new body disturbs nothing yet.
  } else if (either(BODY_KINEMATIC) && (c.shape || c.angle || c.material || c.filter || (c.mass && !c.type))) {
    WakeAllBodies(world);
  } else if (either(BODY_DYNAMIC)) {
    WakeIsland(world, handle);
  }
}

// Every field is overwritten. previousAngle equals angle, so the step starts with no rotation in
// progress. keptFlags carries the sleep and ground bits of a body that stays asleep. The trig
// cache is cleared because the angle may differ.
void WriteBody(PhysicsBody* b, const WantedBody& w, const SceneSprite& s, uint16_t keptFlags) {
  const SpriteBody& sb = *s.body;
  const ColliderShape& shape = s.collider;
  b->position = w.position;
  b->previousPosition = w.previous;
  b->velocity = w.velocity;
  b->force = w.force;
  b->angularVelocity = w.angularVelocity;
  b->torque = w.torque;
  b->angle = w.angle;
  b->previousAngle = w.angle;
  b->shape = shape.shape;
  b->halfWidth = Max(shape.halfWidth, kMinShapeExtent);
  b->halfHeight = Max(shape.halfHeight, kMinShapeExtent);
  b->radius = Max(shape.radius, kMinShapeExtent);
  b->offset = {0.0f, 0.0f};
  b->friction = w.friction;
  b->restitution = w.restitution;
  b->gravityScale = sb.gravityScale;
  b->linearDamping = Max(sb.damping, 0.0f);
  b->angularDamping = Max(sb.angularDamping, 0.0f);
  b->flags = w.filterFlags | keptFlags;
  b->category = sb.category;
  b->mask = sb.collideWith;
  b->type = w.type;
  b->user = s.sprite;
  ClearTrigCache(b);
}

}  // namespace

bool SyncBodyFromSprite(PhysicsWorld* world, const SceneSprite& s, float dt, bool created, BodyHandle handle) {
  PhysicsBody* b = LookupBody(world, handle);
  if (!b || s.collider.shape == SHAPE_NONE) return false;
  const WantedBody wanted = WantedBodyOf(s, dt);
  const BodyChanges changes = ChangesOf(*b, wanted, s);
  // Waking happens before the early return so that neighbours see the change. A sleeping body with
  // no change is left exactly as it is.
  bool sleeping = world->sleeping != 0;
  if (sleeping && changes.any) WakeForChange(world, handle, b->type, wanted.type, created, changes);
  if (sleeping && (b->flags & BODY_ASLEEP) && !changes.any) return true;

  // The flags are read after any waking above, so only a body that is still asleep keeps its
  // asleep and on-ground bits.
  uint16_t kept = sleeping && (b->flags & BODY_ASLEEP) ? (uint16_t)(b->flags & (BODY_ON_GROUND | BODY_ASLEEP)) : 0;
  WriteBody(b, wanted, s, kept);
  // b still holds the old inverse mass here, because WriteBody does not set it. An island is woken
  // only if that value really moves while the body is asleep or counting towards sleep.
  if (changes.mass || changes.shape || changes.type) {
    if (std::fabs(wanted.inverseMass - b->inverseMass) > 0.0000001f &&
        ((b->flags & BODY_ASLEEP) || b->sleepTimer > 0)) {
      WakeIsland(world, handle);
    }
    // A false result here makes the caller skip stamping, so the removal pass takes the body out
    // of the world.
    if (!SetBodyMass(wanted.mass, b)) return false;
  }
  // Set after SetBodyMass, which may have given the body inertia.
  if (s.body->fixedRotation) b->inverseInertia = 0.0f;
  return true;
}

void StepScenePhysics(PhysicsHost* host, PhysicsWorld** worldSlot, SceneSprite* sprites, uint32_t count,
                      const ScenePhysicsSettings& settings, uint8_t* sleepAllRequested, float dt) {
  bool anyPhysical = false;
  // The loop stops at the first sprite that needs a body.
  for (uint32_t i = 0; i < count && !anyPhysical; i++) anyPhysical = IsPhysical(sprites[i]);
  if (!anyPhysical) {
    // With nothing physical left, a pending sleep-all request is dropped along with the world.
    if (settings.sleeping) *sleepAllRequested = 0;
    DiscardWorld(host, worldSlot);
    MarkLastPositions(sprites, count);
    return;
  }
  if (!*worldSlot) *worldSlot = NewWorld(host);
  PhysicsWorld* world = *worldSlot;
  // World settings are refreshed on every step, so changes to the scene settings take effect at
  // once.
  world->gravity = {0.0f, settings.gravity};
  world->maxStep = settings.maxDelta;
  world->speedThreshold = 0.1f;
  world->hasBullets = 0;
  // Zero iterations is raised to 1.
  world->iterations = settings.iterations == 0 ? 1 : settings.iterations;
  world->sleeping = settings.sleeping ? 1 : 0;
  world->maxCorrection = 1000000000.0f;
  // When the stamp counter wraps to 0, every stamp is cleared and counting restarts at 1, so an
  // old stamp can never match.
  if (++world->currentStamp == 0) {
    if (world->stampCapacity) std::memset(world->stamps, 0, world->stampCapacity * sizeof(uint32_t));
    world->currentStamp = 1;
  }

  for (uint32_t i = 0; i < count; i++) {
    SceneSprite& s = sprites[i];
    // Sprites with no record, or visual-only sprites, get no stamp this step, so their bodies are
    // removed below.
    if (!s.body || s.bodyType == BODY_VISUAL) continue;
    bool created = false;
    BodyHandle handle = FindSpriteBody(world, s);
    if (handle.generation == 0) {
      handle = AddSpriteBody(world, s);
      if (handle.generation == 0) continue;
      created = true;
    }
    // The handle is remembered so that next step's FindSpriteBody can skip the scan.
    s.body->bodySlot = handle.slot;
    s.body->bodyGeneration = handle.generation;
    s.body->worldId = world->id;
    // A failed sync or failed stamp growth leaves the body unstamped, and the removal pass below
    // drops it.
    if (!SyncBodyFromSprite(world, s, dt, created, handle)) continue;
    if (!EnsureStamps(world, handle.slot)) continue;
    world->stamps[handle.slot] = world->currentStamp;
    // hasBullets was reset above and is raised again only by a live bullet body.
    if (LookupBody(world, handle)->flags & BODY_BULLET) world->hasBullets = 1;
  }

  // Bodies whose sprites were not seen in this step leave the world. Removal
  // moves the last body into the freed place, so walk from the end.
  for (uint32_t i = world->bodyCount; i > 0; i--) {
    // Guards the case where a removal shrank the count past the current index.
    if (i > world->bodyCount) continue;
    uint16_t slot = world->bodies[i - 1].slot;
    // A slot beyond the stamp capacity was never stamped this step.
    if (slot < world->stampCapacity && world->stamps[slot] == world->currentStamp) continue;
    DropPairsOfSlot(world, slot);
    RemoveBody(world, HandleOfSlot(world, slot));
  }
  // Every body was removed, so the world is discarded before stepping.
  if (world->bodyCount == 0) {
    DiscardWorld(host, worldSlot);
    MarkLastPositions(sprites, count);
    return;
  }

  // The request is cleared only when StepWorld reports that it acted on it.
  if (StepWorld(world, dt, *sleepAllRequested != 0)) *sleepAllRequested = 0;
  EmitCollisionEvents(world, &host->pool, host->sink);
  for (uint32_t i = 0; i < count; i++) {
    SceneSprite& s = sprites[i];
    // Only records pointing at this world are written back. A sprite that failed to sync keeps its
    // own values.
    if (s.body && s.body->worldId == world->id) WriteBack(world, &s);
  }
  MarkLastPositions(sprites, count);
}

// Every body whose user is the sprite is removed, walking from the end because removal moves the
// last body into the freed place. The record's handle is reset only if it pointed into this world.
void RemoveSpriteBody(PhysicsHost* host, PhysicsWorld** worldSlot, void* sprite, SpriteBody* body) {
  PhysicsWorld* world = *worldSlot;
  if (!world || !sprite) return;
  for (uint32_t i = world->bodyCount; i > 0; i--) {
    if (i > world->bodyCount || world->bodies[i - 1].user != sprite) continue;
    uint16_t slot = world->bodies[i - 1].slot;
    DropPairsOfSlot(world, slot);
    RemoveBody(world, HandleOfSlot(world, slot));
  }
  if (body && body->worldId == world->id) {
    body->bodySlot = kNoSlot;
    body->bodyGeneration = 0;
    body->worldId = 0;
  }
  if (world->bodyCount == 0) DiscardWorld(host, worldSlot);
}
