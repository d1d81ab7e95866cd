// Property sets of sprites, scenes and grid maps: one table per kind, read
// straight from the payload records (plain data, no SDL). Each row knows its
// page item name, the member names it answers to and its JSON name.
#include "vm/debugger/abstract_properties.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "vm/debugger/values.h"
#include "vm/media/engine/grid_map.h"
#include "vm/media/engine/sprite_data.h"
#include "vm/media/scene_data.h"
#include "vm/physics/sprite_body.h"

namespace {

// A property's value as read from a payload.
struct Property {
  // BITMAP: a set bitmap, shown as "<bitmap>" and reached as true.
  enum Kind { NIL, BOOLEAN, INTEGER, FLOAT, LIST, BITMAP } kind = NIL;
  double number = 0;  // FLOAT, or INTEGER (whole)
  Value object = NIL_VAL;
  static Property Boolean(bool value) { return {BOOLEAN, value ? 1.0 : 0.0, NIL_VAL}; }
  static Property Integer(int64_t value) { return {INTEGER, (double)value, NIL_VAL}; }
  static Property Float(float value) { return {FLOAT, value, NIL_VAL}; }
  static Property List(ObjList* list) { return list != nullptr ? Property{LIST, 0, ObjValue(list)} : Property{}; }
  static Property Bitmap(const ObjBitmap* bitmap) { return bitmap != nullptr ? Property{BITMAP, 1, NIL_VAL} : Property{}; }
};

struct Row {
  const char* page;       // page item name; none for a member without an item
  const char* names[2];   // member names, the second optional
  const char* json;       // name in the JSON summary; none when not in it
  Property (*read)(const void* payload);
};

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The page text and type of a plain property.
AbstractPageItem PageItemOf(const char* name, const Property& value) {
  switch (value.kind) {
    case Property::BOOLEAN: return {name, value.number != 0 ? "true" : "false", "boolean"};
    case Property::INTEGER: return {name, Format("%.0f", value.number), "integer"};
    case Property::FLOAT: return {name, Format("%.6g", value.number), "float"};
    case Property::LIST: return {name, "[" + std::to_string(AsList(value.object)->count) + " items]", "list"};
    case Property::BITMAP: return {name, "<bitmap>", "bitmap"};
    default: return {name, "nil", "nil"};
  }
}

Value MemberValueOf(const Property& value) {
  switch (value.kind) {
    case Property::BOOLEAN:
    case Property::BITMAP: return BoolValue(value.number != 0);
    case Property::INTEGER: return IntValue((int32_t)value.number);
    case Property::FLOAT: return DoubleValue(value.number);
    case Property::LIST: return value.object;
    default: return NIL_VAL;
  }
}

JsonNode* JsonOf(const Property& value, int depth) {
  switch (value.kind) {
    case Property::BOOLEAN:
    case Property::BITMAP: return JsonBooleanNew(value.number != 0);
    case Property::INTEGER: return JsonIntegerNew((int64_t)value.number);
    case Property::FLOAT: return JsonDoubleNew(value.number);
    case Property::LIST: return DebuggerValueJson(value.object, depth - 1);
    default: return JsonNullNew();
  }
}

// ---- Sprites

const SpriteData* Sprite(const void* payload) { return (const SpriteData*)payload; }
const SpriteBody* Body(const void* payload) { return Sprite(payload)->body; }

const char* BodyTypeName(uint32_t type) {
  switch (type) {
    case SPRITE_VISUAL: return "visual";
    case SPRITE_DYNAMIC: return "dynamic";
    case SPRITE_STATIC: return "static";
    case SPRITE_KINEMATIC: return "kinematic";
    default: return "unknown";
  }
}

#define SPRITE_FIELD(kind, field) [](const void* p) { return Property::kind(Sprite(p)->field); }
#define BODY_FIELD(field) \
  [](const void* p) { return Body(p) != nullptr ? Property::Float(Body(p)->field) : Property{}; }

// Page order. The list members (collider, bodyType, velocity, acceleration)
// have no reader: they are described on their own.
const Row kSpriteRows[] = {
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

const GridMapData* Grid(const void* payload) { return (const GridMapData*)payload; }
#define GRID_FIELD(kind, field) [](const void* p) { return Property::kind(Grid(p)->field); }

const Row kGridMapRows[] = {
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
    {"tileset", {"tileset"}, "tileset", GRID_FIELD(Bitmap, tileset)},
    {"solids", {"solidsList", "solids"}, "solids", GRID_FIELD(List, solids)},
    {"platforms", {"platformsList", "platforms"}, "platforms", GRID_FIELD(List, platforms)},
};

// ---- Scenes

const SceneData* Scene(const void* payload) { return (const SceneData*)payload; }
#define SCENE_FIELD(kind, field) [](const void* p) { return Property::kind(Scene(p)->field); }

const Row kSceneRows[] = {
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

std::span<const Row> RowsOf(const ObjAbstract* object) {
  switch (object->subtype) {
    case ABSTRACT_SPRITE: return kSpriteRows;
    case ABSTRACT_SCENE: return kSceneRows;
    case ABSTRACT_GRIDMAP: return kGridMapRows;
    default: return {};
  }
}

const Row* RowByJsonName(std::span<const Row> rows, const char* name) {
  for (const Row& row : rows) {
    if (row.json != nullptr && std::strcmp(row.json, name) == 0) return &row;
  }
  return nullptr;
}

// ---- Sprite list members

struct ListMember {
  std::string text;  // page text of the whole member
  std::string type;
  std::vector<std::string> items;  // texts of its items
  const char* itemType = "integer";
};

ListMember DescribeListMember(const SpriteData* sprite, const std::string& name) {
  char text[160];
  if (name == "collider") {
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
  if (name == "bodyType") return {BodyTypeName(sprite->bodyType), "string", {}};
  const SpriteBody* body = sprite->body;
  if (body == nullptr) return {"nil", "nil", {}};
  const bool velocity = name == "velocity";
  const double first = velocity ? body->vx : body->forceX;
  const double second = velocity ? body->vy : body->forceY;
  std::snprintf(text, sizeof text, "[%.6g, %.6g]", first, second);
  return {text, "list", {Format("%.6g", first), Format("%.6g", second)}, "float"};
}

JsonNode* SpriteListJson(const SpriteData* sprite, const char* name) {
  if (std::strcmp(name, "bodyType") == 0) return JsonStringNew(BodyTypeName(sprite->bodyType));
  if (std::strcmp(name, "collider") == 0) {
    JsonNode* collider = JsonObjectNew(5);
    if (collider == nullptr) return nullptr;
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
  if (body == nullptr) return JsonNullNew();
  const bool velocity = std::strcmp(name, "velocity") == 0;
  JsonNode* pair = JsonArrayNew(2);
  if (pair == nullptr) return nullptr;
  JsonArrayAdd(pair, JsonDoubleNew(velocity ? body->vx : body->forceX));
  JsonArrayAdd(pair, JsonDoubleNew(velocity ? body->vy : body->forceY));
  return pair;
}

bool AddRowJson(JsonNode* object, const ObjAbstract* abstract, const Row& row, int depth) {
  if (row.read == nullptr) {
    return JsonObjectAdd(object, row.json, SpriteListJson((const SpriteData*)abstract->payload, row.json));
  }
  return JsonObjectAdd(object, row.json, JsonOf(row.read(abstract->payload), depth));
}

}  // namespace

int32_t AbstractPropertyCount(const ObjAbstract* object) {
  switch (object->subtype) {
    case ABSTRACT_SPRITE: return 25;
    case ABSTRACT_SCENE: return 16;
    case ABSTRACT_GRIDMAP: return 15;
    default: return -1;
  }
}

bool HasDebugProperties(const ObjAbstract* object) { return AbstractPropertyCount(object) >= 0; }

std::vector<AbstractPageItem> AbstractPageItems(const ObjAbstract* object) {
  std::vector<AbstractPageItem> items;
  if (object->payload == nullptr) return items;
  for (const Row& row : RowsOf(object)) {
    if (row.page == nullptr) continue;
    if (row.read != nullptr) {
      items.push_back(PageItemOf(row.page, row.read(object->payload)));
    } else {
      const ListMember member = DescribeListMember((const SpriteData*)object->payload, row.page);
      items.push_back({row.page, member.text, member.type});
    }
  }
  return items;
}

bool DebuggerAbstractMember(const ObjAbstract* object, const std::string& name, Value* result) {
  if (object->payload == nullptr) return false;
  for (const Row& row : RowsOf(object)) {
    if (row.read == nullptr) continue;
    for (const char* candidate : row.names) {
      if (candidate != nullptr && strcasecmp(candidate, name.c_str()) == 0) {
        *result = MemberValueOf(row.read(object->payload));
        return true;
      }
    }
  }
  return false;
}

JsonNode* AbstractPropertiesJson(const ObjAbstract* object, int depth) {
  const std::span<const Row> rows = RowsOf(object);
  JsonNode* summary = JsonObjectNew((uint32_t)rows.size());
  if (summary == nullptr || object->payload == nullptr) return summary;
  if (object->subtype == ABSTRACT_SPRITE) {
    for (const char* name : kSpriteJsonOrder) AddRowJson(summary, object, *RowByJsonName(rows, name), depth);
  } else {
    for (const Row& row : rows) {
      if (row.json != nullptr) AddRowJson(summary, object, row, depth);
    }
  }
  return summary;
}

bool DebuggerIsSpriteListMember(const std::string& name) {
  return name == "collider" || name == "velocity" || name == "acceleration" || name == "bodyType";
}

JsonNode* DebuggerSpriteMemberValue(const ObjAbstract* sprite, const std::string& name, const char* scope,
                                    int32_t startOffset, int32_t endOffset) {
  ListMember member = {"nil", "unknown", {}};
  int64_t total = 0;
  if (sprite->payload != nullptr) {
    member = DescribeListMember((const SpriteData*)sprite->payload, name);
    total = name == "bodyType" ? (int64_t)member.text.size() : (int64_t)member.items.size();
  }
  JsonNode* description = JsonObjectNew(6);
  if (description == nullptr) return nullptr;
  JsonObjectAdd(description, "value", JsonStringNew(member.text.c_str()));
  JsonObjectAdd(description, "type", JsonStringNew(member.type.c_str()));
  JsonObjectAdd(description, "scope", JsonStringNew(scope));
  JsonObjectAdd(description, "startOffset", JsonIntegerNew(startOffset));
  JsonObjectAdd(description, "endOffset", JsonIntegerNew(endOffset));
  JsonObjectAdd(description, "total_items", JsonIntegerNew(total));
  return description;
}

JsonNode* DebuggerSpriteMemberPage(const ObjAbstract* sprite, const std::string& name, int32_t page, int32_t size,
                                   const char* scope) {
  ListMember member = {"nil", "unknown", {}};
  if (sprite->payload != nullptr) member = DescribeListMember((const SpriteData*)sprite->payload, name);
  std::string type = member.type;
  if (name == "bodyType") {
    type = "unknown";
    member.items.clear();
  } else if (name == "collider" && member.items.empty()) {
    type = "nil";
  }
  const int64_t total = (int64_t)member.items.size();
  const int64_t first = (int64_t)page * size;
  const int64_t end = std::min<int64_t>(total, (int64_t)size * (page + 1));
  JsonNode* result = JsonObjectNew(7);
  JsonNode* items = JsonArrayNew((uint32_t)total);
  if (result == nullptr || items == nullptr) {
    JsonValueFree(result);
    JsonValueFree(items);
    return nullptr;
  }
  JsonObjectAdd(result, "type", JsonStringNew(type.c_str()));
  JsonObjectAdd(result, "scope", JsonStringNew(scope));
  JsonObjectAdd(result, "page_index", JsonIntegerNew(page));
  JsonObjectAdd(result, "page_size", JsonIntegerNew(size));
  JsonObjectAdd(result, "total_items", JsonIntegerNew(total));
  if (total > 0 && (page < 0 || first >= total)) {
    JsonObjectAdd(result, "error", JsonStringNew("page_out_of_range"));
  } else {
    for (int64_t i = first < 0 ? 0 : first; i < end; i++) {
      JsonNode* item = JsonObjectNew(3);
      if (item == nullptr) continue;
      JsonObjectAdd(item, "index", JsonIntegerNew(i));
      JsonObjectAdd(item, "value", JsonStringNew(member.items[i].c_str()));
      JsonObjectAdd(item, "type", JsonStringNew(member.itemType));
      JsonArrayAdd(items, item);
    }
  }
  JsonObjectAdd(result, "items", items);
  return result;
}
