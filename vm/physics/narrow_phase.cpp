// Narrow phase: contact manifolds for circle and box pairs.
#include "vm/physics/narrow_phase.h"

namespace {

constexpr float kLinearEpsilon = 0.000001f;

float SignOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }  // 0 counts as +1

bool CollideCircles(const PhysicsBody& a, const PhysicsBody& b, ContactManifold* m) {
  // Contact only when the centres are strictly closer than the sum of the radii; exactly touching
  // circles report none. With a null manifold the function is only a test.
  Vec2 ca = BodyCentre(a), cb = BodyCentre(b);
  Vec2 d = cb - ca;
  float distanceSquared = LengthSquared(d);
  float radii = a.radius + b.radius;
  if (distanceSquared >= radii * radii) return false;
  if (!m) return true;
  // Coincident centres give no direction, so a fixed +x normal is used and the whole sum of radii
  // is the depth.
  if (distanceSquared <= 1e-12f) {
    m->normal = {1.0f, 0.0f};
    m->depth = radii;
    m->point1 = ca;
  } else {
    float distance = std::sqrt(distanceSquared);
    m->normal = {d.x / distance, d.y / distance};
    m->depth = radii - distance;
    // The point lies midway through the overlap. For example, radii 2 and 3 with centres 4 apart
    // give depth 1, and the point sits 1.5 along the normal, halfway between a's surface at 2 and
    // b's at 2.5.
    m->point1 = ca + m->normal * (a.radius - m->depth / 2.0f);
  }
  m->point2 = m->point1;
  m->pointCount = 1;
  return true;
}

// Circle first; the normal points from the circle to the box.
bool CollideCircleBox(const PhysicsBody& circle, const PhysicsBody& box, ContactManifold* m) {
  Vec2 cc = BodyCentre(circle), cb = BodyCentre(box);
  float c, s;
  BodyCosSin(box, box.angle, &c, &s);
  // In the box's own frame the box is axis-aligned at the origin, so clamping the circle centre to
  // the half extents gives the box point nearest to it.
  Vec2 local = RotateBack(c, s, cc - cb);
  float hw = box.halfWidth, hh = box.halfHeight, r = circle.radius;
  Vec2 clamped = {Clamp(local.x, -hw, hw), Clamp(local.y, -hh, hh)};
  Vec2 diff = clamped - local;
  float distanceSquared = LengthSquared(diff);
  if (distanceSquared >= r * r) return false;
  if (!m) return true;
  Vec2 normal, point;
  float depth;
  // Only a centre on or inside the box (squared distance of 1e-12 or less) takes the face branch.
  if (distanceSquared > 1e-12f) {
    float distance = std::sqrt(distanceSquared);
    normal = {diff.x / distance, diff.y / distance};
    depth = r - distance;
    point = clamped;
  } else {
    // The centre is inside: leave through the nearer face (the y face on a tie).
    float dy = hh - std::fabs(local.y);
    float dx = hw - std::fabs(local.x);
    // For example, hw 2, hh 1 and local (1.5, 0.2) give dx 0.5 and dy 0.8, so the x face is used:
    // point (2, 0.2), normal (-1, 0), depth r + 0.5. A centre on the axis counts as the positive
    // side through SignOf.
    if (dy > dx) {
      float sx = SignOf(local.x);
      point = {hw * sx, local.y};
      normal = {-sx, 0.0f};
      depth = r + dx;
    } else {
      float sy = SignOf(local.y);
      point = {local.x, hh * sy};
      normal = {0.0f, -sy};
      depth = r + dy;
    }
  }
  // Normal and point are found in box space, so they are rotated back and the point is moved by
  // the box centre.
  m->normal = Rotate(c, s, normal);
  m->point1 = cb + Rotate(c, s, point);
  m->point2 = m->point1;
  m->depth = depth;
  m->pointCount = 1;
  return true;
}

