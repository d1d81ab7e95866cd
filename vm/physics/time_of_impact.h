// Time of impact: the earliest moment at which two moving shapes touch, as a
// fraction 0..1 of their motion. Used by the bullet sweeps and by the tile-map
// sweeps.
#pragma once

#include "vm/physics/physics_body.h"

struct TimeOfImpactResult {
  uint8_t hit;
  float t;      // 0..1
  Vec2 normal;  // from the first body to the second at the time of impact
  Vec2 point;
};

// One body's motion over a sweep: from a start pose to an end pose.
struct BodySweep {
  const PhysicsBody* body;
  Vec2 startPosition;
  float startAngle;
  Vec2 endPosition;
  float endAngle;
};

// The body's own motion in this step: previous pose to current pose.
inline BodySweep SweepOfStep(const PhysicsBody& b) {
  return {&b, b.previousPosition, b.previousAngle, b.position, b.angle};
}

constexpr float kRotationEpsilon = 0.00001f;

// A rotating box, or a rotating shape with an offset, is swept as a circle
// around its origin (radius: its own radius plus the offset's length).
TimeOfImpactResult TimeOfImpact(const BodySweep& a, const BodySweep& b);
inline TimeOfImpactResult TimeOfImpact(const PhysicsBody& a, const PhysicsBody& b) {
  return TimeOfImpact(SweepOfStep(a), SweepOfStep(b));
}

// A circle of radius r moving from s to e against a fixed axis-aligned box.
TimeOfImpactResult SweepCircleAabb(const BodyBounds& box, float r, Vec2 s, Vec2 e);
// Oriented boxes by separating axes; the axes are both boxes' own (A's then B's).
TimeOfImpactResult SweepBoxes(const BodySweep& a, const BodySweep& b);

// The point of an oriented box farthest along a direction. Along a face normal
// the whole face is farthest: the face point nearest to `near` is taken.
inline Vec2 BoxSupport(Vec2 centre, float c, float s, float halfWidth, float halfHeight, Vec2 direction,
                       Vec2 near) {
  Vec2 ax = {c, s}, ay = {-s, c};
  float dx = Dot(ax, direction), dy = Dot(ay, direction);
  float u = dx > 0.000001f ? halfWidth : (dx < -0.000001f ? -halfWidth : Clamp(Dot(near - centre, ax), -halfWidth, halfWidth));
  float v = dy > 0.000001f ? halfHeight : (dy < -0.000001f ? -halfHeight : Clamp(Dot(near - centre, ay), -halfHeight, halfHeight));
  return centre + ax * u + ay * v;
}
