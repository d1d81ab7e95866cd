// Continuous sweeps of bullet bodies: after integration, each bullet's motion
// over the step is checked against every other body; at the earliest impact it
// backs off to just before it, a contact is stored and solved once, and the
// bullet spends the rest of the step along its new velocity (two impacts at most).
#include "vm/physics/physics_world.h"
#include "vm/physics/time_of_impact.h"

namespace {

constexpr float kBackOff = 0.0005f;
constexpr int kMaxImpacts = 2;

// Circle reach is its radius and box reach is halfWidth + halfHeight. The offset adds |x| + |y|.
// Each sum is never smaller than the Euclidean length it covers, so the growth holds whatever the
// angle.
float SweepGrowth(const PhysicsBody& b) {
  float extent = b.shape == SHAPE_CIRCLE ? b.radius : b.halfWidth + b.halfHeight;
  return extent + std::fabs(b.offset.x) + std::fabs(b.offset.y);
}

// The box around a centre path, grown by the shape's reach.
BodyBounds PathBox(const PhysicsBody& b, Vec2 p0, float a0, Vec2 p1, float a1) {
  Vec2 c0 = BodyCentreAt(b, a0, p0), c1 = BodyCentreAt(b, a1, p1);
  float g = SweepGrowth(b);
  return {Min(c0.x, c1.x) - g, Min(c0.y, c1.y) - g, Max(c0.x, c1.x) + g, Max(c0.y, c1.y) + g};
}

struct Pose {
  Vec2 position;
  float angle;
};

// Position and angle move linearly together: t = 0 gives a and t = 1 gives b.
Pose Lerp(Pose a, Pose b, float t) { return {a.position + (b.position - a.position) * t, a.angle + (b.angle - a.angle) * t}; }

}  // namespace

