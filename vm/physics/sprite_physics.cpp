// One physics step of a scene, over its sprites' records.
#include "vm/physics/sprite_physics.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint16_t kFilterFlags = 0x000F;

void* MallocWorld(size_t size) { return std::malloc(size); }
void FreeWorldRecord(void* world, size_t) { std::free(world); }
bool NoEvents(void*, void*, float) { return false; }
bool NoQueue(void*, uint32_t) { return false; }

bool Differs(float a, float b, float limit) { return std::fabs(a - b) > limit; }
bool Differs(Vec2 a, Vec2 b, float limit) { return Differs(a.x, b.x, limit) || Differs(a.y, b.y, limit); }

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
    sb->forceX = sb->forceY = 0.0f;
    sb->torque = 0.0f;
    sb->onGround = (b->flags & BODY_ON_GROUND) ? 1 : 0;
    sb->angularVel = Clamp(b->angularVelocity, -kMaxAngularSpeed, kMaxAngularSpeed);
    float degrees = b->angle * kRadiansToDegrees;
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

void MarkLastPositions(SceneSprite* sprites, uint32_t count) {
  for (uint32_t i = 0; i < count; i++) {
    if (sprites[i].body) {
      sprites[i].body->lastX = sprites[i].x;
      sprites[i].body->lastY = sprites[i].y;
    }
  }
}

}  // namespace

