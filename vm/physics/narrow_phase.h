// The narrow phase: whether two shapes touch, and how (normal from the first
// body to the second, up to two contact points, penetration depth).
#pragma once

#include "vm/physics/physics_body.h"

struct ContactManifold {
  Vec2 normal;  // unit, from body A to body B
  Vec2 point1, point2;  // world space; with one point, point2 repeats point1
  float depth;
  uint8_t pointCount;   // 1 or 2
};

// Circle/circle, box/box (separating axes with face clipping; an aligned routine
// when both angles are exactly 0), circle/box and box/circle. The manifold is
// written only when one is given.
bool CollideShapes(const PhysicsBody& a, const PhysicsBody& b, ContactManifold* manifold);

// The contact point the solver and the events use for a manifold: point 1, or
// the mean of both points.
inline Vec2 ManifoldCentre(const ContactManifold& m) {
  return m.pointCount > 1 ? (m.point1 + m.point2) * 0.5f : m.point1;
}
