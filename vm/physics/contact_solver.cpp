// Contacts of one step and the sequential-impulse solver. Contacts do not
// persist between steps: every accumulated impulse starts at 0 (no warm start).
#include "vm/physics/physics_world.h"

namespace {

// A contact array that stays oversized for this many steps in a row is halved.
constexpr uint16_t kContactShrinkSteps = 240;

// An asleep body and every non-DYNAMIC body do not move in the solver.
void EffectiveMass(const PhysicsBody& b, float* inverseMass, float* inverseInertia) {
  // A zero inverse mass and inertia act as infinite mass, so impulses leave the body unchanged.
  if (b.type == BODY_DYNAMIC && !(b.flags & BODY_ASLEEP)) {
    *inverseMass = b.inverseMass;
    *inverseInertia = b.inverseInertia;
  } else {
    *inverseMass = 0.0f;
    *inverseInertia = 0.0f;
  }
}

// The velocities the iterations work on: a dense copy of the bodies' own,
// which keeps the solver's memory traffic small.
struct SolverVelocity {
  Vec2 velocity;
  float angularVelocity;
};
// The velocities are written over the proxy array with one entry per body, so an entry must not be
// larger than a proxy.
static_assert(sizeof(SolverVelocity) <= sizeof(BroadPhaseProxy), "solver velocities reuse the proxies");

// B works on PhysicsBody or SolverVelocity alike.
template <typename B>
Vec2 RelativeVelocity(const B& a, const B& b, Vec2 rA, Vec2 rB) {
  // This is the velocity of b's point relative to a's. The normal points from a to b, since
  // CorrectPositions pushes b along it, so a negative normal component means the points approach.
  return b.velocity + CrossScalar(b.angularVelocity, rB) - a.velocity - CrossScalar(a.angularVelocity, rA);
}

void PointsOf(const Contact& c, Vec2 points[2]) {
  points[0] = c.point1;
  points[1] = c.point2;
}

// Restitution targets: a point approaching faster than the threshold bounces.
void ComputeTargets(const PhysicsWorld* world, const PhysicsBody& a, const PhysicsBody& b, Contact* c) {
  // The threshold is at least twice gravityStep times the larger absolute gravity scale, and that
  // scale is at least 1. For example, gravityStep 0.2 with scales 0.5 and 3 gives
  // max(speedThreshold, 1.2), so slow settling contacts do not bounce.
  float scale = Max(1.0f, Max(std::fabs(a.gravityScale), std::fabs(b.gravityScale)));
  float threshold = Max(world->speedThreshold, 2.0f * scale * world->gravityStep);
  float e = (a.restitution + b.restitution) / 2.0f;
  Vec2 points[2];
  PointsOf(*c, points);
  for (int i = 0; i < 2; i++) {
    c->targetSpeed[i] = 0.0f;
    if (i >= c->pointCount) continue;
    Vec2 rA = points[i] - a.position, rB = points[i] - b.position;
    float vn = Dot(c->normal, RelativeVelocity(a, b, rA, rB));
    // For example, vn -4 with e 0.5 gives a separating target speed of 2.
    if (vn < -threshold) c->targetSpeed[i] = -e * vn;
  }
}

void FillContact(Contact* c, const ContactManifold& m) {
  c->normal = m.normal;
  c->point1 = m.point1;
  c->point2 = m.point2;
  c->depth = m.depth;
  c->pointCount = m.pointCount;
  c->normalImpulse[0] = c->normalImpulse[1] = 0.0f;
  c->tangentImpulse[0] = c->tangentImpulse[1] = 0.0f;
}

// Lever arms and effective masses of both points at the current poses.
void PrepareContact(Contact* c, const PhysicsBody& a, const PhysicsBody& b) {
  EffectiveMass(a, &c->inverseMassA, &c->inverseInertiaA);
  EffectiveMass(b, &c->inverseMassB, &c->inverseInertiaB);
  c->friction = (a.friction + b.friction) / 2.0f;
  // The tangent is the normal turned by 90 degrees.
  Vec2 n = c->normal, t = {-n.y, n.x};
  Vec2 points[2];
  PointsOf(*c, points);
  for (int i = 0; i < c->pointCount; i++) {
    Vec2 rA = points[i] - a.position, rB = points[i] - b.position;
    c->rA[i] = rA;
    c->rB[i] = rB;
    float rnA = Cross(rA, n), rnB = Cross(rB, n);
    // k is the inverse effective mass along the normal. Between two immovable bodies it is 0, so
    // normalMass becomes 0.
    float k = c->inverseMassA + c->inverseMassB + rnA * rnA * c->inverseInertiaA + rnB * rnB * c->inverseInertiaB;
    float rtA = Cross(rA, t), rtB = Cross(rB, t);
    float kt = c->inverseMassA + c->inverseMassB + rtA * rtA * c->inverseInertiaA + rtB * rtB * c->inverseInertiaB;
    // Kept as reciprocals (0: the point is skipped) so the iterations multiply.
    c->normalMass[i] = k > 1e-12f ? 1.0f / k : 0.0f;
    c->tangentMass[i] = kt > 1e-12f ? 1.0f / kt : 0.0f;
  }
}

template <typename B>
inline void ApplyImpulse(B* a, B* b, const Contact* c, int i, Vec2 impulse) {
  // A side with zero inverse mass and inertia is never written.
  if (c->inverseMassA != 0.0f || c->inverseInertiaA != 0.0f) {
    a->velocity = a->velocity - impulse * c->inverseMassA;
    a->angularVelocity -= c->inverseInertiaA * Cross(c->rA[i], impulse);
  }
  if (c->inverseMassB != 0.0f || c->inverseInertiaB != 0.0f) {
    b->velocity = b->velocity + impulse * c->inverseMassB;
    b->angularVelocity += c->inverseInertiaB * Cross(c->rB[i], impulse);
  }
}

// One point of a prepared contact: normal impulse, then friction.
template <typename B>
inline void SolvePreparedPoint(B* a, B* b, Contact* c, int i) {
  // If neither body can move linearly, the point is skipped entirely, even if one could rotate.
  if (c->inverseMassA == 0.0f && c->inverseMassB == 0.0f) return;
  Vec2 n = c->normal;
  float normalMass = c->normalMass[i];
  if (normalMass > 0.0f) {
    float vn = Dot(n, RelativeVelocity(*a, *b, c->rA[i], c->rB[i]));
    // lambda drives vn toward the target speed. The accumulated impulse is clamped at 0 so
    // contacts only push, and only the change is applied. For example, old 1 and lambda -1.5 give
    // total 0 and apply -1.
    float lambda = -(vn - c->targetSpeed[i]) * normalMass;
    float old = c->normalImpulse[i];
    float total = Max(old + lambda, 0.0f);
    c->normalImpulse[i] = total;
    ApplyImpulse(a, b, c, i, n * (total - old));
  }
  float tangentMass = c->tangentMass[i];
  if (!(tangentMass > 0.0f)) return;
  Vec2 t = {-n.y, n.x};
  float vt = Dot(RelativeVelocity(*a, *b, c->rA[i], c->rB[i]), t);
  float lambda = -vt * tangentMass;
  // Friction is held within plus or minus friction times the normal impulse, so it does nothing at
  // a point with no normal impulse.
  float limit = c->friction * c->normalImpulse[i];
  float old = c->tangentImpulse[i];
  float total = Clamp(old + lambda, -limit, limit);
  c->tangentImpulse[i] = total;
  ApplyImpulse(a, b, c, i, t * (total - old));
}

void CorrectPositions(const PhysicsWorld* world, PhysicsBody* a, PhysicsBody* b, Vec2 normal, float depth) {
  float mA, iA, mB, iB;
  EffectiveMass(*a, &mA, &iA);
  EffectiveMass(*b, &mB, &iB);
  float m = mA + mB;
  if (!(m > 0.0f)) return;
  // Only depth beyond slop is corrected, scaled and capped. For example, depth 0.05, slop 0.01 and
  // factor 0.2 give 0.008. The push is split by inverse mass, so equal masses move half each.
  float c = Min(Max(depth - world->slop, 0.0f) * world->correctionFactor, world->maxCorrection);
  if (mA != 0.0f) a->position = a->position - normal * (c * mA / m);
  if (mB != 0.0f) b->position = b->position + normal * (c * mB / m);
}

void SetGroundFlags(const PhysicsWorld* world, PhysicsBody* a, PhysicsBody* b, Vec2 normal, Vec2 centre) {
  Vec2 rA = centre - a->position, rB = centre - b->position;
  float vn = Dot(normal, RelativeVelocity(*a, *b, rA, rB));
  // A point separating faster than the threshold does not count as support.
  if (vn > world->speedThreshold) return;
  // a is grounded when the normal toward b lies within 60 degrees of +y, and b when it lies within
  // 60 degrees of -y.
  if (a->type == BODY_DYNAMIC && normal.y > 0.5f) a->flags |= BODY_ON_GROUND;
  if (b->type == BODY_DYNAMIC && normal.y < -0.5f) b->flags |= BODY_ON_GROUND;
}

bool GrowContacts(PhysicsWorld* world) {
  uint32_t capacity = world->contactCapacity;
  // contactCapacity is a uint16_t, so growth stops at 65535. For example, 40000 doubles only to
  // 65535.
  if (capacity >= 65535) return false;
  uint32_t newCapacity = capacity == 0 ? 8 : capacity * 2;
  if (newCapacity > 65535) newCapacity = 65535;
  void* p = world->resize(world->contacts, capacity * sizeof(Contact), newCapacity * sizeof(Contact));
  if (p == nullptr) return false;
  world->contacts = (Contact*)p;
  world->contactCapacity = (uint16_t)newCapacity;
  return true;
}

}  // namespace

