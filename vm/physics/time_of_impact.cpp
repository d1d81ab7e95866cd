// Time-of-impact routines for circles and boxes moving in straight lines.
#include "vm/physics/time_of_impact.h"

namespace {

// Tolerance for treating a speed or a motion component as zero, and the slack allowed when testing
// whether a circle centre lies outside a box corner.
constexpr float kLinearEpsilon = 0.000001f;

// A shape's centre path over a sweep, or the circle that stands in for a
// rotating shape.
struct SweptShape {
  // Kept so the box routines can ask the body for the cosine and sine of an angle.
  const PhysicsBody* body;
  uint8_t shape;
  float radius, halfWidth, halfHeight;
  // Centre at the start and at the end of the sweep. For a rotating shape these are the body
  // positions, not the offset centres.
  Vec2 c0, c1;
  // Angles at the start and end. A shape reduced to a circle gets zero for both, so every later
  // rotation check passes for it.
  float a0, a1;
};

// A rotating circle with no offset is kept as a circle, since its outline does not change with
// angle. A rotating box, or a rotating shape with an offset, becomes a circle around the body
// position: radius 0.5 with offset (0.3, 0.4) gives radius 1.0. Otherwise the real shape is used,
// with its centre taken at each end angle.
SweptShape ShapeOf(const BodySweep& sweep) {
  const PhysicsBody& b = *sweep.body;
  SweptShape s;
  s.body = &b;
  float offsetSquared = LengthSquared(b.offset);
  bool rotates = std::fabs(sweep.endAngle - sweep.startAngle) > kRotationEpsilon &&
                 (b.shape == SHAPE_RECTANGLE || offsetSquared > 0.000001f);
  if (rotates) {
    s.shape = SHAPE_CIRCLE;
    s.radius = b.radius + std::sqrt(offsetSquared);
    s.halfWidth = s.halfHeight = s.radius;
    s.c0 = sweep.startPosition;
    s.c1 = sweep.endPosition;
    s.a0 = s.a1 = 0.0f;
    return s;
  }
  s.shape = b.shape;
  s.radius = b.radius;
  s.halfWidth = b.halfWidth;
  s.halfHeight = b.halfHeight;
  s.c0 = BodyCentreAt(b, sweep.startAngle, sweep.startPosition);
  s.c1 = BodyCentreAt(b, sweep.endAngle, sweep.endPosition);
  s.a0 = sweep.startAngle;
  s.a1 = sweep.endAngle;
  return s;
}

// Falls back when the vector is too short to divide by, for example when two centres coincide.
Vec2 NormalisedOr(Vec2 v, Vec2 fallback) {
  float lengthSquared = LengthSquared(v);
  if (lengthSquared <= 1e-12f) return fallback;
  float length = std::sqrt(lengthSquared);
  return {v.x / length, v.y / length};
}

// A miss has t = 1 so that, as an earliest time, it never beats a real hit.
TimeOfImpactResult NoHit() { return {0, 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}}; }

// Solves |d0 + v t|² = (ra + rb)² for the motion of a relative to b. For a moving from (0,0) to
// (10,0) against b fixed at (5,0), both radius 1: e = 21, vv = 100, bq = -100, disc = 1600, t =
// (100 - 40) / 200 = 0.3, when the centres are 2 apart.
TimeOfImpactResult CirclesImpact(const SweptShape& a, const SweptShape& b) {
  TimeOfImpactResult r = NoHit();
  float radii = a.radius + b.radius;
  Vec2 d0 = a.c0 - b.c0;
  float e = LengthSquared(d0) - radii * radii;
  // Already touching at the start reports t = 0, with the normal taken from the start centres.
  if (e <= 0.0f) {
    r.hit = 1;
    r.t = 0.0f;
    r.normal = NormalisedOr(b.c0 - a.c0, {1.0f, 0.0f});
    r.point = a.c0 + r.normal * a.radius;
    return r;
  }
  Vec2 v = (a.c1 - a.c0) - (b.c1 - b.c0);
  float vv = LengthSquared(v);
  // With no relative motion and no overlap at the start, contact never happens during the sweep.
  if (vv <= 0.000001f) return r;
  float bq = 2.0f * Dot(v, d0);
  float disc = bq * bq - 4.0f * vv * e;
  if (disc < 0.0f) return r;
  // The smaller root is the moment of entry; the larger would be the moment of separation.
  float t = (-bq - std::sqrt(disc)) / (2.0f * vv);
  // Written as a negation so that a NaN root is also rejected.
  if (!(t >= 0.0f && t <= 1.0f)) return r;
  Vec2 ca = a.c0 + (a.c1 - a.c0) * t, cb = b.c0 + (b.c1 - b.c0) * t;
  r.hit = 1;
  r.t = t;
  r.normal = NormalisedOr(cb - ca, {1.0f, 0.0f});
  r.point = ca + r.normal * a.radius;
  return r;
}