ColliderShape ColliderGeometry(int32_t colliderType, int32_t colliderX, int32_t colliderY, int32_t colliderW,
                               int32_t colliderH, int32_t pivotX, int32_t pivotY) {
  ColliderShape c;
  std::memset(&c, 0, sizeof c);
  if (colliderType == SHAPE_RECTANGLE && colliderW > 0 && colliderH > 0) {
    c.shape = SHAPE_RECTANGLE;
    c.halfWidth = (float)colliderW / 2.0f;
    c.halfHeight = (float)colliderH / 2.0f;
    c.radius = std::sqrt(c.halfWidth * c.halfWidth + c.halfHeight * c.halfHeight);
    c.centre = {(float)(colliderX - pivotX) + c.halfWidth, (float)(colliderY - pivotY) + c.halfHeight};
  } else if (colliderType == SHAPE_CIRCLE && colliderW > 0) {
    c.shape = SHAPE_CIRCLE;
    c.halfWidth = c.halfHeight = c.radius = (float)colliderW;
    c.centre = {(float)(colliderX - pivotX), (float)(colliderY - pivotY)};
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
  host->lastWorldId = host->lastWorldId == 0xFFFFFFFFu ? 1 : host->lastWorldId + 1;
  PhysicsWorld* world = (PhysicsWorld*)host->allocateWorld(sizeof(PhysicsWorld));
  InitWorld(world, host->lastWorldId);
  return world;
}

void DiscardWorld(PhysicsHost* host, PhysicsWorld** world) {
  if (!*world) return;
  FreeWorldArrays(*world);
  host->releaseWorld(*world, sizeof(PhysicsWorld));
  *world = nullptr;
}

bool SyncBodyFromSprite(PhysicsWorld* world, const SceneSprite& s, float dt, bool created, BodyHandle handle) {
  PhysicsBody* b = LookupBody(world, handle);
  if (!b || s.collider.shape == SHAPE_NONE) return false;
  const SpriteBody& sb = *s.body;
  uint8_t type = (uint8_t)s.bodyType;
  float a = s.angle * kDegreesToRadians;
  float c, si;
  CosSin(a, &c, &si);
  Vec2 o = Rotate(c, si, s.collider.centre);
  bool kinematicStep = type == BODY_KINEMATIC && dt > 0.0f;

  // The wanted values.
  Vec2 position = kinematicStep ? Vec2{sb.lastX, sb.lastY} + o : Vec2{s.x, s.y} + o;
  Vec2 previous = Vec2{s.prevX, s.prevY} + o;
  Vec2 velocity = kinematicStep ? Vec2{(s.x - sb.lastX) / dt + sb.vx, (s.y - sb.lastY) / dt + sb.vy}
                                : Vec2{sb.vx, sb.vy};
  Vec2 force = {sb.forceX, sb.forceY};
  // A body that does not rotate takes no spin from its sprite either.
  bool spins = type == BODY_DYNAMIC && !sb.fixedRotation;
  float angularVelocity = spins ? sb.angularVel : 0.0f;
  float torque = spins ? sb.torque : 0.0f;
  // Bodies keep their angle in [-pi, pi]; an unwrapped sprite angle would read
  // as a change in every step.
  float angle = WrapAngle(a);
  float friction = Clamp(sb.friction, 0.0f, 1.0f);
  float restitution = Clamp(sb.elasticity, 0.0f, 1.0f);
  uint16_t filterFlags = (s.active ? BODY_ACTIVE : 0) | (s.collidable ? BODY_COLLIDABLE : 0) |
                         (sb.bullet && type == BODY_DYNAMIC ? BODY_BULLET : 0);
  float mass = sb.mass > 0.0f ? sb.mass : 1.0f;
  mass = Clamp(mass, 0.0001f, 1000000.0f);
  float inverseMass = type == BODY_DYNAMIC ? 1.0f / mass : 0.0f;
  const ColliderShape& shape = s.collider;

  bool shapeChanged = b->shape != shape.shape || Differs(b->halfWidth, Max(shape.halfWidth, kMinShapeExtent), 0.0001f) ||
                      Differs(b->halfHeight, Max(shape.halfHeight, kMinShapeExtent), 0.0001f) ||
                      Differs(b->offset, {0.0f, 0.0f}, 0.0001f) ||
                      Differs(b->radius, Max(shape.radius, kMinShapeExtent), 0.00001f);
  bool angleChanged = Differs(b->angle, angle, 0.00001f);
  bool poseChanged = Differs(b->position, position, 0.0001f) || angleChanged;
  bool motionChanged = Differs(b->velocity, velocity, 0.0001f) || Differs(b->force, force, 0.0001f) ||
                       Differs(b->angularVelocity, angularVelocity, 0.00001f) || Differs(b->torque, torque, 0.00001f);
  bool materialChanged = Differs(b->friction, friction, 0.00001f) || Differs(b->restitution, restitution, 0.00001f) ||
                         Differs(b->gravityScale, sb.gravityScale, 0.00001f) ||
                         Differs(b->linearDamping, Max(sb.damping, 0.0f), 0.00001f) ||
                         Differs(b->angularDamping, Max(sb.angularDamping, 0.0f), 0.00001f);
  bool filterChanged = (b->flags & kFilterFlags) != filterFlags || b->category != sb.category ||
                       b->mask != sb.collideWith;
  bool massChanged = Differs(b->inverseMass, inverseMass, 0.00001f) ||
                     (type == BODY_DYNAMIC && (b->inverseInertia == 0.0f) != (sb.fixedRotation != 0));
  bool typeChanged = b->type != type;
  bool changed = shapeChanged || poseChanged || motionChanged || materialChanged || filterChanged || massChanged ||
                 typeChanged || b->user != s.sprite;

  bool sleeping = world->sleeping != 0;
  if (sleeping && changed) {
    uint8_t oldType = b->type;
    auto either = [&](uint8_t t) { return oldType == t || type == t; };
    if (either(BODY_STATIC)) {
      WakeAllBodies(world);
    } else if (created) {
      // A new body disturbs nothing yet.
    } else if (either(BODY_KINEMATIC) &&
               (shapeChanged || angleChanged || materialChanged || filterChanged || (massChanged && !typeChanged))) {
      WakeAllBodies(world);
    } else if (either(BODY_DYNAMIC)) {
      WakeIsland(world, handle);
    }
  }
  if (sleeping && (b->flags & BODY_ASLEEP) && !changed) return true;

  uint16_t kept = sleeping && (b->flags & BODY_ASLEEP) ? (uint16_t)(b->flags & (BODY_ON_GROUND | BODY_ASLEEP)) : 0;
  b->position = position;
  b->previousPosition = previous;
  b->velocity = velocity;
  b->force = force;
  b->angularVelocity = angularVelocity;
  b->torque = torque;
  b->angle = angle;
  b->previousAngle = angle;
  b->shape = shape.shape;
  b->halfWidth = Max(shape.halfWidth, kMinShapeExtent);
  b->halfHeight = Max(shape.halfHeight, kMinShapeExtent);
  b->radius = Max(shape.radius, kMinShapeExtent);
  b->offset = {0.0f, 0.0f};
  b->friction = friction;
  b->restitution = restitution;
  b->gravityScale = sb.gravityScale;
  b->linearDamping = Max(sb.damping, 0.0f);
  b->angularDamping = Max(sb.angularDamping, 0.0f);
  b->flags = filterFlags | kept;
  b->category = sb.category;
  b->mask = sb.collideWith;
  b->type = type;
  b->user = s.sprite;
  ClearTrigCache(b);
  if (massChanged || shapeChanged || typeChanged) {
    if (std::fabs(inverseMass - b->inverseMass) > 0.0000001f && ((b->flags & BODY_ASLEEP) || b->sleepTimer > 0)) {
      WakeIsland(world, handle);
    }
    if (!SetBodyMass(mass, b)) return false;
  }
  if (sb.fixedRotation) b->inverseInertia = 0.0f;
  return true;
}

void StepScenePhysics(PhysicsHost* host, PhysicsWorld** worldSlot, SceneSprite* sprites, uint32_t count,
                      const ScenePhysicsSettings& settings, uint8_t* sleepAllRequested, float dt) {
  bool anyPhysical = false;
  for (uint32_t i = 0; i < count && !anyPhysical; i++) anyPhysical = IsPhysical(sprites[i]);
  if (!anyPhysical) {
    if (settings.sleeping) *sleepAllRequested = 0;
    DiscardWorld(host, worldSlot);
    MarkLastPositions(sprites, count);
    return;
  }
  if (!*worldSlot) *worldSlot = NewWorld(host);
  PhysicsWorld* world = *worldSlot;
  world->gravity = {0.0f, settings.gravity};
  world->maxStep = settings.maxDelta;
  world->speedThreshold = 0.1f;
  world->hasBullets = 0;
  world->iterations = settings.iterations == 0 ? 1 : settings.iterations;
  world->sleeping = settings.sleeping ? 1 : 0;
  world->maxCorrection = 1000000000.0f;
  if (++world->currentStamp == 0) {
    if (world->stampCapacity) std::memset(world->stamps, 0, world->stampCapacity * sizeof(uint32_t));
    world->currentStamp = 1;
  }

  for (uint32_t i = 0; i < count; i++) {
    SceneSprite& s = sprites[i];
    if (!s.body || s.bodyType == BODY_VISUAL) continue;
    bool created = false;
    BodyHandle handle = FindSpriteBody(world, s);
    if (handle.generation == 0) {
      handle = AddSpriteBody(world, s);
      if (handle.generation == 0) continue;
      created = true;
    }
    s.body->bodySlot = handle.slot;
    s.body->bodyGeneration = handle.generation;
    s.body->worldId = world->id;
    if (!SyncBodyFromSprite(world, s, dt, created, handle)) continue;
    if (!EnsureStamps(world, handle.slot)) continue;
    world->stamps[handle.slot] = world->currentStamp;
    if (LookupBody(world, handle)->flags & BODY_BULLET) world->hasBullets = 1;
  }

  // Bodies whose sprites were not seen in this step leave the world. Removal
  // moves the last body into the freed place, so walk from the end.
  for (uint32_t i = world->bodyCount; i > 0; i--) {
    if (i > world->bodyCount) continue;
    uint16_t slot = world->bodies[i - 1].slot;
    if (slot < world->stampCapacity && world->stamps[slot] == world->currentStamp) continue;
    DropPairsOfSlot(world, slot);
    RemoveBody(world, HandleOfSlot(world, slot));
  }
  if (world->bodyCount == 0) {
    DiscardWorld(host, worldSlot);
    MarkLastPositions(sprites, count);
    return;
  }

  if (StepWorld(world, dt, *sleepAllRequested != 0)) *sleepAllRequested = 0;
  EmitCollisionEvents(world, &host->pool, host->sink);
  for (uint32_t i = 0; i < count; i++) {
    SceneSprite& s = sprites[i];
    if (s.body && s.body->worldId == world->id) WriteBack(world, &s);
  }
  MarkLastPositions(sprites, count);
}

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
