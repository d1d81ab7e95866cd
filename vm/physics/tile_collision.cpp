// Tile-map collision of single bodies and the sampled grid query.
#include "vm/physics/tile_collision.h"

#include <cstring>
#include <initializer_list>

#include "vm/physics/narrow_phase.h"
#include "vm/physics/time_of_impact.h"

namespace {

constexpr float kEpsilon = 0.000001f;
constexpr float kAngleEpsilon = 0.00001f;
// Cell coordinates beyond this bound are rejected before being floored into int32.
constexpr double kLargestCellCoordinate = 2147483008.0;
// One retained contact per direction class: +x, -x, +y and -y.
constexpr int kMaxRetained = 4;

struct Pose {
  Vec2 position;
  float angle;
};

// Interpolates position and angle linearly. At t 0.5 the result is the midpoint of both.
Pose Lerp(Pose a, Pose b, float t) { return {a.position + (b.position - a.position) * t, a.angle + (b.angle - a.angle) * t}; }

enum class Outcome { kOk, kNone, kFailed };

struct Cell {
  // The addressed coordinates can lie outside the map on a wrapping axis, while wrappedX and
  // wrappedY index the stored cells. rect is placed at the addressed position, so a repeated tile
  // sits at its repeat.
  int32_t x, y;  // as addressed
  uint16_t wrappedX, wrappedY;
  uint8_t value;
  bool solid, platform;
  BodyBounds rect;
};

struct CellRange {
  int32_t x0, x1, y0, y1;
};

// One call's state: the body, the map, the budget and the result.
struct TileContext {
  PhysicsBody* body;
  const TileMapView& view;
  const TileCollisionConfig& config;
  TileCollisionResult* result;
  // One lookup budget is shared by every lookup and range check in a single call.
  uint32_t budgetLeft;
};

int32_t WrapIndex(int64_t v, int64_t size) {
  // C++ % keeps the sign of the dividend, so -1 % 10 is -1, which is shifted up to 9.
  int64_t r = v % size;
  return (int32_t)(r < 0 ? r + size : r);
}

// A lookup counts against the budget; kNone for a cell outside a map that does
// not wrap there.
Outcome LookupCell(TileContext& ctx, int32_t x, int32_t y, Cell* cell) {
  // An exhausted budget fails the whole call, not just this cell.
  if (ctx.budgetLeft == 0) {
    ctx.result->status |= TILE_STATUS_BUDGET_EXHAUSTED;
    return Outcome::kFailed;
  }
  ctx.budgetLeft--;
  ctx.result->lookups++;
  const TileMapView& v = ctx.view;
  int32_t wx = x, wy = y;
  if (x < 0 || x >= v.width) {
    if (!(v.wrap & GRID_WRAP_X)) return Outcome::kNone;
    wx = WrapIndex(x, v.width);
  }
  if (y < 0 || y >= v.height) {
    if (!(v.wrap & GRID_WRAP_Y)) return Outcome::kNone;
    wy = WrapIndex(y, v.height);
  }
  uint32_t index = (uint32_t)wy * v.width + (uint32_t)wx;
  // Guards a cell array shorter than width × height.
  if (index >= v.cellCount) return Outcome::kNone;
  cell->x = x;
  cell->y = y;
  cell->wrappedX = (uint16_t)wx;
  cell->wrappedY = (uint16_t)wy;
  cell->value = v.cells[index];
  cell->solid = v.solids.Has(cell->value);
  // A value in both sets counts as solid only.
  cell->platform = !cell->solid && v.platforms.Has(cell->value);
  float left = (float)x * v.tileWidth + v.originX, top = (float)y * v.tileHeight + v.originY;
  cell->rect = {left, top, left + v.tileWidth, top + v.tileHeight};
  return Outcome::kOk;
}

// The cells under some bounds. Fails on bounds that are not finite or too far
// out, and on a range larger than the budget left.
Outcome CoveredCells(TileContext& ctx, const BodyBounds& b, CellRange* range) {
  // The cell range is computed in double. Example: origin 0, tile width 16, minX -8 and maxX 40
  // give cells -1 to 2, which clamp to 0 to 2 on a non-wrapping axis at least 3 wide. A range
  // entirely off a non-wrapping axis returns kNone.
  const TileMapView& v = ctx.view;
  if (!IsFinite(b.minX) || !IsFinite(b.minY) || !IsFinite(b.maxX) || !IsFinite(b.maxY) || b.minX > b.maxX ||
      b.minY > b.maxY) {
    ctx.result->status |= TILE_STATUS_BOUNDS_NOT_FINITE;
    return Outcome::kFailed;
  }
  const double fx0 = ((double)b.minX - v.originX) / v.tileWidth, fx1 = ((double)b.maxX - v.originX) / v.tileWidth;
  const double fy0 = ((double)b.minY - v.originY) / v.tileHeight, fy1 = ((double)b.maxY - v.originY) / v.tileHeight;
  for (double f : {fx0, fx1, fy0, fy1}) {
    if (f > kLargestCellCoordinate || f < -kLargestCellCoordinate) {
      ctx.result->status |= TILE_STATUS_BOUNDS_NOT_FINITE;
      return Outcome::kFailed;
    }
  }
  CellRange r = {(int32_t)std::floor(fx0), (int32_t)std::floor(fx1), (int32_t)std::floor(fy0),
                 (int32_t)std::floor(fy1)};
  if (!(v.wrap & GRID_WRAP_X)) {
    if (r.x1 < 0 || r.x0 >= v.width) return Outcome::kNone;
    r.x0 = r.x0 < 0 ? 0 : r.x0;
    r.x1 = r.x1 >= v.width ? v.width - 1 : r.x1;
  }
  if (!(v.wrap & GRID_WRAP_Y)) {
    if (r.y1 < 0 || r.y0 >= v.height) return Outcome::kNone;
    r.y0 = r.y0 < 0 ? 0 : r.y0;
    r.y1 = r.y1 >= v.height ? v.height - 1 : r.y1;
  }
  // The cell count is computed in 64 bits. A range larger than the remaining budget fails before
  // any lookup, rather than partway through.
  int64_t count = ((int64_t)r.x1 - r.x0 + 1) * ((int64_t)r.y1 - r.y0 + 1);
  if (count > (int64_t)ctx.budgetLeft) {
    ctx.result->status |= TILE_STATUS_BUDGET_EXHAUSTED;
    return Outcome::kFailed;
  }
  *range = r;
  return Outcome::kOk;
}

// The body moved to a pose, for the narrow phase and the sweeps.
PhysicsBody BodyAt(const PhysicsBody& b, Pose pose) {
  PhysicsBody copy = b;
  copy.position = pose.position;
  copy.angle = pose.angle;
  return copy;
}

// The cell becomes a static unrotated box. The cache is primed for angle 0, so the narrow phase
// needs no trig for it.
PhysicsBody BodyFromCell(const BodyBounds& rect) {
  PhysicsBody b;
  std::memset(&b, 0, sizeof b);
  b.type = BODY_STATIC;
  b.shape = SHAPE_RECTANGLE;
  b.flags = BODY_ACTIVE | BODY_COLLIDABLE;
  b.halfWidth = (rect.maxX - rect.minX) * 0.5f;
  b.halfHeight = (rect.maxY - rect.minY) * 0.5f;
  b.radius = std::sqrt(b.halfWidth * b.halfWidth + b.halfHeight * b.halfHeight);
  b.position = b.previousPosition = {(rect.minX + rect.maxX) * 0.5f, (rect.minY + rect.maxY) * 0.5f};
  b.cachedAngle = 0.0f;
  b.cachedCos = 1.0f;
  b.cachedSin = 0.0f;
  return b;
}

void FillCell(TileHit* hit, const Cell& cell, uint8_t kind) {
  hit->cellX = cell.wrappedX;
  hit->cellY = cell.wrappedY;
  hit->addressedX = cell.x;
  hit->addressedY = cell.y;
  hit->value = cell.value;
  hit->kind = kind;
}

void SetImpact(TileHit* hit, const TimeOfImpactResult& r, uint8_t kind, const Cell& cell) {
  std::memset(hit, 0, sizeof *hit);
  // Both normals and all three points carry the sweep's single answer.
  hit->normal = hit->impactNormal = r.normal;
  hit->point1 = hit->point2 = hit->impactPoint = r.point;
  hit->pointCount = 1;
  hit->impactFound = 1;
  hit->timeOfImpact = r.t;
  FillCell(hit, cell, kind);
}

// The shape radius plus the offset length. A circle of this radius around the body's position
// holds the shape at every angle.
float BoundingReach(const PhysicsBody& b) { return b.radius + Length(b.offset); }

// A box that does not rotate against a solid cell.
TimeOfImpactResult SweepBoxCell(const PhysicsBody& body, Pose start, Pose target, const BodyBounds& rect) {
  // A body already overlapping the cell at the start pose hits at t 0, using the manifold's normal
  // and point.
  PhysicsBody cell = BodyFromCell(rect);
  PhysicsBody atStart = BodyAt(body, start);
  ContactManifold m;
  if (CollideShapes(atStart, cell, &m)) return {1, 0.0f, m.normal, m.point1};
  TimeOfImpactResult r = SweepBoxes({&body, start.position, start.angle, target.position, target.angle},
                                    {&cell, cell.position, 0.0f, cell.position, 0.0f});
  if (!r.hit) return r;
  Pose at = Lerp(start, target, r.t);
  float c, s;
  BodyCosSin(body, at.angle, &c, &s);
  // A face landing on a face: the middle of the body's face (a floor is many cells).
  Vec2 centre = BodyCentreAt(body, at.angle, at.position);
  // The contact point is replaced by the box's support point along the normal from its centre at
  // the impact pose.
  r.point = BoxSupport(centre, c, s, body.halfWidth, body.halfHeight, r.normal, centre);
  return r;
}

bool SweepSolidCell(const PhysicsBody& body, Pose start, Pose target, const Cell& cell, TileHit* hit) {
  // Exact methods are used when possible: a circle whose centre does not swing about the position
  // is swept as a circle against the box; a box that does not turn is swept as a box. Anything
  // else sweeps the bounding circle and is marked TILE_APPROXIMATE.
  bool rotates = std::fabs(target.angle - start.angle) > kAngleEpsilon;
  bool hasOffset = LengthSquared(body.offset) > 0.000001f;
  TimeOfImpactResult r;
  uint8_t kind = TILE_SOLID | TILE_SWEPT;
  if (body.shape == SHAPE_CIRCLE && (!rotates || !hasOffset)) {
    r = SweepCircleAabb(cell.rect, body.radius, BodyCentreAt(body, start.angle, start.position),
                        BodyCentreAt(body, target.angle, target.position));
  } else if (body.shape == SHAPE_RECTANGLE && !rotates) {
    r = SweepBoxCell(body, start, target, cell.rect);
  } else {
    r = SweepCircleAabb(cell.rect, BoundingReach(body), start.position, target.position);
    kind |= TILE_APPROXIMATE;
  }
  if (!r.hit) return false;
  SetImpact(hit, r, kind, cell);
  return true;
}

// Returns the largest y the shape reaches at the pose. Platforms compare this against their top
// edge.
float BottomAt(const PhysicsBody& body, Pose pose, Vec2* centre, Vec2* extents) {
  ComputeShapeExtents(body, pose.angle, pose.position, centre, extents);
  return centre->y + extents->y;
}

// A one-way platform blocks only a body coming down onto its top edge.
bool SweepPlatformCell(const PhysicsBody& body, Pose start, Pose target, const Cell& cell, float tolerance,
                       TileHit* hit) {
  float top = cell.rect.minY;
  Vec2 centre, extents;
  float previousBottom = BottomAt(body, start, &centre, &extents);
  // A platform cannot block a body whose bottom starts more than the tolerance below its top.
  if (previousBottom > top + tolerance) return false;  // starts below the top
  bool rotates = std::fabs(target.angle - start.angle) > kAngleEpsilon;
  // A turning body's bottom is not linear in t, so eight samples look for the crossing instead of
  // one.
  int samples = rotates ? 8 : 1;
  float t = -1.0f, previousFraction = 0.0f;
  uint8_t kind = TILE_PLATFORM | TILE_SWEPT;
  for (int i = 1; i <= samples; i++) {
    float fraction = (float)i / (float)samples;
    float bottom = BottomAt(body, Lerp(start, target, fraction), &centre, &extents);
    // A crossing lies in a sample interval when the bottom starts above the top, ends at or past
    // it, and moves downward by more than epsilon. Six halvings narrow it to 1/64 of the interval,
    // and t keeps the side that has reached the top.
    if (top <= bottom && previousBottom <= top + tolerance && bottom - previousBottom > kEpsilon) {
      float lo = previousFraction, hi = fraction;
      for (int k = 0; k < 6; k++) {
        float mid = (lo + hi) * 0.5f;
        if (BottomAt(body, Lerp(start, target, mid), &centre, &extents) >= top) {
          hi = mid;
        } else {
          lo = mid;
        }
      }
      t = hi;
      break;
    }
    previousBottom = bottom;
    previousFraction = fraction;
  }
  // A turning body with no sampled crossing gets a time estimated from its bounding reach.
  // Example: start y 0, target y 10, reach 2 and top 5 give t 0.3. A top beyond the motion's
  // lowest reach is no hit.
  if (t < 0.0f) {
    if (!rotates) return false;
    float reach = BoundingReach(body);
    if (top > Max(start.position.y, target.position.y) + reach) return false;
    float dy = target.position.y - start.position.y;
    t = dy > kEpsilon ? Clamp((top - reach - start.position.y) / dy, 0.0f, 1.0f) : 0.0f;
    kind |= TILE_APPROXIMATE;
  }
  ComputeShapeExtents(body, Lerp(start, target, t).angle, Lerp(start, target, t).position, &centre, &extents);
  // The shape at time t must overlap the cell horizontally, otherwise there is no hit.
  if (!(cell.rect.minX < centre.x + extents.x && cell.rect.maxX > centre.x - extents.x)) return false;
  // The normal is (0, 1). The point sits on the top edge, at the shape's x clamped into the cell.
  TimeOfImpactResult r = {1, t, {0.0f, 1.0f}, {Clamp(centre.x, cell.rect.minX, cell.rect.maxX), top}};
  SetImpact(hit, r, kind, cell);
  return true;
}

// The cell one step against the normal's dominant axis, on the body's side.
Outcome NeighbourIsSolid(TileContext& ctx, const TileHit& hit, bool* solid) {
  // Resolution moves the body by minus the normal, so the normal points into the cell. Stepping
  // against its dominant axis reaches the neighbour on the body's side. Example: normal (1, 0) on
  // cell (5, 3) looks at (4, 3).
  int32_t x = hit.addressedX, y = hit.addressedY;
  if (std::fabs(hit.normal.x) > std::fabs(hit.normal.y)) {
    x -= hit.normal.x < 0.0f ? -1 : 1;
  } else {
    y -= hit.normal.y < 0.0f ? -1 : 1;
  }
  Cell cell;
  Outcome o = LookupCell(ctx, x, y, &cell);
  *solid = o == Outcome::kOk && cell.solid;
  // A neighbour outside a non-wrapping map counts as not solid. Only a budget failure is passed
  // up.
  return o == Outcome::kFailed ? Outcome::kFailed : Outcome::kOk;
}

// Motion projected on the normal; a positive value means moving into the cell.
float AlongNormal(Pose start, Pose target, Vec2 normal) { return Dot(target.position - start.position, normal); }

// The earliest counted impact over the cells the motion covers.
Outcome SweepBodyCells(TileContext& ctx, Pose start, Pose target, TileHit* best) {
  // A non-turning body uses the union of its start and end bounds. A turning body uses a box of
  // its reach around both positions.
  const TileMapView& v = ctx.view;
  const PhysicsBody& body = *ctx.body;
  if (v.solids.IsEmpty() && v.platforms.IsEmpty()) return Outcome::kNone;
  bool rotates = std::fabs(target.angle - start.angle) > kAngleEpsilon;
  BodyBounds swept;
  if (!rotates) {
    swept = BoundsUnion(ComputeBodyBounds(body, start.angle, start.position.x, start.position.y),
                        ComputeBodyBounds(body, target.angle, target.position.x, target.position.y));
  } else {
    float reach = BoundingReach(body);
    swept = {Min(start.position.x, target.position.x) - reach, Min(start.position.y, target.position.y) - reach,
             Max(start.position.x, target.position.x) + reach, Max(start.position.y, target.position.y) + reach};
  }
  CellRange range;
  Outcome o = CoveredCells(ctx, swept, &range);
  if (o != Outcome::kOk) return o;
  bool found = false;
  float bestAlong = 0.0f;
  for (int32_t y = range.y0; y <= range.y1; y++) {
    for (int32_t x = range.x0; x <= range.x1; x++) {
      Cell cell;
      o = LookupCell(ctx, x, y, &cell);
      if (o == Outcome::kFailed) return o;
      if (o == Outcome::kNone || (!cell.solid && !cell.platform)) continue;
      TileHit hit = {};
      bool impact = cell.solid ? SweepSolidCell(body, start, target, cell, &hit)
                               : SweepPlatformCell(body, start, target, cell, ctx.config.platformTolerance, &hit);
      if (!impact) continue;
      float along = AlongNormal(start, target, hit.impactNormal);
      // A solid hit is dropped unless the body moves into its face, with a turning body exempt.
      // Platform hits are always kept.
      if (!(along > kEpsilon || cell.platform || rotates)) continue;
      // A face backed by a solid neighbour is internal. Skipping it keeps a body sliding along a
      // row of solid cells from catching on the seams between them.
      if (cell.solid) {
        bool neighbourSolid;
        if (NeighbourIsSolid(ctx, hit, &neighbourSolid) == Outcome::kFailed) return Outcome::kFailed;
        if (neighbourSolid) continue;
      }
      ctx.result->candidates++;
      if (hit.kind & TILE_APPROXIMATE) ctx.result->status |= TILE_STATUS_APPROXIMATED;
      float t = hit.timeOfImpact, bestT = best->timeOfImpact;
      // The earliest hit wins. A tie within epsilon goes to the hit the motion runs more directly
      // into.
      if (!found || t < bestT - kEpsilon || (std::fabs(t - bestT) <= kEpsilon && along > bestAlong)) {
        *best = hit;
        bestAlong = along;
        found = true;
      }
    }
  }
  return found ? Outcome::kOk : Outcome::kNone;
}

// A two-point manifold acts at its midpoint.
Vec2 HitPoint(const TileHit& hit) { return hit.pointCount > 1 ? (hit.point1 + hit.point2) * 0.5f : hit.point1; }

// vn > 0 means the contact point approaches the cell. Restitution applies only at or above the
// speed threshold and is the mean of the body's and the map's. Example: inverse mass 1, no
// rotation, vn 4 and e 0.5 give lambda 6, leaving -2 along n. Friction is then a tangent impulse
// clamped to the mean friction times lambda.
void ApplyTileImpulse(PhysicsBody* b, const TileMapView& view, float speedThreshold, Vec2 n, Vec2 p) {
  if (b->type != BODY_DYNAMIC || !(b->inverseMass > 0.0f)) return;
  Vec2 r = p - b->position;
  float vn = Dot(n, b->velocity + CrossScalar(b->angularVelocity, r));
  if (vn <= 0.0f) return;  // moving away
  float rn = Cross(r, n);
  float k = b->inverseMass + b->inverseInertia * rn * rn;
  if (k <= 0.000001f) return;
  float e = 0.0f;
  if (vn >= speedThreshold) {
    float own = IsFinite(b->restitution) ? Clamp(b->restitution, 0.0f, 1.0f) : 0.0f;
    float map = IsFinite(view.elasticity) ? Clamp(view.elasticity, 0.0f, 1.0f) : 0.0f;
    e = (own + map) / 2.0f;
  }
  float lambda = (1.0f + e) * vn / k;
  b->velocity = b->velocity - n * (lambda * b->inverseMass);
  b->angularVelocity -= rn * lambda * b->inverseInertia;
  Vec2 t = {-n.y, n.x};
  float rt = Cross(r, t);
  float kt = b->inverseMass + b->inverseInertia * rt * rt;
  if (kt <= 0.000001f) return;
  float vt = Dot(t, b->velocity + CrossScalar(b->angularVelocity, r));
  float limit = (b->friction + view.friction) / 2.0f * lambda;
  float jt = Clamp(vt / kt, -limit, limit);
  b->velocity = b->velocity - t * (jt * b->inverseMass);
  b->angularVelocity -= rt * jt * b->inverseInertia;
}

void GroundTest(TileContext& ctx, Vec2 n, Vec2 p) {
  PhysicsBody* b = ctx.body;
  Vec2 r = p - b->position;
  float vn = Dot(n, b->velocity + CrossScalar(b->angularVelocity, r));
  // A normal with y > 0.5 is a surface below the body. Grounding is also refused when the contact
  // separates faster than the speed threshold.
  if (n.y > 0.5f && vn >= -ctx.config.speedThreshold) b->flags |= BODY_ON_GROUND;
}

// Rejects non-finite state, a negative or NaN inverse mass or inertia, a type beyond kinematic,
// and a shape with no positive extent.
bool BodyIsUsable(const PhysicsBody& b) {
  const float values[] = {b.position.x, b.position.y, b.velocity.x, b.velocity.y, b.angle, b.angularVelocity,
                          b.offset.x,   b.offset.y,   b.friction,   b.restitution};
  for (float v : values) {
    if (!IsFinite(v)) return false;
  }
  if (!(b.inverseMass >= 0.0f) || !(b.inverseInertia >= 0.0f) || b.type > BODY_KINEMATIC) return false;
  if (b.shape == SHAPE_RECTANGLE) return b.halfWidth > 0.0f && b.halfHeight > 0.0f;
  return b.shape == SHAPE_CIRCLE && b.radius > 0.0f;
}

bool ViewIsUsable(const TileMapView& v) {
  // The cell array must cover every cell of width × height, and every size and origin must be
  // usable.
  return v.cells && v.cellCount > 0 && v.width > 0 && v.height > 0 && v.tileWidth > 0 && v.tileHeight > 0 &&
         IsFinite(v.originX) && IsFinite(v.originY) && v.cellCount >= (uint32_t)v.width * v.height;
}

// Up to one contact per direction, the deepest.
struct RetainedContacts {
  TileHit hits[kMaxRetained];
  bool used[kMaxRetained];
};

int DirectionClass(Vec2 n) {
  // Classes 0 and 1 are +x and -x; 2 and 3 are +y and -y. Equal components go to y.
  if (std::fabs(n.x) > std::fabs(n.y)) return n.x > 0.0f ? 0 : 1;
  return n.y > 0.0f ? 2 : 3;
}

void KeepDeepestPerDirection(TileContext& ctx, RetainedContacts* kept, const TileHit& hit) {
  int c = DirectionClass(hit.normal);
  if (kept->used[c]) {
    // Every contact that falls into an occupied class counts as merged, even one that loses to the
    // kept contact.
    ctx.result->merged++;
    ctx.result->status |= TILE_STATUS_MERGED;
    if (hit.depth <= kept->hits[c].depth) return;
  }
  kept->hits[c] = hit;
  kept->used[c] = true;
}

// An unrotated box on an internal edge: the contact along the other axis.
bool AlternateAxisContact(const PhysicsBody& body, const Cell& cell, const TileHit& hit, TileHit* out) {
  // Used when the face hit is internal: the same cell is tried across the other axis. Example with
  // a horizontal normal: box bottom 10.2 and top -5.8 against a cell spanning 10 to 26 give down
  // 0.2 and up 31.8. The contact lands on the cell's top with normal (0, 1) and depth 0.2,
  // spanning the horizontal overlap. Both overlaps must be positive.
  Vec2 centre = body.position + body.offset;
  float left = centre.x - body.halfWidth, right = centre.x + body.halfWidth;
  float top = centre.y - body.halfHeight, bottom = centre.y + body.halfHeight;
  *out = hit;
  if (std::fabs(hit.normal.x) > std::fabs(hit.normal.y)) {
    float down = bottom - cell.rect.minY, up = cell.rect.maxY - top;
    if (!(down > kEpsilon && up > kEpsilon)) return false;
    bool ontoTop = down <= up;
    float y = ontoTop ? cell.rect.minY : cell.rect.maxY;
    float x0 = Max(left, cell.rect.minX), x1 = Min(right, cell.rect.maxX);
    out->normal = {0.0f, ontoTop ? 1.0f : -1.0f};
    out->depth = Min(down, up);
    out->point1 = {x0, y};
    out->point2 = {x1, y};
    out->pointCount = x1 - x0 > kEpsilon ? 2 : 1;
  } else {
    float rightward = right - cell.rect.minX, leftward = cell.rect.maxX - left;
    if (!(rightward > kEpsilon && leftward > kEpsilon)) return false;
    bool ontoLeft = rightward <= leftward;
    float x = ontoLeft ? cell.rect.minX : cell.rect.maxX;
    float y0 = Max(top, cell.rect.minY), y1 = Min(bottom, cell.rect.maxY);
    out->normal = {ontoLeft ? 1.0f : -1.0f, 0.0f};
    out->depth = Min(rightward, leftward);
    out->point1 = {x, y0};
    out->point2 = {x, y1};
    out->pointCount = y1 - y0 > kEpsilon ? 2 : 1;
  }
  if (out->pointCount == 1) out->point2 = out->point1;
  return true;
}

// Contacts with the cells the body overlaps now; at most one per direction.
Outcome FindCellOverlaps(TileContext& ctx, RetainedContacts* kept) {
  // Solid cells are tested with the narrow phase at the current pose. A platform counts only when
  // the body's bottom crossed its top between the previous and current pose.
  const TileMapView& v = ctx.view;
  PhysicsBody& body = *ctx.body;
  if (v.solids.IsEmpty() && v.platforms.IsEmpty()) return Outcome::kNone;
  CellRange range;
  Outcome o = CoveredCells(ctx, ComputeBodyBounds(body, body.angle, body.position.x, body.position.y), &range);
  if (o != Outcome::kOk) return o;
  bool unrotatedBox = body.shape == SHAPE_RECTANGLE && std::fabs(body.angle) <= kAngleEpsilon;
  bool haveFallback = false;
  TileHit fallback;
  float tolerance = ctx.config.platformTolerance;
  for (int32_t y = range.y0; y <= range.y1; y++) {
    for (int32_t x = range.x0; x <= range.x1; x++) {
      Cell cell;
      o = LookupCell(ctx, x, y, &cell);
      if (o == Outcome::kFailed) return o;
      if (o == Outcome::kNone) continue;
      TileHit hit;
      std::memset(&hit, 0, sizeof hit);
      hit.timeOfImpact = 1.0f;
      if (cell.solid) {
        ContactManifold m;
        PhysicsBody block = BodyFromCell(cell.rect);
        // A negative or NaN depth is skipped.
        if (!CollideShapes(body, block, &m) || !(m.depth >= 0.0f)) continue;
        hit.normal = m.normal;
        hit.point1 = m.point1;
        hit.point2 = m.point2;
        hit.pointCount = m.pointCount;
        hit.depth = m.depth;
        FillCell(&hit, cell, TILE_SOLID);
      } else if (cell.platform) {
        Vec2 c0, e0, c1, e1;
        float b0 = BottomAt(body, {body.previousPosition, body.previousAngle}, &c0, &e0);
        float b1 = BottomAt(body, {body.position, body.angle}, &c1, &e1);
        float top = cell.rect.minY;
        if (!(b0 <= top + tolerance && b1 >= top && b1 - b0 > kEpsilon)) continue;
        if (!(cell.rect.minX < c1.x + e1.x && cell.rect.maxX > c1.x - e1.x)) continue;
        hit.normal = {0.0f, 1.0f};
        hit.depth = Max(b1 - top, 0.0f);
        hit.point1 = hit.point2 = {Clamp(c1.x, cell.rect.minX, cell.rect.maxX), top};
        hit.pointCount = 1;
        FillCell(&hit, cell, TILE_PLATFORM);
      } else {
        continue;
      }
      ctx.result->candidates++;
      bool internal = false;
      if (cell.solid && NeighbourIsSolid(ctx, hit, &internal) == Outcome::kFailed) return Outcome::kFailed;
      // A face with no solid neighbour is kept directly. An internal face tries the alternate axis
      // first, which is only meaningful for an unrotated box.
      if (!internal) {
        KeepDeepestPerDirection(ctx, kept, hit);
        continue;
      }
      TileHit alternate;
      if (unrotatedBox && AlternateAxisContact(body, cell, hit, &alternate)) {
        bool alternateInternal;
        if (NeighbourIsSolid(ctx, alternate, &alternateInternal) == Outcome::kFailed) return Outcome::kFailed;
        if (!alternateInternal) {
          KeepDeepestPerDirection(ctx, kept, alternate);
          continue;
        }
      }
      // The shallowest fully internal contact is kept as a fallback.
      if (!haveFallback || hit.depth < fallback.depth) {
        fallback = hit;
        haveFallback = true;
      }
    }
  }
  bool any = false;
  for (bool used : kept->used) any = any || used;
  // When every face touched was internal, as for a body buried in solid cells, the fallback is
  // still used so the body is pushed out.
  if (!any && haveFallback) {
    kept->hits[DirectionClass(fallback.normal)] = fallback;
    kept->used[DirectionClass(fallback.normal)] = true;
  }
  return Outcome::kOk;
}

void ResolveTileContact(TileContext& ctx, const TileHit& hit) {
  PhysicsBody* b = ctx.body;
  if (b->type != BODY_DYNAMIC || !(b->inverseMass > 0.0f)) return;
  // A platform contact pushes out its full depth. A solid contact pushes depth minus slop, times
  // the factor, capped at maxCorrection. With the defaults that is the full depth up to one tile's
  // larger side.
  float c = (hit.kind & TILE_PLATFORM)
                ? Max(hit.depth, 0.0f)
                : Min(Max(hit.depth - ctx.config.slop, 0.0f) * ctx.config.correctionFactor, ctx.config.maxCorrection);
  b->position = b->position - hit.normal * c;
  Vec2 p = HitPoint(hit);
  ApplyTileImpulse(b, ctx.view, ctx.config.speedThreshold, hit.normal, p);
  GroundTest(ctx, hit.normal, p);
}

void Append(const CellValueSink& sink, uint8_t value) {
  // A sink with no append function simply collects nothing.
  if (sink.append) sink.append(sink.context, value);
}

// Why a call cannot collide at all; 0 when it can.
uint16_t InputStatus(const PhysicsBody& body, float dt, const TileMapView& view) {
  // Checked in the order map, body, dt; only the first failure is reported.
  if (!ViewIsUsable(view)) return TILE_STATUS_UNUSABLE_MAP;
  if (!BodyIsUsable(body)) return TILE_STATUS_UNUSABLE_BODY;
  if (!IsFinite(dt) || dt < 0.0f) return TILE_STATUS_UNUSABLE_DT;
  return 0;
}

// Moves the body from `before` towards its pose, stopping just short of each
// impact, bouncing or sliding on, for at most config.sweepIterations impacts.
// False when a cell lookup failed (budget or bounds).
bool SweepMotion(TileContext& ctx, Pose before, float dt, const CellValueSink& sink) {
  // The target is the body's current, already integrated pose, swept from `before`. After each hit
  // the body stops a skin distance early. Example: path length 10, skin 0.0005 and t 0.4 give
  // 0.39995. The new target follows the velocity left after the impulse, so the body bounces or
  // slides on.
  PhysicsBody* body = ctx.body;
  const TileCollisionConfig& config = ctx.config;
  Pose start = before;
  Pose target = {body->position, body->angle};
  float remaining = dt;
  int impacts = 0;
  for (;;) {
    // A body that has not moved or turned has nothing to sweep.
    if (LengthSquared(target.position - start.position) <= 1e-12f &&
        std::fabs(target.angle - start.angle) <= kAngleEpsilon) {
      return true;
    }
    TileHit hit = {};
    Outcome o = SweepBodyCells(ctx, start, target, &hit);
    if (o == Outcome::kFailed) return false;
    if (o == Outcome::kNone) {
      body->position = target.position;
      body->angle = target.angle;
      return true;
    }
    float t = hit.timeOfImpact;
    float d = Length(target.position - start.position);
    float backed = d > kEpsilon ? t - Min(config.skin / d, t) : t;
    Pose at = Lerp(start, target, backed);
    body->position = at.position;
    body->angle = at.angle;
    if (body->type == BODY_DYNAMIC && body->inverseMass > 0.0f) {
      ApplyTileImpulse(body, ctx.view, config.speedThreshold, hit.impactNormal, hit.impactPoint);
      GroundTest(ctx, hit.impactNormal, hit.impactPoint);
    }
    // An approximate hit gives no reliable torque, so spin is stopped.
    if (hit.kind & TILE_APPROXIMATE) body->angularVelocity = 0.0f;
    impacts++;
    ctx.result->sweepImpacts++;
    Append(sink, hit.value);
    // The time left shrinks by the fraction already used: dt 0.016 and t 0.25 leave 0.012.
    remaining = Max(1.0f - t, 0.0f) * remaining;
    if (remaining <= 0.000001f) return true;
    // Hitting the impact cap is reported through status but is not a failure, so overlap
    // resolution still runs.
    if (impacts >= config.sweepIterations) {
      ctx.result->status |= TILE_STATUS_MOTION_LEFT;
      return true;
    }
    start = {body->position, body->angle};
    target = {start.position + body->velocity * remaining, start.angle + body->angularVelocity * remaining};
  }
}

// Pushes the body out of the cells it still overlaps, deepest contact first
// (equal depths keep their direction order). False when a lookup failed.
bool ResolveOverlaps(TileContext& ctx, const CellValueSink& sink) {
  // An insertion sort orders the retained contacts by descending depth. The strict < keeps the
  // direction order for equal depths.
  RetainedContacts kept;
  std::memset(&kept, 0, sizeof kept);
  if (FindCellOverlaps(ctx, &kept) == Outcome::kFailed) return false;
  int order[kMaxRetained], count = 0;
  for (int i = 0; i < kMaxRetained; i++) {
    if (!kept.used[i]) continue;
    int j = count++;
    while (j > 0 && kept.hits[order[j - 1]].depth < kept.hits[i].depth) {
      order[j] = order[j - 1];
      j--;
    }
    order[j] = i;
  }
  for (int i = 0; i < count; i++) {
    ResolveTileContact(ctx, kept.hits[order[i]]);
    ctx.result->resolved++;
    Append(sink, kept.hits[order[i]].value);
  }
  return true;
}

}  // namespace

