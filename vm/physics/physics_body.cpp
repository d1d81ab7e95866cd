// Mass, inertia and bounds of one body.
#include "vm/physics/physics_body.h"

Vec2 BodyCentreAt(const PhysicsBody& b, float angle, Vec2 origin) {
  // A zero offset needs no trigonometry.
  if (b.offset.x == 0.0f && b.offset.y == 0.0f) return origin;
  float c, s;
  BodyCosSin(b, angle, &c, &s);
  return origin + Rotate(c, s, b.offset);
}

Vec2 BodyCentre(const PhysicsBody& b) { return BodyCentreAt(b, b.angle, b.position); }

void RestoreIfNotFinite(PhysicsBody* b) {
  // Only pose and velocities are checked; force and torque are left as they are.
  if (IsFinite(b->position) && IsFinite(b->velocity) && IsFinite(b->angle) && IsFinite(b->angularVelocity)) return;
  b->position = b->previousPosition;
  b->angle = b->previousAngle;
  b->velocity = {0.0f, 0.0f};
  b->angularVelocity = 0.0f;
}

bool SetBodyMass(float mass, PhysicsBody* body) {
  // A NaN mass also fails `mass > 0`, so it gives an immovable body and still returns true.
  if (body->type != BODY_DYNAMIC || !(mass > 0.0f)) {
    body->inverseMass = 0.0f;
    body->inverseInertia = 0.0f;
    return true;
  }
  float inertia;
  if (body->shape == SHAPE_CIRCLE) {
    inertia = mass * body->radius * body->radius / 2.0f;
  } else {
    float w = 2.0f * body->halfWidth;
    float h = 2.0f * body->halfHeight;
    // For example, mass 2 with half extents 3 and 2 gives 2 * (36 + 16) / 12 ≈ 8.67.
    inertia = mass * (w * w + h * h) / 12.0f;
  }
  inertia += mass * (body->offset.x * body->offset.x + body->offset.y * body->offset.y);
  // Near-zero inertia turns rotation off instead of dividing by it.
  float inverseInertia = inertia > 1e-9f ? 1.0f / inertia : 0.0f;
  float inverseMass = 1.0f / mass;
  if (!IsFinite(inertia) || !IsFinite(inverseInertia) || !IsFinite(inverseMass)) return false;
  body->inverseMass = inverseMass;
  body->inverseInertia = inverseInertia;
  return true;
}

BodyBounds ComputeBodyBounds(const PhysicsBody& body, float angle, float x, float y) {
  float c, s;
  BodyCosSin(body, angle, &c, &s);
  Vec2 centre = {x, y};
  if (body.offset.x != 0.0f || body.offset.y != 0.0f) centre = centre + Rotate(c, s, body.offset);
  float ex, ey;
  if (body.shape == SHAPE_CIRCLE) {
    ex = ey = body.radius;
  } else {
    float ac = std::fabs(c), as = std::fabs(s);
    // Half extents of the rotated box's bounds. At 90 degrees (c 0, s 1) width and height swap.
    ex = body.halfHeight * as + body.halfWidth * ac;
    ey = body.halfWidth * as + body.halfHeight * ac;
  }
  return {centre.x - ex, centre.y - ey, centre.x + ex, centre.y + ey};
}

void UpdateBodyBounds(PhysicsBody* body, bool swept) {
  // Filling the cache first lets the current-pose bounds reuse it.
  RefreshTrigCache(body);
  body->bounds = ComputeBodyBounds(*body, body->angle, body->position.x, body->position.y);
  // The union with the previous pose covers the whole path of a swept body.
  if (swept) {
    BodyBounds before =
        ComputeBodyBounds(*body, body->previousAngle, body->previousPosition.x, body->previousPosition.y);
    body->bounds = BoundsUnion(body->bounds, before);
  }
}