// Both angles exactly 0: the overlap of the two rectangles.
bool CollideAlignedBoxes(const PhysicsBody& a, const PhysicsBody& b, ContactManifold* m) {
  // With angle 0 the offset needs no rotation.
  Vec2 ca = a.position + a.offset, cb = b.position + b.offset;
  float aMinX = ca.x - a.halfWidth, aMaxX = ca.x + a.halfWidth;
  float aMinY = ca.y - a.halfHeight, aMaxY = ca.y + a.halfHeight;
  float bMinX = cb.x - b.halfWidth, bMaxX = cb.x + b.halfWidth;
  float bMinY = cb.y - b.halfHeight, bMaxY = cb.y + b.halfHeight;
  float overlapX = Min(aMaxX - bMinX, bMaxX - aMinX);
  float overlapY = Min(aMaxY - bMinY, bMaxY - aMinY);
  // Edges that only touch (overlap 0) still count as a contact, with depth 0.
  if (overlapX < 0.0f || overlapY < 0.0f) return false;
  if (!m) return true;
  float edgeLow, edgeHigh;
  // The axis with the smaller overlap is the normal; a tie goes to the y axis.
  if (overlapX < overlapY) {
    bool right = bMaxX - aMinX >= aMaxX - bMinX;
    // For example, a spanning x 0..4 and b spanning 3..7 give overlapX 1 and right true, so the
    // contact edge is at x 3.5.
    float x = right ? (aMaxX + bMinX) / 2.0f : (aMinX + bMaxX) / 2.0f;
    edgeLow = Max(aMinY, bMinY);
    edgeHigh = Min(aMaxY, bMaxY);
    m->normal = {right ? 1.0f : -1.0f, 0.0f};
    m->depth = overlapX;
    m->point1 = {x, edgeLow};
    m->point2 = {x, edgeHigh};
  } else {
    bool down = bMaxY - aMinY >= aMaxY - bMinY;
    float y = down ? (aMaxY + bMinY) / 2.0f : (aMinY + bMaxY) / 2.0f;
    edgeLow = Max(aMinX, bMinX);
    edgeHigh = Min(aMaxX, bMaxX);
    m->normal = {0.0f, down ? 1.0f : -1.0f};
    m->depth = overlapY;
    m->point1 = {edgeLow, y};
    m->point2 = {edgeHigh, y};
  }
  // Two points span the shared edge; an edge no longer than kLinearEpsilon collapses to one point.
  if (edgeHigh - edgeLow > kLinearEpsilon) {
    m->pointCount = 2;
  } else {
    m->pointCount = 1;
    m->point2 = m->point1;
  }
  return true;
}

struct OrientedBox {
  Vec2 centre;
  Vec2 axisX, axisY;
  float halfWidth, halfHeight;
};

OrientedBox BoxOf(const PhysicsBody& b) {
  float c, s;
  BodyCosSin(b, b.angle, &c, &s);
  OrientedBox box;
  box.centre = b.position;
  if (b.offset.x != 0.0f || b.offset.y != 0.0f) box.centre = box.centre + Rotate(c, s, b.offset);
  box.axisX = {c, s};
  box.axisY = {-s, c};
  box.halfWidth = b.halfWidth;
  box.halfHeight = b.halfHeight;
  return box;
}

