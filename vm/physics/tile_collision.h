// Collision of single bodies with a grid map, outside the physics world: the
// motion since the last scene step is swept against solid cells and one-way
// platform cells (stopping at the first impact, bouncing and sliding), then
// what still overlaps is pushed out. Internal edges between solid cells are
// replaced or ignored so that bodies slide over seams. Also the sampled query
// that only reports the cells a sprite's motion touched.
#pragma once

#include <cstdint>

#include "vm/physics/cell_value_set.h"
#include "vm/physics/physics_body.h"
#include "vm/physics/sprite_physics.h"

enum GridWrap : uint8_t { GRID_WRAP_X = 1, GRID_WRAP_Y = 2 };

// A grid map as the collision sees it, built per call.
struct TileMapView {
  const uint8_t* cells;  // row-major: y * width + x
  uint32_t cellCount;
  float originX, originY;
  uint16_t width, height;  // in cells
  uint16_t tileWidth, tileHeight;
  CellValueSet solids;
  CellValueSet platforms;  // only when not solid
  float friction;    // the body's own friction, 0..1
  float elasticity;  // the map's when it is bouncy, else 0
  uint8_t wrap;
};

struct TileCollisionConfig {
  uint32_t lookupBudget;
  uint8_t sweepIterations;
  uint8_t sweepsEnabled;
  uint8_t restoreOnFailure;
  float slop;
  float correctionFactor;
  float maxCorrection;
  float speedThreshold;
  float skin;
  float platformTolerance;
};
// The settings GridMap.hits uses for a map.
TileCollisionConfig DefaultTileConfig(const TileMapView& view);

enum TileHitKind : uint8_t {
  TILE_SOLID = 0x01,
  TILE_PLATFORM = 0x02,
  TILE_SWEPT = 0x04,
  TILE_APPROXIMATE = 0x08,  // found with a bounding circle
};

struct TileHit {
  Vec2 normal;  // from the body towards the cell
  Vec2 point1, point2;
  float depth;
  uint8_t pointCount;
  uint8_t impactFound;
  float timeOfImpact;  // 0..1, 1 when none
  Vec2 impactNormal, impactPoint;
  uint16_t cellX, cellY;          // wrapped into the map
  int32_t addressedX, addressedY;  // as addressed
  uint8_t value;
  uint8_t kind;
};

enum TileStatus : uint16_t {
  TILE_STATUS_UNUSABLE_MAP = 0x0001,
  TILE_STATUS_UNUSABLE_BODY = 0x0002,
  TILE_STATUS_BUDGET_EXHAUSTED = 0x0004,
  TILE_STATUS_BOUNDS_NOT_FINITE = 0x0008,
  TILE_STATUS_MOTION_LEFT = 0x0010,
  TILE_STATUS_APPROXIMATED = 0x0040,
  TILE_STATUS_MERGED = 0x0080,
  TILE_STATUS_UNUSABLE_DT = 0x0100,
};

struct TileCollisionResult {
  uint32_t lookups;
  int32_t candidates;
  int32_t merged;
  uint16_t resolved;
  uint8_t sweepImpacts;
  uint16_t status;
  uint8_t grounded;
};

// Receives the value of every cell a collision handled (GridMap.hits's list).
struct CellValueSink {
  void* context;
  void (*append)(void* context, uint8_t value);
};

// Centre and half extents of a body's shape at a pose.
void ComputeShapeExtents(const PhysicsBody& body, float angle, Vec2 origin, Vec2* centre, Vec2* halfExtents);

// Sweeps the body from its previous pose to its current one, then resolves
// what still overlaps. Velocity, pose and the on-ground flag change in place.
TileCollisionResult CollideBodyWithGrid(PhysicsBody* body, float dt, const TileMapView& view,
                                        const TileCollisionConfig& config, const CellValueSink& sink);

// The tile collision of one sprite (GridMap.hits): only a DYNAMIC sprite with
// a physics record and a collider shape moves. `view` carries the map and its
// value sets; its friction and elasticity are filled here.
TileCollisionResult CollideSpriteWithGrid(SceneSprite* sprite, TileMapView view, bool bouncy, float mapElasticity,
                                          float dt, const CellValueSink& sink);

// The sampled query behind Sprite.hitsGrid.
struct GridProbe {
  uint8_t shape;     // SHAPE_CIRCLE, else a rectangle
  Vec2 previous;     // circle: its centre; rectangle: its top-left corner (world)
  Vec2 current;
  float width, height;  // rectangle size; circle: radius in width
};

struct GridSweepHit {
  uint16_t cellX, cellY;  // wrapped
  uint8_t value;
  float directionX, directionY;  // push-out direction: -1, 0 or +1 each
  int32_t addressedX, addressedY;
};

constexpr uint32_t kMaxGridSweepHits = 8;
constexpr uint32_t kMaxGridSweepSamples = 64;

// Up to 8 cells of the set that the shape touches along its motion (the
// previous position itself is not sampled).
uint32_t SweepSpriteAgainstGrid(const GridProbe& probe, const TileMapView& view, const CellValueSet& set,
                                GridSweepHit hits[kMaxGridSweepHits]);
