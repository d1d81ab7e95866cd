// What the debugger shows of sprites, scenes and grid maps: one row table per
// kind, read straight from the payload records, registered with the runtime
// when the media library opens (vm/abstract_debug_view.h).
#include "vm/media/debug_properties.h"

#include <cstdio>
#include <cstring>

#include "vm/abstract_debug_view.h"
#include "vm/json_writer.h"
#include "vm/media/media_objects.h"
#include "vm/media/scene_data.h"
#include "vm/object.h"
#include "vm/physics/sprite_body.h"

namespace {

// Formats one double into a 64-byte buffer, where snprintf cuts off longer output. The %.6g format
// used here stays well within that size.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// ---- Sprites

const SpriteData* Sprite(const void* payload) { return &((const SpriteObject*)payload)->sprite; }
// Null when the sprite has no body; BODY_FIELD and the list members check for that.
const SpriteBody* Body(const void* payload) { return Sprite(payload)->body; }

// Any type value outside the four known kinds shows as unknown.
const char* BodyTypeName(uint32_t type) {
  switch (type) {
    case SPRITE_VISUAL: return "visual";
    case SPRITE_DYNAMIC: return "dynamic";
    case SPRITE_STATIC: return "static";
    case SPRITE_KINEMATIC: return "kinematic";
    default: return "unknown";
  }
}

// Each macro expands to a captureless lambda over the payload pointer, usable as a row reader.
// BODY_FIELD returns an empty DebugProperty when there is no body, so body-backed rows show
// nothing rather than reading through null.
#define SPRITE_FIELD(kind, field) [](const void* p) { return DebugProperty::kind(Sprite(p)->field); }
#define BODY_FIELD(field) \
  [](const void* p) { return Body(p) != nullptr ? DebugProperty::Float(Body(p)->field) : DebugProperty{}; }

// Page order. The list members (collider, bodyType, velocity, acceleration)
// have no reader: they are described on their own.
const DebugPropertyRow kSpriteRows[] = {
    {"active", {"active"}, "active", SPRITE_FIELD(Boolean, active)},
    {"x", {"x"}, "x", SPRITE_FIELD(Float, x)},
    {"y", {"y"}, "y", SPRITE_FIELD(Float, y)},
    {"pivotX", {"pivotX"}, "pivotX", SPRITE_FIELD(Integer, pivotX)},
    {"pivotY", {"pivotY"}, "pivotY", SPRITE_FIELD(Integer, pivotY)},
    {"angle", {"angle"}, "angle", SPRITE_FIELD(Float, angle)},
    {"spin", {"spin"}, "spin", SPRITE_FIELD(Float, spin)},
    {"frames", {"frames"}, "frames", SPRITE_FIELD(Integer, frameCount)},
    {"frame", {"frame"}, "frame", SPRITE_FIELD(Integer, frame)},
    {"frameRate", {"frameRate"}, "frameRate", SPRITE_FIELD(Integer, frameRate)},
    {"loop", {"loop"}, "loop", SPRITE_FIELD(Boolean, loop)},
    {"yoyo", {"pingPong", "yoyo"}, "pingPong", SPRITE_FIELD(Boolean, yoyo)},
    {"dir", {"dir"}, "dir", SPRITE_FIELD(Integer, dir)},
    {"width", {"width"}, "width", SPRITE_FIELD(Integer, width)},
    {"height", {"height"}, "height", SPRITE_FIELD(Integer, height)},
    {"isCollidable", {"isCollidable"}, "isCollidable", SPRITE_FIELD(Boolean, collidable)},
    {"collider", {nullptr}, "collider", nullptr},
    {"bodyType", {nullptr}, "bodyType", nullptr},
    {"velocity", {nullptr}, "velocity", nullptr},
    {"acceleration", {nullptr}, "acceleration", nullptr},
    {"friction", {"friction"}, "friction", BODY_FIELD(friction)},
    {"mass", {"mass"}, "mass", BODY_FIELD(mass)},
    {"elasticity", {"elasticity"}, "elasticity", BODY_FIELD(elasticity)},
    {"flipX", {"flipX"}, "flipX", SPRITE_FIELD(Boolean, flipX)},
    {"flipY", {"flipY"}, "flipY", SPRITE_FIELD(Boolean, flipY)},
    {nullptr, {"velocityX"}, nullptr, BODY_FIELD(vx)},
    {nullptr, {"velocityY"}, nullptr, BODY_FIELD(vy)},
    {nullptr, {"accelerationX"}, nullptr, BODY_FIELD(forceX)},
    {nullptr, {"accelerationY"}, nullptr, BODY_FIELD(forceY)},
};
// The JSON summary names the sprite's members in this order.
const char* const kSpriteJsonOrder[] = {"active", "x", "y", "angle", "spin", "frame", "frames", "frameRate", "loop",
                                        "pingPong", "dir", "width", "height", "bodyType", "pivotX", "pivotY",
                                        "isCollidable", "collider", "velocity", "acceleration", "friction", "mass",
                                        "elasticity", "flipX", "flipY"};

// ---- Grid maps

const GridMapObject* GridObject(const void* payload) { return (const GridMapObject*)payload; }
// Grid field readers use the grid record inside the payload. Tileset, solids and platforms are
// read from the enclosing GridMapObject instead.
const GridMapData* Grid(const void* payload) { return &GridObject(payload)->grid; }
// A missing list becomes nil rather than an object Value built from null.
DebugProperty ListOrNil(const ObjList* list) { return DebugProperty::List(list != nullptr ? ObjValue(list) : NIL_VAL); }
#define GRID_FIELD(kind, field) [](const void* p) { return DebugProperty::kind(Grid(p)->field); }

// Fifteen rows, matching the count in kGridMapView. Only bouncy, solids and platforms list two
// names in their second field.
const DebugPropertyRow kGridMapRows[] = {
    {"x", {"x"}, "x", GRID_FIELD(Float, x)},
    {"y", {"y"}, "y", GRID_FIELD(Float, y)},
    {"width", {"width"}, "width", GRID_FIELD(Integer, width)},
    {"height", {"height"}, "height", GRID_FIELD(Integer, height)},
    {"cellCount", {"cellCount"}, "cellCount", GRID_FIELD(Integer, cellCount)},
    {"tileWidth", {"tileWidth"}, "tileWidth", GRID_FIELD(Integer, tileWidth)},
    {"tileHeight", {"tileHeight"}, "tileHeight", GRID_FIELD(Integer, tileHeight)},
    {"elasticity", {"elasticity"}, "elasticity", GRID_FIELD(Float, elasticity)},
    {"bouncy", {"elastic", "bouncy"}, "elastic", GRID_FIELD(Boolean, bouncy)},
    {"wrapX", {"wrapX"}, "wrapX", GRID_FIELD(Boolean, wrapX)},
    {"wrapY", {"wrapY"}, "wrapY", GRID_FIELD(Boolean, wrapY)},
    {"emptyTile", {"emptyTile"}, "emptyTile", GRID_FIELD(Integer, emptyTile)},
    {"tileset", {"tileset"}, "tileset", [](const void* p) { return DebugProperty::Bitmap(GridObject(p)->tileset != nullptr); }},
    {"solids", {"solidsList", "solids"}, "solids", [](const void* p) { return ListOrNil(GridObject(p)->solids); }},
    {"platforms", {"platformsList", "platforms"}, "platforms", [](const void* p) { return ListOrNil(GridObject(p)->platforms); }},
};

// ---- Scenes

const SceneData* Scene(const void* payload) { return (const SceneData*)payload; }
// Scene rows read the payload directly as a SceneData record.
#define SCENE_FIELD(kind, field) [](const void* p) { return DebugProperty::kind(Scene(p)->field); }

// Sixteen rows, the count given in kSceneView. The cull rows read the viewLeft, viewTop, viewRight
// and viewBottom fields.
const DebugPropertyRow kSceneRows[] = {
    {"cameraX", {"cameraX"}, "cameraX", SCENE_FIELD(Float, cameraX)},
    {"cameraY", {"cameraY"}, "cameraY", SCENE_FIELD(Float, cameraY)},
    {"follow", {"smoothFactor", "follow"}, "smoothFactor", SCENE_FIELD(Float, smoothFactor)},
    {"cameraModeX", {"cameraModeX"}, "cameraModeX", SCENE_FIELD(Integer, cameraModeX)},
    {"cameraModeY", {"cameraModeY"}, "cameraModeY", SCENE_FIELD(Integer, cameraModeY)},
    {"boundsMinX", {"boundsMinX"}, "boundsMinX", SCENE_FIELD(Float, boundsMinX)},
    {"boundsMinY", {"boundsMinY"}, "boundsMinY", SCENE_FIELD(Float, boundsMinY)},
    {"boundsMaxX", {"boundsMaxX"}, "boundsMaxX", SCENE_FIELD(Float, boundsMaxX)},
    {"boundsMaxY", {"boundsMaxY"}, "boundsMaxY", SCENE_FIELD(Float, boundsMaxY)},
    {"useBounds", {"useBounds"}, "useBounds", SCENE_FIELD(Boolean, useBounds)},
    {"gravity", {"gravity"}, "gravity", SCENE_FIELD(Float, gravity)},
    {"iters", {"solverIterations", "iters"}, "solverIterations", SCENE_FIELD(Integer, iters)},
    {"cullLeft", {"cullLeft"}, "cullLeft", SCENE_FIELD(Integer, viewLeft)},
    {"cullTop", {"cullTop"}, "cullTop", SCENE_FIELD(Integer, viewTop)},
    {"cullRight", {"cullRight"}, "cullRight", SCENE_FIELD(Integer, viewRight)},
    {"cullBottom", {"cullBottom"}, "cullBottom", SCENE_FIELD(Integer, viewBottom)},
};


// ---- Sprite list members

DebugListMember DescribeListMember(const SpriteData* sprite, const std::string& name) {
  // 160 bytes holds four printed int32 values with separators, the longest text built here.
  char text[160];
  if (name == "collider") {
    // A rectangle shows x, y, width and height. A circle shows x, y and colliderW alone, the same
    // field the JSON form calls radius. Any other shape shows as an empty list.
    if (sprite->colliderType == COLLIDER_RECTANGLE) {
      std::snprintf(text, sizeof text, "[%d, %d, %d, %d]", sprite->colliderX, sprite->colliderY, sprite->colliderW,
                    sprite->colliderH);
      return {text, "list", {std::to_string(sprite->colliderX), std::to_string(sprite->colliderY),
                             std::to_string(sprite->colliderW), std::to_string(sprite->colliderH)}};
    }
    if (sprite->colliderType == COLLIDER_CIRCLE) {
      std::snprintf(text, sizeof text, "[%d, %d, %d]", sprite->colliderX, sprite->colliderY, sprite->colliderW);
      return {text, "list", {std::to_string(sprite->colliderX), std::to_string(sprite->colliderY),
                             std::to_string(sprite->colliderW)}};
    }
    return {"[]", "list", {}};
  }
  // bodyType is shown as its name string, with no list items.
  if (name == "bodyType") return {BodyTypeName(sprite->bodyType), "string", {}};
  const SpriteBody* body = sprite->body;
  // Velocity and acceleration need a body; without one they show as nil.
  if (body == nullptr) return {"nil", "nil", {}};
  // Any name other than velocity falls to the acceleration branch, which reads forceX and forceY.
  const bool velocity = name == "velocity";
  const double first = velocity ? body->vx : body->forceX;
  const double second = velocity ? body->vy : body->forceY;
  // Both the joined text and each item use %.6g, so 0.1 shows as 0.1 and 1234567 shows as
  // 1.23457e+06.
  std::snprintf(text, sizeof text, "[%.6g, %.6g]", first, second);
  return {text, "list", {Format("%.6g", first), Format("%.6g", second)}, "float"};
}

// Returns null when the JSON object or array cannot be created.
JsonNode* SpriteListJson(const SpriteData* sprite, const char* name) {
  if (std::strcmp(name, "bodyType") == 0) return JsonStringNew(BodyTypeName(sprite->bodyType));
  if (std::strcmp(name, "collider") == 0) {
    // A capacity of 5 covers shape, x, y and at most two size members.
    JsonNode* collider = JsonObjectNew(5);
    if (collider == nullptr) return nullptr;
    // shape is the numeric collider type, not a name. A rectangle adds width and height, and a
    // circle adds radius from colliderW. Any other shape carries only shape, x and y.
    JsonObjectAdd(collider, "shape", JsonIntegerNew(sprite->colliderType));
    JsonObjectAdd(collider, "x", JsonIntegerNew(sprite->colliderX));
    JsonObjectAdd(collider, "y", JsonIntegerNew(sprite->colliderY));
    if (sprite->colliderType == COLLIDER_RECTANGLE) {
      JsonObjectAdd(collider, "width", JsonIntegerNew(sprite->colliderW));
      JsonObjectAdd(collider, "height", JsonIntegerNew(sprite->colliderH));
    } else if (sprite->colliderType == COLLIDER_CIRCLE) {
      JsonObjectAdd(collider, "radius", JsonIntegerNew(sprite->colliderW));
    }
    return collider;
  }
  const SpriteBody* body = sprite->body;
  // Without a body, velocity and acceleration become JSON null.
  if (body == nullptr) return JsonNullNew();
  // As in DescribeListMember, every name other than velocity gives the forceX/forceY pair.
  const bool velocity = std::strcmp(name, "velocity") == 0;
  JsonNode* pair = JsonArrayNew(2);
  if (pair == nullptr) return nullptr;
  JsonArrayAdd(pair, JsonDoubleNew(velocity ? body->vx : body->forceX));
  JsonArrayAdd(pair, JsonDoubleNew(velocity ? body->vy : body->forceY));
  return pair;
}

// Adapters from the view's untyped payload to the sprite record, in the callback forms
// AbstractDebugView takes.
DebugListMember SpriteListMember(const void* payload, const std::string& name) {
  return DescribeListMember(Sprite(payload), name);
}
JsonNode* SpriteListMemberJson(const void* payload, const char* name) { return SpriteListJson(Sprite(payload), name); }

// 25 equals the length of kSpriteJsonOrder and the number of rows up to and including flipY. The
// four component rows after flipY lie past that count.
constexpr AbstractDebugView kSpriteView = {kSpriteRows, 25, kSpriteJsonOrder, SpriteListMember, SpriteListMemberJson};
// Scenes and grid maps have no JSON order or list-member callbacks. Their counts equal their
// tables' row counts and must be kept in step with them.
constexpr AbstractDebugView kSceneView = {kSceneRows, 16, {}, nullptr, nullptr};
constexpr AbstractDebugView kGridMapView = {kGridMapRows, 15, {}, nullptr, nullptr};

}  // namespace

// The views are constant objects with static storage, so the registered pointers stay valid for
// the whole run.
void RegisterMediaDebugViews() {
  SetAbstractDebugView(ABSTRACT_SPRITE, &kSpriteView);
  SetAbstractDebugView(ABSTRACT_SCENE, &kSceneView);
  SetAbstractDebugView(ABSTRACT_GRIDMAP, &kGridMapView);
}
