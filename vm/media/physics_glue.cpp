// Overlap tests of sprites against sprites and grid maps, and the tile-map
// collision behind GridMap.hits.
#include "vm/media/physics_glue.h"

#include "vm/media/engine/display.h"
#include "vm/media/media_support.h"
#include "vm/media/scene_physics.h"
#include "vm/native_args.h"
#include "vm/physics/narrow_phase.h"
#include "vm/physics/tile_collision.h"
#include "vm/vm.h"

namespace {

// Keeps a list made by a native reachable while it grows.
struct HeldList {
  ObjList* list = nullptr;
  // The list is made on first use and pushed, so a collection during later appends cannot free it.
  ObjList* Get() {
    if (list == nullptr) {
      list = NewList();
      Push(ObjValue(list));
    }
    return list;
  }
  // Nil when Get was never called. Otherwise pops the list pushed by Get, which must still be on
  // top of the stack.
  Value Release() {
    if (list == nullptr) return NIL_VAL;
    return Pop();
  }
};

// Collider test of two sprites: bounding circles first, then the shapes.
bool SpritesOverlap(SpriteData* a, SpriteData* b) {
  // The broad phase compares squared centre distance with the summed bounding radii. Centres 3 and
  // 4 apart (distance 5) with radii 2 and 2 (reach 4) give 25 > 16, so there is no overlap and no
  // shapes are built.
  float ax, ay, bx, by;
  ColliderCentre(a, &ax, &ay);
  ColliderCentre(b, &bx, &by);
  float reach = a->boundingRadius + b->boundingRadius;
  float dx = bx - ax, dy = by - ay;
  if (dx * dx + dy * dy > reach * reach) return false;
  ColliderShape shapeA = ColliderGeometry(a->colliderType, a->colliderX, a->colliderY, a->colliderW, a->colliderH,
                                          a->pivotX, a->pivotY);
  ColliderShape shapeB = ColliderGeometry(b->colliderType, b->colliderX, b->colliderY, b->colliderW, b->colliderH,
                                          b->pivotX, b->pivotY);
  // A sprite without a collider shape never overlaps anything.
  if (shapeA.shape == SHAPE_NONE || shapeB.shape == SHAPE_NONE) return false;
  // Sprite angles are in degrees; the bodies take radians.
  PhysicsBody bodyA = MakeColliderBody(shapeA, {ax, ay}, a->angle * kDegreesToRadians);
  PhysicsBody bodyB = MakeColliderBody(shapeB, {bx, by}, b->angle * kDegreesToRadians);
  return CollideShapes(bodyA, bodyB, nullptr);
}

}  // namespace

// args[0] is the receiver and is read with SpriteOf with no type check; args[1] is the single
// argument.
Value SpriteHits(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("collidesWith expects 1 argument (sprite or list).");
  SpriteData* self = SpriteOf(args[0]);
  if (IsSprite(args[1])) {
    SpriteData* other = SpriteOf(args[1]);
    // An inactive or non-overlapping sprite gives nil. A hit gives a one-element list, the same
    // shape a list argument returns.
    if (!other->active || !SpritesOverlap(self, other)) return NIL_VAL;
    HeldList hits;
    ListAppend(hits.Get(), args[1]);
    return hits.Release();
  }
  if (!IsList(args[1]) && !IsObjKind(OBJ_ARRAY, args[1])) {
    return ArgTypeError("collidesWith argument must be a sprite, list, or array.");
  }
  // Lists and arrays go through the same index loop, with the count read once before the loop.
  bool list = IsList(args[1]);
  int32_t count = list ? AsList(args[1])->count : AsArray(args[1])->count;
  HeldList hits;
  for (int32_t i = 0; i < count; i++) {
    Value item = list ? AsList(args[1])->items[i] : AsArray(args[1])->items[i];
    // Non-sprite items are skipped, and so is the receiver itself, so a sprite never hits itself
    // when its own list is passed.
    if (!IsSprite(item) || AsAbstract(item) == AsAbstract(args[0])) continue;
    SpriteData* other = SpriteOf(item);
    if (other->active && SpritesOverlap(self, other)) ListAppend(hits.Get(), item);
  }
  // Nil when nothing hit, because the list is only made on the first hit.
  return hits.Release();
}