// Gives the axis-aligned half extents of a possibly rotated shape around its centre. A box uses
// |c|·w + |s|·h per axis: a 1 × 1 half-extent box at 45° gives about 1.414 on each axis.
void ComputeShapeExtents(const PhysicsBody& body, float angle, Vec2 origin, Vec2* centre, Vec2* halfExtents) {
  float c, s;
  BodyCosSin(body, angle, &c, &s);
  *centre = origin;
  if (body.offset.x != 0.0f || body.offset.y != 0.0f) *centre = origin + Rotate(c, s, body.offset);
  if (body.shape == SHAPE_CIRCLE) {
    *halfExtents = {body.radius, body.radius};
  } else {
    float ac = std::fabs(c), as = std::fabs(s);
    *halfExtents = {body.halfWidth * ac + body.halfHeight * as, body.halfWidth * as + body.halfHeight * ac};
  }
}

TileCollisionConfig DefaultTileConfig(const TileMapView& view) {
  TileCollisionConfig c;
  c.lookupBudget = 256;
  c.sweepIterations = 2;
  c.sweepsEnabled = 1;
  c.restoreOnFailure = 1;
  c.slop = 0.0f;
  c.correctionFactor = 1.0f;
  // A correction can push a body out by at most one tile's larger side.
  c.maxCorrection = (float)(view.tileWidth > view.tileHeight ? view.tileWidth : view.tileHeight);
  c.speedThreshold = 0.1f;
  c.skin = 0.0005f;
  c.platformTolerance = 1.0f;
  return c;
}