// Growth may move the array, so a Contact pointer returned earlier is not reliable after a later
// call. A missing body gets kNoBody and index 0xFFFF, and the contact's target speeds are set to
// 0.
Contact* AddContact(PhysicsWorld* world, uint16_t slotA, uint16_t slotB, const ContactManifold& manifold, bool probe,
                    bool* stored) {
  PhysicsBody* a = BodyAtSlot(world, slotA);
  PhysicsBody* b = BodyAtSlot(world, slotB);
  if (world->contactCount >= kMaxContacts ||
      (world->contactCount >= world->contactCapacity && !GrowContacts(world))) {
    if (stored) *stored = false;
    if (!probe && a && b) ResolvePairDirectly(world, a, b, manifold);
    return nullptr;
  }
  Contact* c = &world->contacts[world->contactCount++];
  c->a = a ? HandleOfSlot(world, slotA) : kNoBody;
  c->b = b ? HandleOfSlot(world, slotB) : kNoBody;
  // SolveContacts indexes the body array directly with these indices, so they must still match
  // when it runs.
  c->indexA = a ? world->handles[slotA].bodyIndex : 0xFFFF;
  c->indexB = b ? world->handles[slotB].bodyIndex : 0xFFFF;
  FillContact(c, manifold);
  if (a && b) {
    ComputeTargets(world, *a, *b, c);
  } else {
    c->targetSpeed[0] = c->targetSpeed[1] = 0.0f;
  }
  return c;
}