namespace {

// Copies the grid's cells, origin, size and tile size into the collision view; the wrap flags
// become a bit mask, so wrapX alone gives GRID_WRAP_X.
TileMapView ViewOf(const GridMapData* grid) {
  TileMapView view = {};
  view.cells = grid->cells;
  view.cellCount = grid->cellCount;
  view.originX = grid->x;
  view.originY = grid->y;
  view.width = grid->width;
  view.height = grid->height;
  view.tileWidth = grid->tileWidth;
  view.tileHeight = grid->tileHeight;
  view.wrap = (grid->wrapX ? GRID_WRAP_X : 0) | (grid->wrapY ? GRID_WRAP_Y : 0);
  return view;
}

// The sprite's collider along its last motion, for the sampled grid query.
GridProbe ProbeOf(SpriteData* sprite) {
  // The probe runs from the collider's position at prevX/prevY to its position at x/y, so the
  // sweep covers the motion since previous positions were last copied.
  GridProbe probe = {};
  if (sprite->colliderType == COLLIDER_CIRCLE) {
    float cx, cy;
    ColliderCentre(sprite, &cx, &cy);
    probe.shape = SHAPE_CIRCLE;
    probe.current = {cx, cy};
    // Moves the centre back by the sprite's own motion: a centre at 110 with x 100 and prevX 90
    // gives a previous centre of 100.
    probe.previous = {cx - sprite->x + sprite->prevX, cy - sprite->y + sprite->prevY};
    // For a circle, only colliderW is passed, as the probe's width; height stays 0.
    probe.width = (float)sprite->colliderW;
  } else {
    float dx = ColliderOffset(sprite->colliderX, sprite->pivotX);
    float dy = ColliderOffset(sprite->colliderY, sprite->pivotY);
    probe.shape = SHAPE_RECTANGLE;
    probe.current = {sprite->x + dx, sprite->y + dy};
    probe.previous = {sprite->prevX + dx, sprite->prevY + dy};
    probe.width = (float)sprite->colliderW;
    probe.height = (float)sprite->colliderH;
  }
  return probe;
}

// The collider's bottom at its previous position (a platform hit counts only
// for a tile top at or below it).
float PreviousBottom(SpriteData* sprite) {
  // Rectangle: previous y minus the pivot plus the collider's top and height. With prevY 50,
  // pivotY 8, colliderY 0 and colliderH 16, the bottom is 58.
  if (sprite->colliderType != COLLIDER_CIRCLE) {
    return sprite->prevY - sprite->pivotY + sprite->colliderY + sprite->colliderH;
  }
  float lx = ColliderOffset(sprite->colliderX, sprite->pivotX), ly = ColliderOffset(sprite->colliderY, sprite->pivotY);
  // For a rotated circle, the vertical part of the centre offset is rotated by the sprite's angle
  // before colliderW is added below the centre.
  if (sprite->angle != 0.0f) {
    RefreshAngleCache(sprite);
    ly = sprite->sinCache * lx + sprite->cosCache * ly;
  }
  return sprite->prevY + ly + sprite->colliderW;
}

// [[column, row, value, nx, ny], ...], or nil without hits.
Value HitList(const GridSweepHit* hits, uint32_t count) {
  // Nil rather than an empty list when there are no hits.
  if (count == 0) return NIL_VAL;
  HeldList result;
  ObjList* list = result.Get();
  for (uint32_t i = 0; i < count; i++) {
    ObjList* entry = NewList();
    Push(ObjValue(entry));  // reachable across its appends
    ListAppend(entry, IntValue(hits[i].cellX));
    ListAppend(entry, IntValue(hits[i].cellY));
    ListAppend(entry, IntValue(hits[i].value));
    ListAppend(entry, DoubleValue(hits[i].directionX));
    ListAppend(entry, DoubleValue(hits[i].directionY));
    // The entry stays pushed until it is in the outer list, which HeldList keeps on the stack.
    ListAppend(list, ObjValue(entry));
    Pop();
  }
  return result.Release();
}

}  // namespace