TileCollisionResult CollideBodyWithGrid(PhysicsBody* body, float dt, const TileMapView& view,
                                        const TileCollisionConfig& config, const CellValueSink& sink) {
  TileCollisionResult result;
  std::memset(&result, 0, sizeof result);
  result.status = InputStatus(*body, dt, view);
  if (result.status != 0) return result;
  if (!HasFlags(*body, BODY_ACTIVE | BODY_COLLIDABLE) || body->type == BODY_VISUAL) return result;

  TileContext ctx = {body, view, config, &result, config.lookupBudget};
  const Pose before = {body->previousPosition, body->previousAngle};
  bool failed = false;
  if (config.sweepsEnabled && dt > 0.0f && body->type == BODY_DYNAMIC) failed = !SweepMotion(ctx, before, dt, sink);
  if (!failed) failed = !ResolveOverlaps(ctx, sink);

  if (failed) {
    // On a failure the body returns to its previous pose and stops, but only when restoreOnFailure
    // is set and status carries one of these bits.
    if (config.restoreOnFailure &&
        (result.status & (TILE_STATUS_BUDGET_EXHAUSTED | TILE_STATUS_BOUNDS_NOT_FINITE | TILE_STATUS_MOTION_LEFT))) {
      body->position = before.position;
      body->angle = before.angle;
      body->velocity = {0.0f, 0.0f};
      body->angularVelocity = 0.0f;
    }
  } else {
    // Only a successful pass clears the trig cache and recomputes the bounds.
    ClearTrigCache(body);
    UpdateBodyBounds(body, false);
  }
  // grounded is reported even when the call failed.
  result.grounded = (body->flags & BODY_ON_GROUND) ? 1 : 0;
  return result;
}