// Works in the box's frame: the circle's start and end are measured from the box's start and end
// centres and rotated into the box's axes. The moving box thus becomes a fixed axis-aligned box.
// The normal and point are then rotated back, and the point is shifted by the box centre at t.
TimeOfImpactResult CircleBoxImpact(const SweptShape& circle, const SweptShape& box) {
  if (std::fabs(box.a1 - box.a0) > kRotationEpsilon) return NoHit();
  float c, s;
  BodyCosSin(*box.body, box.a1, &c, &s);
  Vec2 start = RotateBack(c, s, circle.c0 - box.c0);
  Vec2 end = RotateBack(c, s, circle.c1 - box.c1);
  BodyBounds local = {-box.halfWidth, -box.halfHeight, box.halfWidth, box.halfHeight};
  TimeOfImpactResult r = SweepCircleAabb(local, circle.radius, start, end);
  if (!r.hit) return r;
  r.normal = Rotate(c, s, r.normal);
  r.point = box.c0 + (box.c1 - box.c0) * r.t + Rotate(c, s, r.point);
  return r;
}

// Separating axes on both boxes' own axes, using the motion of b relative to a. On each axis, u is
// the sum of the projected half extents and q is the projected centre gap; the boxes overlap there
// while |q + speed·t| ≤ u. With u = 2, q = 5 and speed = -10, the entry and exit times are 0.3 and
// 0.7.
TimeOfImpactResult BoxesImpact(const SweptShape& a, const SweptShape& b) {
  TimeOfImpactResult r = NoHit();
  if (std::fabs(a.a1 - a.a0) > kRotationEpsilon || std::fabs(b.a1 - b.a0) > kRotationEpsilon) return r;
  float ca, sa, cb, sb;
  BodyCosSin(*a.body, a.a1, &ca, &sa);
  BodyCosSin(*b.body, b.a1, &cb, &sb);
  Vec2 ax = {ca, sa}, ay = {-sa, ca}, bx = {cb, sb}, by = {-sb, cb};
  const Vec2 axes[4] = {ax, ay, bx, by};
  Vec2 v = (b.c1 - b.c0) - (a.c1 - a.c0);
  Vec2 s0 = b.c0 - a.c0;
  float enter = 0.0f, exit = 1.0f;
  float latest = 0.0f, latestSpeed = 0.0f;
  int entering = -1;
  for (int i = 0; i < 4; i++) {
    Vec2 axis = axes[i];
    float u = std::fabs(Dot(axis, ax)) * a.halfWidth + std::fabs(Dot(axis, ay)) * a.halfHeight +
              std::fabs(Dot(axis, bx)) * b.halfWidth + std::fabs(Dot(axis, by)) * b.halfHeight;
    float speed = Dot(v, axis);
    float q = Dot(s0, axis);
    // With no motion along an axis, the boxes either overlap on it for the whole sweep or never
    // touch.
    if (std::fabs(speed) <= kLinearEpsilon) {
      if (u < std::fabs(q)) return r;
      continue;
    }
    float t0 = (-u - q) / speed, t1 = (u - q) / speed;
    float axisEnter = Min(t0, t1), axisExit = Max(t0, t1);
    // The normal comes from the axis entered last. Near-ties go to the axis with the larger
    // closing speed. The first moving axis is always taken, even if its entry time is negative.
    if (entering < 0 || axisEnter > latest ||
        (std::fabs(axisEnter - latest) <= kLinearEpsilon && std::fabs(speed) > latestSpeed)) {
      entering = i;
      latest = axisEnter;
      latestSpeed = std::fabs(speed);
    }
    enter = Max(enter, axisEnter);
    exit = Min(exit, axisExit);
  }
  // If no axis shows any motion, entering stays -1 and the result is a miss. Otherwise the shared
  // interval must be non-empty and must meet 0..1.
  if (entering < 0 || enter > exit || exit < 0.0f || enter > 1.0f) return r;
  float t = Clamp(enter, 0.0f, 1.0f);
  Vec2 centreA = a.c0 + (a.c1 - a.c0) * t, centreB = b.c0 + (b.c1 - b.c0) * t;
  Vec2 normal = axes[entering];
  // Flipped so the normal points from A towards B.
  if (Dot(normal, centreB - centreA) < 0.0f) normal = -normal;
  // Where a face meets a face, the supports are taken facing each other, so
  // that the point lies where the faces overlap.
  Vec2 towardA = BoxSupport(centreB, cb, sb, b.halfWidth, b.halfHeight, -normal, centreA);
  Vec2 supportA = BoxSupport(centreA, ca, sa, a.halfWidth, a.halfHeight, normal, towardA);
  Vec2 supportB = BoxSupport(centreB, cb, sb, b.halfWidth, b.halfHeight, -normal, supportA);
  r.hit = 1;
  r.t = t;
  r.normal = normal;
  r.point = (supportA + supportB) * 0.5f;
  return r;
}

// Both circles: circle test. Circle first: circle-box test. Both boxes: box test. Otherwise the
// box-circle case is run with the order swapped, and the normal is negated so it still runs from a
// to b. The point is left unchanged.
TimeOfImpactResult Dispatch(const SweptShape& a, const SweptShape& b) {
  if (a.shape == SHAPE_CIRCLE && b.shape == SHAPE_CIRCLE) return CirclesImpact(a, b);
  if (a.shape == SHAPE_CIRCLE) return CircleBoxImpact(a, b);
  if (b.shape == SHAPE_RECTANGLE) return BoxesImpact(a, b);
  TimeOfImpactResult r = CircleBoxImpact(b, a);
  r.normal = -r.normal;
  return r;
}

}  // namespace