// The contact is prepared at the bodies' current poses before its one point is solved.
void SolveContactPoint(PhysicsWorld*, PhysicsBody* a, PhysicsBody* b, Contact* contact, int point) {
  PrepareContact(contact, *a, *b);
  SolvePreparedPoint(a, b, contact, point);
}

// Positions are corrected first, and then velocities are solved at the corrected poses, with one
// pass per point and no iterations.
void ResolvePairDirectly(PhysicsWorld* world, PhysicsBody* a, PhysicsBody* b, const ContactManifold& manifold) {
  float mA, iA, mB, iB;
  EffectiveMass(*a, &mA, &iA);
  EffectiveMass(*b, &mB, &iB);
  if (!(mA + mB > 0.0f)) return;
  CorrectPositions(world, a, b, manifold.normal, manifold.depth);
  Contact c;
  FillContact(&c, manifold);
  ComputeTargets(world, *a, *b, &c);
  PrepareContact(&c, *a, *b);
  for (int i = 0; i < c.pointCount; i++) SolvePreparedPoint(a, b, &c, i);
  SetGroundFlags(world, a, b, c.normal, ManifoldCentre(manifold));
}

void SolveContacts(PhysicsWorld* world) {
  PhysicsBody* bodies = world->bodies;
  Contact* contacts = world->contacts;
  // Contacts before firstIteratedContact were already solved, so they skip preparation, iterations
  // and position correction. They still set ground flags in the loop below.
  uint32_t first = world->firstIteratedContact, count = world->contactCount;
  for (uint32_t i = first; i < count; i++) {
    Contact* c = &contacts[i];
    PrepareContact(c, bodies[c->indexA], bodies[c->indexB]);
  }
  // An iteration count of 0 is treated as 1.
  int iterations = world->iterations == 0 ? 1 : world->iterations;
  if (count > first) {
    // The broad phase is done with its proxies: their memory holds the velocities.
    SolverVelocity* velocities = (SolverVelocity*)world->proxies;
    uint32_t n = world->bodyCount;
    // Every body is copied and written back, so bodies without contacts keep their velocities
    // unchanged.
    for (uint32_t i = 0; i < n; i++) velocities[i] = {bodies[i].velocity, bodies[i].angularVelocity};
    for (int it = 0; it < iterations; it++) {
      for (uint32_t i = first; i < count; i++) {
        Contact* c = &contacts[i];
        SolverVelocity* a = &velocities[c->indexA];
        SolverVelocity* b = &velocities[c->indexB];
        SolvePreparedPoint(a, b, c, 0);
        if (c->pointCount > 1) SolvePreparedPoint(a, b, c, 1);
      }
    }
    for (uint32_t i = 0; i < n; i++) {
      bodies[i].velocity = velocities[i].velocity;
      bodies[i].angularVelocity = velocities[i].angularVelocity;
    }
  }
  for (uint32_t i = first; i < count; i++) {
    Contact* c = &contacts[i];
    CorrectPositions(world, &bodies[c->indexA], &bodies[c->indexB], c->normal, c->depth);
  }
  for (uint32_t i = 0; i < count; i++) {
    Contact* c = &contacts[i];
    Vec2 centre = c->pointCount > 1 ? (c->point1 + c->point2) * 0.5f : c->point1;
    SetGroundFlags(world, &bodies[c->indexA], &bodies[c->indexB], c->normal, centre);
  }
  for (uint32_t i = 0; i < world->bodyCount; i++) {
    PhysicsBody* b = &bodies[i];
    RestoreIfNotFinite(b);
    // While sleeping is on, asleep bodies keep their bounds.
    if (world->sleeping && (b->flags & BODY_ASLEEP)) continue;
    UpdateBodyBounds(b, false);
  }
}

void ShrinkContacts(PhysicsWorld* world) {
  uint32_t capacity = world->contactCapacity, count = world->contactCount;
  // Shrinking needs a capacity of at least 9 and four times the count. Any step that fails this
  // resets the counter, so it takes kContactShrinkSteps steps in a row.
  if (capacity < 9 || capacity < 4 * count) {
    world->contactShrinkCounter = 0;
    return;
  }
  if (++world->contactShrinkCounter < kContactShrinkSteps) return;
  world->contactShrinkCounter = 0;
  // The new capacity is half the old one, but never below 8 or twice the count. For example, 64
  // with count 15 gives max(32, 30) = 32.
  uint32_t least = count < 4 ? 8 : 2 * count;
  uint32_t wanted = capacity / 2 > least ? capacity / 2 : least;
  if (wanted >= capacity) return;
  void* p = world->resize(world->contacts, capacity * sizeof(Contact), wanted * sizeof(Contact));
  if (p == nullptr) return;
  world->contacts = (Contact*)p;
  world->contactCapacity = (uint16_t)wanted;
}