TileCollisionResult CollideSpriteWithGrid(SceneSprite* s, TileMapView view, bool bouncy, float mapElasticity, float dt,
                                          const CellValueSink& sink) {
  TileCollisionResult none;
  std::memset(&none, 0, sizeof none);
  SpriteBody* sb = s->body;
  if (!sb || s->bodyType != BODY_DYNAMIC || s->collider.shape == SHAPE_NONE) return none;
  const ColliderShape& collider = s->collider;
  float a = s->angle * kDegreesToRadians;
  float c, si;
  CosSin(a, &c, &si);
  Vec2 o = Rotate(c, si, collider.centre);

  PhysicsBody b;
  std::memset(&b, 0, sizeof b);
  b.type = BODY_DYNAMIC;
  b.shape = collider.shape;
  b.flags = BODY_ACTIVE | BODY_COLLIDABLE;
  b.position = Vec2{s->x, s->y} + o;
  b.previousPosition = Vec2{s->prevX, s->prevY} + o;
  b.angle = b.previousAngle = a;
  b.cachedAngle = a;
  b.cachedCos = c;
  b.cachedSin = si;
  b.velocity = {sb->vx, sb->vy};
  b.halfWidth = collider.halfWidth;
  b.halfHeight = collider.halfHeight;
  b.radius = collider.radius;
  b.inverseMass = sb->invMass > 0.0f ? sb->invMass : 1.0f;
  if (!sb->fixedRotation) {
    float m = sb->mass > 0.0f ? sb->mass : 1.0f;
    // Inertia is m·r²/2 for a circle and m·(w² + h²)/3 from half extents for a box. Example: half
    // extents 1 and 1 with mass 1 give 2/3, so inverse inertia 1.5. Fixed rotation leaves inverse
    // inertia at zero, which stops all turning.
    float inertia = collider.shape == SHAPE_CIRCLE
                        ? m * collider.radius * collider.radius / 2.0f
                        : m * (collider.halfWidth * collider.halfWidth + collider.halfHeight * collider.halfHeight) *
                              0.33333334f;
    b.inverseInertia = inertia > 1e-9f ? 1.0f / inertia : 0.0f;
    b.angularVelocity = sb->angularVel;
  }
  b.friction = Clamp(sb->friction, 0.0f, 1.0f);
  b.restitution = bouncy ? Clamp(sb->elasticity, 0.0f, 1.0f) : 0.0f;
  // The map's friction is set to the body's own, so the averaged friction equals the body's. A
  // non-bouncy call makes both restitutions 0.
  view.friction = b.friction;
  view.elasticity = bouncy ? Clamp(mapElasticity, 0.0f, 1.0f) : 0.0f;

  const Vec2 placed = b.position;
  TileCollisionResult result = CollideBodyWithGrid(&b, dt, view, DefaultTileConfig(view), sink);
  // Unusable inputs leave the sprite and its record untouched.
  if (result.status & (TILE_STATUS_UNUSABLE_MAP | TILE_STATUS_UNUSABLE_BODY | TILE_STATUS_UNUSABLE_DT)) return result;

  // The sprite is moved only when the body moved or turned. A sprite that met nothing keeps its
  // exact coordinates instead of a round trip through the rotated centre.
  if (b.position.x != placed.x || b.position.y != placed.y || b.angle != a) {
    float bc, bs;
    CosSin(b.angle, &bc, &bs);
    Vec2 origin = b.position - Rotate(bc, bs, collider.centre);
    s->x = origin.x;
    s->y = origin.y;
  }
  sb->vx = b.velocity.x;
  sb->vy = b.velocity.y;
  if (!sb->fixedRotation) {
    sb->angularVel = Clamp(b.angularVelocity, -kMaxAngularSpeed, kMaxAngularSpeed);
    float degrees = b.angle * kRadiansToDegrees;
    if (degrees != s->angle) {
      s->angle = degrees;
      s->angleChanged = 1;
    }
  }
  // onGround is only ever set here, never cleared.
  if (result.grounded || (b.flags & BODY_ON_GROUND)) sb->onGround = 1;
  return result;
}

