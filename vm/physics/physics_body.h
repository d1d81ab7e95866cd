// Rigid bodies: the record a world keeps per body, the description a body is
// made from, the handle that names it, mass, inertia and bounds.
//
// Screen coordinates: x grows right, y grows down, pixels and seconds; angles in
// radians, kept in [-pi, pi]. A floor under a body has the normal (0, +1) seen
// from the body. Only DYNAMIC bodies have a non-zero inverse mass.
#pragma once

#include <cstdint>

#include "vm/physics/physics_math.h"

enum BodyType : uint8_t {
  BODY_VISUAL = 0,  // no body: takes no part in physics
  BODY_DYNAMIC = 1,
  BODY_STATIC = 2,
  BODY_KINEMATIC = 3,
};

enum ShapeKind : uint8_t {
  SHAPE_NONE = 0,
  SHAPE_RECTANGLE = 1,  // oriented box given by half extents
  SHAPE_CIRCLE = 2,
};

enum BodyFlag : uint16_t {
  BODY_ACTIVE = 0x0001,      // takes part in integration and collision
  BODY_COLLIDABLE = 0x0002,  // takes part in collision
  BODY_BULLET = 0x0008,      // swept continuously; DYNAMIC only
  BODY_ON_GROUND = 0x0010,   // a contact supported it from below in this step
  BODY_ASLEEP = 0x0020,
  BODY_KEEP_AWAKE = 0x4000,  // mark used inside one sleep pass
};
// Bits a new body never starts with: on ground, asleep, keep awake.
constexpr uint16_t kNewBodyFlagMask = 0xBFCF;

constexpr float kMinShapeExtent = 0.0001f;
constexpr float kNoCachedAngle = kLargestFloat;

struct BodyBounds {
  float minX, minY, maxX, maxY;
};

struct PhysicsBody {
  Vec2 position;
  Vec2 previousPosition;  // at the start of the current step
  Vec2 velocity;
  Vec2 force;             // accumulated for this step, cleared after integration
  Vec2 offset;            // shape centre relative to the origin, body space
  float halfWidth, halfHeight;  // a circle stores its radius in both; >= 0.0001
  BodyBounds bounds;      // at the current pose (a bullet: union with the previous pose)
  float radius;           // circle radius, or a box's half diagonal; >= 0.0001
  float angle;
  float previousAngle;
  float angularVelocity;
  float torque;
  float inverseMass, inverseInertia;  // 0 for every non-DYNAMIC body
  float friction, restitution;        // 0..1
  float gravityScale;
  float linearDamping, angularDamping;  // >= 0
  float cachedAngle, cachedCos, cachedSin;  // trigonometry cache; kNoCachedAngle: empty
  void* user;             // the sprite that owns the body; null for temporary bodies
  uint16_t slot;
  uint16_t category, mask;
  uint16_t flags;
  uint8_t type, shape;
  uint16_t sleepTimer;    // milliseconds of rest, saturating at 65535
};

struct BodyDef {
  uint8_t type;
  uint8_t shape;
  uint16_t flags;
  uint16_t category;
  uint16_t mask;
  Vec2 position;
  Vec2 velocity;
  Vec2 offset;
  float halfWidth, halfHeight;
  float radius;
  float angle;
  float angularVelocity;
  float angularDamping;
  float mass;
  float friction;
  float restitution;
  float gravityScale;
  float linearDamping;
  void* user;
};

// Generation 0 never names a body.
struct BodyHandle {
  uint16_t slot;
  uint32_t generation;
};
constexpr BodyHandle kNoBody = {0xFFFF, 0};
constexpr uint16_t kNoSlot = 0xFFFF;

inline bool IsDynamic(const PhysicsBody& b) { return b.type == BODY_DYNAMIC; }
inline bool IsAsleep(const PhysicsBody& b) { return (b.flags & BODY_ASLEEP) != 0; }
inline bool HasFlags(const PhysicsBody& b, uint16_t f) { return (b.flags & f) == f; }
// Active, collidable and not VISUAL: the body can touch others.
inline bool TakesPartInCollision(const PhysicsBody& b) {
  return HasFlags(b, BODY_ACTIVE | BODY_COLLIDABLE) && b.type != BODY_VISUAL;
}

// Cosine and sine of `angle`, from the body's cache when it holds that angle.
inline void BodyCosSin(const PhysicsBody& b, float angle, float* c, float* s) {
  if (angle == b.cachedAngle) {
    *c = b.cachedCos;
    *s = b.cachedSin;
  } else {
    CosSin(angle, c, s);
  }
}
// Fills the cache for the current angle.
inline void RefreshTrigCache(PhysicsBody* b) {
  if (b->cachedAngle != b->angle) {
    CosSin(b->angle, &b->cachedCos, &b->cachedSin);
    b->cachedAngle = b->angle;
  }
}
inline void ClearTrigCache(PhysicsBody* b) { b->cachedAngle = kNoCachedAngle; }

// A body whose pose or velocity is no longer finite returns to its previous
// pose at rest.
void RestoreIfNotFinite(PhysicsBody* body);

// Shape centre at the current pose.
Vec2 BodyCentre(const PhysicsBody& b);
// Shape centre at an arbitrary pose.
Vec2 BodyCentreAt(const PhysicsBody& b, float angle, Vec2 origin);

// Mass and inertia about the origin (parallel axis for an offset shape). Fails,
// leaving the body unchanged, when a result would not be finite.
bool SetBodyMass(float mass, PhysicsBody* body);
BodyBounds ComputeBodyBounds(const PhysicsBody& body, float angle, float x, float y);
// Bounds at the current pose, widened to the previous pose when swept.
void UpdateBodyBounds(PhysicsBody* body, bool swept);

inline bool BoundsOverlap(const BodyBounds& a, const BodyBounds& b) {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}
inline BodyBounds BoundsUnion(const BodyBounds& a, const BodyBounds& b) {
  return {Min(a.minX, b.minX), Min(a.minY, b.minY), Max(a.maxX, b.maxX), Max(a.maxY, b.maxY)};
}