// args[0] is the receiver sprite, args[1] the grid map and args[2] the optional tiles.
Value SpriteHitsGrid(int argCount, Value* args) {
  if (argCount != 1 && argCount != 2) {
    return ArgCountError("hitsGrid expects 1 or 2 arguments: (gridmap) or (gridmap, tiles).");
  }
  GridMapData* grid;
  if (!CheckGridMap(args[1], &grid)) return ArgTypeError("First argument must be a GridMap.");
  // A zero tile size is refused before any cell is derived from it.
  if (grid->tileWidth == 0 || grid->tileHeight == 0) return ArgValueError("GridMap tileWidth/tileHeight not set.");
  CellValueSet solids, platforms;
  // With tiles given, only those values count as solid and platforms are not swept. Without tiles,
  // the grid map's own solid and platform lists are used.
  if (argCount == 2) {
    if (IsInt(args[2])) {
      int32_t value = AsInt(args[2]);
      // A single tile value must lie in 0..255. List values outside that range are skipped by
      // BuildCellValueSet instead of raising.
      if (value < 0 || value > 255) return ArgValueError("Tile value must be between 0 and 255.");
      solids.Add(value);
    } else if (IsList(args[2])) {
      solids = BuildCellValueSet(AsList(args[2]));
    } else {
      return ArgTypeError("Second argument must be a tile value (integer) or a list of tile values.");
    }
  } else {
    solids = BuildCellValueSet(GridMapObjectOf(args[1])->solids);
    platforms = BuildCellValueSet(GridMapObjectOf(args[1])->platforms);
  }
  SpriteData* sprite = SpriteOf(args[0]);
  TileMapView view = ViewOf(grid);
  GridProbe probe = ProbeOf(sprite);
  GridSweepHit hits[kMaxGridSweepHits];
  uint32_t count = SweepSpriteAgainstGrid(probe, view, solids, hits);
  // Platform cells are swept only when no tiles were given and the solid hits left room in the
  // fixed-size buffer.
  if (argCount == 1 && count < kMaxGridSweepHits) {
    GridSweepHit more[kMaxGridSweepHits];
    uint32_t found = SweepSpriteAgainstGrid(probe, view, platforms, more);
    float bottom = PreviousBottom(sprite);
    for (uint32_t i = 0; i < found && count < kMaxGridSweepHits; i++) {
      // A platform hit counts only when the tile's top edge is at or below the collider's previous
      // bottom. Row 5 of 16-pixel tiles on a map at y 0 has its top at 80, so a previous bottom of
      // 78 keeps the hit and 84 drops it.
      float top = (float)grid->tileHeight * (float)more[i].addressedY + grid->y;
      if (top >= bottom) hits[count++] = more[i];
    }
  }
  return HitList(hits, count);
}

namespace {

// Sink callback: appends each cell value the collision reports to the list passed as context.
void AppendCellValue(void* context, uint8_t value) { ListAppend((ObjList*)context, IntValue(value)); }

}  // namespace

// Unlike hitsGrid, this moves the sprites: each is copied into a SceneSprite record, pushed out of
// the cells, and written back. Non-sprite items of a list are skipped.
Value GridMapHits(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Method 'hits' expects 1 argument (sprite or list of sprites).");
  if (!IsSprite(args[1]) && !IsList(args[1])) return ArgTypeError("Argument must be a sprite or list of sprites.");
  GridMapData* grid = GridMapOf(args[0]);
  TileMapView view = ViewOf(grid);
  view.solids = BuildCellValueSet(GridMapObjectOf(args[0])->solids);
  view.platforms = BuildCellValueSet(GridMapObjectOf(args[0])->platforms);
  // The time step is the frame time capped at 0.05 s, so a 0.2 s frame collides as 0.05 s.
  float dt = g_display.frameTime < 0.05f ? g_display.frameTime : 0.05f;
  HeldList result;
  // The result list is made before any collision, so hits returns a list, empty when nothing was
  // touched, and never nil.
  CellValueSink sink = {result.Get(), AppendCellValue};
  auto collide = [&](Value item) {
    ObjAbstract* object = AsAbstract(item);
    SceneSprite record = SpriteRecord(object);
    CollideSpriteWithGrid(&record, view, grid->bouncy != 0, grid->elasticity, dt, sink);
    WriteBackSpriteRecord(record, SpriteDataOf(object));
  };
  if (IsSprite(args[1])) {
    collide(args[1]);
  } else {
    for (int32_t i = 0; i < AsList(args[1])->count; i++) {
      Value item = AsList(args[1])->items[i];
      if (IsSprite(item)) collide(item);
    }
  }
  return result.Release();
}