namespace {

int32_t FloorToCell(double v) { return SaturateToInt32(std::floor(v)); }

// A range of addressed cells along one axis: clamped to the map when it does
// not wrap; on a wrapping axis at most one map's worth (cells repeat).
bool AxisRange(int32_t lo, int32_t hi, uint16_t size, bool wraps, int32_t* from, int32_t* to) {
  // On a wrapping axis the range is cut to one map width. Example: lo -3, hi 20 and size 10 give
  // -3 to 6. Returns false when nothing remains.
  if (!wraps) {
    if (hi < 0 || lo >= size) return false;
    *from = lo < 0 ? 0 : lo;
    *to = hi >= size ? size - 1 : hi;
  } else {
    *from = lo;
    *to = (int64_t)hi - lo >= size ? (int32_t)((int64_t)lo + size - 1) : hi;
  }
  return *from <= *to;
}

}  // namespace

uint32_t SweepSpriteAgainstGrid(const GridProbe& probe, const TileMapView& view, const CellValueSet& set,
                                GridSweepHit hits[kMaxGridSweepHits]) {
  // Returns 0 for a map with no cells or a zero size.
  if (!view.cells || view.width == 0 || view.height == 0 || view.tileWidth == 0 || view.tileHeight == 0) return 0;
  const bool circle = probe.shape == SHAPE_CIRCLE;
  const float tw = view.tileWidth, th = view.tileHeight;
  float size = circle ? 2.0f * probe.width : Min(probe.width, probe.height);
  // The sampling step is 40% of the smaller of the tile side and the probe size, and never below
  // 1. Example: 16-pixel tiles, a 10 × 20 box and an 18-pixel move give step 4 and 5 samples. The
  // sample count is capped at kMaxGridSweepSamples.
  float step = Max(0.4f * Min(Min(tw, th), size), 1.0f);
  Vec2 motion = probe.current - probe.previous;
  float distance = Length(motion);
  uint32_t samples = 1;
  if (distance > step) {
    double n = std::ceil((double)distance / step);
    samples = n > kMaxGridSweepSamples ? kMaxGridSweepSamples : (uint32_t)n;
  }
  // A non-finite motion length is tested with a single sample.
  if (!IsFinite(distance)) samples = 1;
  uint32_t count = 0;
  for (uint32_t k = 1; k <= samples && count < kMaxGridSweepHits; k++) {
    // Samples run at k/samples for k from 1, so the previous position itself is never tested.
    Vec2 at = probe.previous + motion * ((float)k / (float)samples);
    float px = at.x - view.originX, py = at.y - view.originY;  // relative to the map
    double left, right, top, bottom;
    // A circle probe is its centre with width as the radius. A box probe's point is its top-left
    // corner.
    if (circle) {
      left = (double)px - probe.width;
      right = (double)px + probe.width;
      top = (double)py - probe.width;
      bottom = (double)py + probe.width;
    } else {
      left = px;
      right = (double)px + probe.width;
      top = py;
      bottom = (double)py + probe.height;
    }
    int32_t x0, x1, y0, y1;
    // A box's far edges are pulled in by 0.001, so an edge lying exactly on a cell line does not
    // include the next cell. Example: px 0, width 16 and tw 16 cover cell 0 only.
    int32_t c0 = FloorToCell(left / tw), c1 = FloorToCell((circle ? right : right - 0.001) / tw);
    int32_t r0 = FloorToCell(top / th), r1 = FloorToCell((circle ? bottom : bottom - 0.001) / th);
    if (!AxisRange(c0, c1, view.width, view.wrap & GRID_WRAP_X, &x0, &x1)) continue;
    if (!AxisRange(r0, r1, view.height, view.wrap & GRID_WRAP_Y, &y0, &y1)) continue;
    // 64-bit counters: a range may end at the largest integer.
    for (int64_t y = y0; y <= y1 && count < kMaxGridSweepHits; y++) {
      for (int64_t x = x0; x <= x1 && count < kMaxGridSweepHits; x++) {
        int32_t wx = WrapIndex(x, view.width), wy = WrapIndex(y, view.height);
        uint32_t index = (uint32_t)wy * view.width + (uint32_t)wx;
        if (index >= view.cellCount || !set.Has(view.cells[index])) continue;
        bool reported = false;
        // A cell already reported at the same addressed coordinates by an earlier sample is not
        // reported again.
        for (uint32_t i = 0; i < count; i++) reported = reported || (hits[i].addressedX == x && hits[i].addressedY == y);
        if (reported) continue;
        double cl = (double)x * tw, cr = cl + tw, ct = (double)y * th, cb = ct + th;
        float dx, dy;
        if (!circle) {
          if (!(left < cr && right > cl && top < cb && bottom > ct)) continue;
          // The direction pushes the box out across the axis of smaller overlap. An equal overlap
          // goes vertical, and dy -1 means the box sits above the cell's top.
          double ox = left < cl ? right - cl : cr - left;
          double oy = top < ct ? bottom - ct : cb - top;
          if (ox >= oy) {
            dx = 0.0f;
            dy = top < ct ? -1.0f : 1.0f;
          } else {
            dx = left < cl ? -1.0f : 1.0f;
            dy = 0.0f;
          }
        } else {
          // Finds the point of the cell nearest the circle's centre. A centre within 0.01 of it is
          // inside and leaves through the nearest side, with ties going to top, bottom, left, then
          // right. A distance of at least the radius is no contact.
          double nx = std::fmin(std::fmax((double)px, cl), cr), ny = std::fmin(std::fmax((double)py, ct), cb);
          double ddx = px - nx, ddy = py - ny;
          double d2 = ddx * ddx + ddy * ddy;
          if (d2 < 0.0001) {
            // Inside: out through the nearest side.
            double toLeft = px - cl, toRight = cr - px, toTop = py - ct, toBottom = cb - py;
            double nearest = std::fmin(std::fmin(toLeft, toRight), std::fmin(toTop, toBottom));
            dx = dy = 0.0f;
            if (nearest == toTop) {
              dy = -1.0f;
            } else if (nearest == toBottom) {
              dy = 1.0f;
            } else if (nearest == toLeft) {
              dx = -1.0f;
            } else {
              dx = 1.0f;
            }
          } else if (d2 >= (double)probe.width * probe.width) {
            continue;
          } else if (std::fabs(ddx) > std::fabs(ddy)) {
            dx = ddx < 0 ? -1.0f : 1.0f;
            dy = 0.0f;
          } else {
            dx = 0.0f;
            dy = ddy < 0 ? -1.0f : 1.0f;
          }
        }
        // A hit records the wrapped cell, its value, the unit push direction and the addressed
        // coordinates.
        hits[count++] = {(uint16_t)wx, (uint16_t)wy, view.cells[index], dx, dy, (int32_t)x, (int32_t)y};
      }
    }
  }
  return count;
}