// Separating axes over both boxes' axes, then the incident edge clipped to the
// reference face.
bool CollideBoxes(const PhysicsBody& bodyA, const PhysicsBody& bodyB, ContactManifold* m) {
  // Exactly zero angles take the aligned routine, so pairs that differ only in angle can switch
  // routines.
  if (bodyA.angle == 0.0f && bodyB.angle == 0.0f) return CollideAlignedBoxes(bodyA, bodyB, m);
  OrientedBox a = BoxOf(bodyA), b = BoxOf(bodyB);
  Vec2 d = b.centre - a.centre;
  const Vec2 axes[4] = {a.axisX, a.axisY, b.axisX, b.axisY};
  int best = 0;
  float bestOverlap = 0.0f;
  for (int i = 0; i < 4; i++) {
    Vec2 axis = axes[i];
    // Sum of both boxes' projected half extents on the axis, minus the projected distance between
    // centres.
    float overlap = std::fabs(Dot(axis, a.axisX)) * a.halfWidth + std::fabs(Dot(axis, a.axisY)) * a.halfHeight +
                    std::fabs(Dot(axis, b.axisX)) * b.halfWidth + std::fabs(Dot(axis, b.axisY)) * b.halfHeight -
                    std::fabs(Dot(d, axis));
    // Overlap at or below kLinearEpsilon on any axis means no contact.
    if (overlap <= kLinearEpsilon) return false;
    // The smallest overlap wins, and ties keep the earlier axis, so a's axes are preferred to b's.
    if (i == 0 || overlap < bestOverlap) {
      best = i;
      bestOverlap = overlap;
    }
  }
  if (!m) return true;
  Vec2 normal = axes[best];
  if (Dot(d, normal) < 0.0f) normal = -normal;
  m->normal = normal;
  m->depth = bestOverlap;

  // The box owning the chosen axis gives the reference face, and refNormal points out of it toward
  // the other box.
  const OrientedBox& ref = best < 2 ? a : b;
  const OrientedBox& inc = best < 2 ? b : a;
  Vec2 refNormal = best < 2 ? normal : -normal;
  Vec2 faceCentre, faceDirection;
  float faceHalf;
  // An even index is an x axis, so the face lies halfWidth out and runs along axisY for
  // halfHeight.
  if (best % 2 == 0) {
    faceCentre = ref.centre + refNormal * ref.halfWidth;
    faceHalf = ref.halfHeight;
    faceDirection = ref.axisY;
  } else {
    faceCentre = ref.centre + refNormal * ref.halfHeight;
    faceHalf = ref.halfWidth;
    faceDirection = ref.axisX;
  }

  Vec2 incAxis, edgeDirection;
  float incExtent, edgeExtent;
  if (std::fabs(Dot(inc.axisX, refNormal)) > std::fabs(Dot(inc.axisY, refNormal))) {
    incAxis = inc.axisX;
    incExtent = inc.halfWidth;
    edgeDirection = inc.axisY;
    edgeExtent = inc.halfHeight;
  } else {
    incAxis = inc.axisY;
    incExtent = inc.halfHeight;
    edgeDirection = inc.axisX;
    edgeExtent = inc.halfWidth;
  }
  // The incident face is the one on the axis most parallel to refNormal, taking the side that
  // faces against it.
  Vec2 incNormal = Dot(incAxis, refNormal) > 0.0f ? -incAxis : incAxis;
  Vec2 incCentre = inc.centre + incNormal * incExtent;
  Vec2 start = incCentre - edgeDirection * edgeExtent;
  Vec2 end = incCentre + edgeDirection * edgeExtent;

  // The edge is parametrised by t in [0, 1] along faceDirection. For example, faceHalf 1, w -3 and
  // span 4 keep t from 0.5 to 1, the part within the face.
  float w = Dot(start - faceCentre, faceDirection);
  float span = Dot(end - start, faceDirection);
  float t0, t1;
  bool clipped = true;
  // An edge at right angles to the face is kept whole if its single position lies within the face.
  if (std::fabs(span) <= kLinearEpsilon) {
    clipped = -faceHalf - kLinearEpsilon <= w && w <= faceHalf + kLinearEpsilon;
    t0 = 0.0f;
    t1 = 1.0f;
  } else {
    t0 = (-faceHalf - w) / span;
    t1 = (faceHalf - w) / span;
    if (t0 > t1) {
      float t = t0;
      t0 = t1;
      t1 = t;
    }
    t0 = Clamp(t0, 0.0f, 1.0f);
    t1 = Clamp(t1, 0.0f, 1.0f);
    if (t0 > t1 + kLinearEpsilon) clipped = false;
  }

  int count = 0;
  Vec2 points[2];
  if (clipped) {
    const float ts[2] = {t0, t1};
    for (float t : ts) {
      Vec2 p = start + (end - start) * t;
      float separation = Dot(p - faceCentre, refNormal);
      // Points beyond the face are dropped. Kept points are moved half their separation toward the
      // face, midway between the two surfaces.
      if (separation <= kLinearEpsilon) points[count++] = p - refNormal * (separation / 2.0f);
    }
  }
  // With no point left, the midpoint of the two centres serves as the single contact.
  if (count == 0) {
    m->point1 = (a.centre + b.centre) * 0.5f;
    m->point2 = m->point1;
    m->pointCount = 1;
  } else {
    m->point1 = points[0];
    m->point2 = count == 2 ? points[1] : points[0];
    m->pointCount = (uint8_t)count;
  }
  return true;
}

}  // namespace

// Any shape other than SHAPE_CIRCLE goes through the box routines.
bool CollideShapes(const PhysicsBody& a, const PhysicsBody& b, ContactManifold* manifold) {
  if (a.shape == SHAPE_CIRCLE) {
    if (b.shape == SHAPE_CIRCLE) return CollideCircles(a, b, manifold);
    return CollideCircleBox(a, b, manifold);
  }
  if (b.shape == SHAPE_CIRCLE) {
    if (!CollideCircleBox(b, a, manifold)) return false;
    // The circle was passed first, so the normal is reversed to point from a to b again; the point
    // is unchanged.
    if (manifold) manifold->normal = -manifold->normal;
    return true;
  }
  return CollideBoxes(a, b, manifold);
}