TimeOfImpactResult TimeOfImpact(const BodySweep& a, const BodySweep& b) { return Dispatch(ShapeOf(a), ShapeOf(b)); }

// Skips the shape dispatch. A rotating sweep still arrives as a square whose half extents equal
// its sweep radius, with zero angles.
TimeOfImpactResult SweepBoxes(const BodySweep& a, const BodySweep& b) { return BoxesImpact(ShapeOf(a), ShapeOf(b)); }

// First checks overlap at the start. It then tries the face the circle approaches on each axis,
// using the face line pushed out by r. Last, it tries each corner as a circle of radius r. The
// earliest accepted time wins; best starts above 1 to mean none.
TimeOfImpactResult SweepCircleAabb(const BodyBounds& box, float r, Vec2 s, Vec2 e) {
  TimeOfImpactResult result = NoHit();
  if (r < 0.0f) return result;
  Vec2 nearest = {Clamp(s.x, box.minX, box.maxX), Clamp(s.y, box.minY, box.maxY)};
  float distanceSquared = LengthSquared(nearest - s);
  if (distanceSquared <= r * r) {
    Vec2 centre = {(box.minX + box.maxX) * 0.5f, (box.minY + box.maxY) * 0.5f};
    // When the start centre is inside the box, the nearest point equals it, so the direction to
    // the box centre is used instead.
    Vec2 normal = distanceSquared <= 1e-12f ? NormalisedOr(centre - s, {1.0f, 0.0f})
                                            : NormalisedOr(nearest - s, {1.0f, 0.0f});
    result.hit = 1;
    result.t = 0.0f;
    result.normal = normal;
    result.point = s + normal * r;
    return result;
  }
  Vec2 d = e - s;
  float best = 2.0f;
  Vec2 bestNormal = {1.0f, 0.0f};
  if (d.x > kLinearEpsilon || d.x < -kLinearEpsilon) {
    bool right = d.x > 0.0f;
    // For box [0,2]×[0,2], r = 0.5, and a move from (-2,1) to (2,1): t = (0 - 0.5 + 2) / 4 =
    // 0.375, y = 1 lies within the face, and the normal is (1,0).
    float t = right ? (box.minX - r - s.x) / d.x : (box.maxX + r - s.x) / d.x;
    float y = s.y + d.y * t;
    if (t >= 0.0f && t <= 1.0f && y >= box.minY && y <= box.maxY) {
      best = t;
      bestNormal = {right ? 1.0f : -1.0f, 0.0f};
    }
  }
  if (d.y > kLinearEpsilon || d.y < -kLinearEpsilon) {
    bool down = d.y > 0.0f;
    float t = down ? (box.minY - r - s.y) / d.y : (box.maxY + r - s.y) / d.y;
    float x = s.x + d.x * t;
    // The y face is kept only if it is reached before the x face.
    if (t >= 0.0f && t <= 1.0f && x >= box.minX && x <= box.maxX && t < best) {
      best = t;
      bestNormal = {0.0f, down ? 1.0f : -1.0f};
    }
  }
  float dd = LengthSquared(d);
  if (dd > 0.000001f) {
    const Vec2 corners[4] = {{box.minX, box.minY}, {box.maxX, box.minY}, {box.maxX, box.maxY}, {box.minX, box.maxY}};
    for (int i = 0; i < 4; i++) {
      Vec2 f = s - corners[i];
      float b = 2.0f * Dot(f, d);
      float c = LengthSquared(f) - r * r;
      float disc = b * b - 4.0f * dd * c;
      if (disc < 0.0f) continue;
      float root = std::sqrt(disc);
      float t = (-b - root) / (2.0f * dd);
      // Falls back to the larger root when the smaller lies outside 0..1.
      if (!(t >= 0.0f && t <= 1.0f)) {
        t = (-b + root) / (2.0f * dd);
        if (!(t >= 0.0f && t <= 1.0f)) continue;
      }
      if (t >= best) continue;
      Vec2 at = s + d * t;
      // Corners 0 and 3 lie on the minX side; corners 0 and 1 lie on the minY side.
      bool left = i == 0 || i == 3, top = i == 0 || i == 1;
      // A corner hit counts only when the centre lies beyond both of that corner's sides; anything
      // else is a face contact, already covered above.
      if (left ? at.x > box.minX + kLinearEpsilon : at.x < box.maxX - kLinearEpsilon) continue;
      if (top ? at.y > box.minY + kLinearEpsilon : at.y < box.maxY - kLinearEpsilon) continue;
      best = t;
      bestNormal = NormalisedOr(corners[i] - at, {1.0f, 0.0f});
    }
  }
  if (best > 1.0f) return result;
  result.hit = 1;
  result.t = best;
  result.normal = bestNormal;
  // The reported point lies on the circle's surface along the normal.
  result.point = s + d * best + bestNormal * r;
  return result;
}