// Returns false when any impact contact could not be stored in the contact array. Such a pair is
// resolved directly by AddContact instead.
bool SweepBullets(PhysicsWorld* world, float dt) {
  bool allStored = true;
  for (uint32_t oi = 0; oi < world->bodyCount; oi++) {
    PhysicsBody* p = BodyAtSlot(world, world->order[oi]);
    // Only active DYNAMIC bullets sweep; every other body is only a possible target.
    if (!TakesPartInCollision(*p) || !(p->flags & BODY_BULLET) || p->type != BODY_DYNAMIC) continue;
    // The loop below overwrites the previous pose with each sub-sweep's start, so the real one is
    // saved here and put back after the loop.
    Pose originalPrevious = {p->previousPosition, p->previousAngle};
    Pose start = originalPrevious;
    Pose target = {p->position, p->angle};
    // alpha is the fraction of the whole step already used, and it places the other bodies on
    // their own paths. remaining is the time left for this bullet.
    float alpha = 0.0f, remaining = dt;
    int impacts = 0;
    for (;;) {
      // With no translation and no rotation there is nothing to sweep, so the loop also ends once
      // a post-impact velocity is zero.
      if (LengthSquared(target.position - start.position) <= 1e-12f &&
          std::fabs(target.angle - start.angle) <= 0.0000001f) {
        break;
      }
      p->previousPosition = start.position;
      p->previousAngle = start.angle;
      p->position = target.position;
      p->angle = target.angle;
      BodyBounds path = PathBox(*p, start.position, start.angle, target.position, target.angle);
      BodySweep bulletSweep = {p, start.position, start.angle, target.position, target.angle};
      Vec2 bulletMove = target.position - start.position;

      // A t of 2 lies above every accepted t in [0, 1], so the first real hit always replaces it.
      TimeOfImpactResult best = {0, 2.0f, {0.0f, 0.0f}, {0.0f, 0.0f}};
      PhysicsBody* hit = nullptr;
      Pose hitFrom = {}, hitTo = {};
      for (uint32_t i = 0; i < world->bodyCount; i++) {
        PhysicsBody* q = &world->bodies[i];
        if (q == p || !TakesPartInCollision(*q) || !FiltersMatch(*p, *q)) continue;
        // Two bullets are swept against each other only once, by the one with the lower slot.
        if ((q->flags & BODY_BULLET) && q->slot < p->slot) continue;
        Pose to = {q->position, q->angle};
        // The other body's start is moved along its own step by alpha, so both sub-sweeps begin at
        // the same time. With alpha 0.4 it starts 40% of the way from its previous pose.
        Pose from = Lerp({q->previousPosition, q->previousAngle}, to, alpha);
        if (!BoundsOverlap(path, PathBox(*q, from.position, from.angle, to.position, to.angle))) continue;
        TimeOfImpactResult r = TimeOfImpact(bulletSweep, {q, from.position, from.angle, to.position, to.angle});
        // The negated range test also rejects a NaN t.
        if (!r.hit || !(r.t >= 0.0f && r.t <= 1.0f)) continue;
        // When the sweep starts touching, a hit is ignored if neither body rotates and the
        // relative motion does not close along the normal. Without this a resting contact would
        // stop the bullet at t = 0 on every pass.
        if (r.t <= 0.0000001f) {
          float approach = Dot(bulletMove - (to.position - from.position), r.normal);
          if (approach <= 0.0000001f && std::fabs(target.angle - start.angle) <= 0.0000001f &&
              std::fabs(to.angle - from.angle) <= 0.0000001f) {
            continue;  // already touching and not approaching
          }
        }
        // The earliest hit wins, and equal times go to the lower slot, so the choice does not
        // depend on the order of the bodies.
        if (r.t < best.t || (r.t == best.t && hit && q->slot < hit->slot)) {
          best = r;
          hit = q;
          hitFrom = from;
          hitTo = to;
        }
      }
      if (!hit) break;

      if (hit->type == BODY_DYNAMIC && (hit->flags & BODY_ASLEEP)) WakeIsland(world, HandleOfSlot(world, hit->slot));
      float closing = std::fabs(Dot(bulletMove - (hitTo.position - hitFrom.position), best.normal));
      float t = best.t;
      // closing is the approach distance along the normal over the whole sub-sweep, so kBackOff /
      // closing is the fraction that covers kBackOff. For example, closing 0.1 gives 0.005, and t
      // 0.5 backs off to 0.495. With no closing motion the bullet stops at t.
      float backed = closing > 0.00000001f ? t - Min(t, kBackOff / closing) : t;
      if (backed < 0.0f) backed = 0.0f;
      Pose at = Lerp(start, target, backed);
      p->position = at.position;
      p->angle = at.angle;
      UpdateBodyBounds(p, true);

      // The hit body is placed at the impact time so the contact is solved at matching poses.
      // Non-DYNAMIC bodies go back to their end pose afterwards, while DYNAMIC ones keep the
      // impact pose.
      Pose hitAt = Lerp(hitFrom, hitTo, t);
      hit->position = hitAt.position;
      hit->angle = hitAt.angle;
      ContactManifold manifold;
      manifold.normal = best.normal;
      manifold.point1 = manifold.point2 = best.point;
      manifold.depth = 0.0f;
      manifold.pointCount = 1;
      bool stored = true;
      // With probe false, a full contact array makes AddContact resolve the pair at once and
      // return null.
      Contact* contact = AddContact(world, p->slot, hit->slot, manifold, false, &stored);
      if (!stored) allStored = false;
      // Only the single point is solved, once, which changes the bullet's velocity before the rest
      // of the step.
      if (contact) SolveContactPoint(world, p, hit, contact, 0);
      if (hit->type != BODY_DYNAMIC) {
        hit->position = hitTo.position;
        hit->angle = hitTo.angle;
      }
      UpdateBodyBounds(hit, (hit->flags & BODY_BULLET) != 0);

      // t is a fraction of the current sub-sweep, so alpha becomes alpha + (1 - alpha)·t. For
      // example, t 0.4 then 0.5 gives alpha 0.4 then 0.7, and remaining 0.6·dt then 0.3·dt.
      remaining = Max(1.0f - t, 0.0f) * remaining;
      alpha = (1.0f - alpha) * t + alpha;
      impacts++;
      if (remaining <= 1e-8f || impacts >= kMaxImpacts) break;
      start = {p->position, p->angle};
      // The rest of the step starts from the backed-off pose and follows the velocity left by the
      // solve.
      target = {start.position + p->velocity * remaining, start.angle + p->angularVelocity * remaining};
    }
    p->previousPosition = originalPrevious.position;
    p->previousAngle = originalPrevious.angle;
    UpdateBodyBounds(p, true);
  }
  return allStored;
}
