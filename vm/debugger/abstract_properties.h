// The fixed property sets under which sprites, scenes and grid maps are shown:
// page items, member access on a path, and the members of their JSON summary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vm/json_writer.h"
#include "vm/object.h"

// One property of a page: its name and its text and type as shown.
struct AbstractPageItem {
  std::string property;
  std::string value;
  std::string type;
};

// Items a page of the object walks: 25 for a sprite, 16 for a scene, 15 for
// a grid map; -1 for other abstract objects (they have no page).
int32_t AbstractPropertyCount(const ObjAbstract* object);
// True for the abstract subtypes the debugger shows by their properties.
bool HasDebugProperties(const ObjAbstract* object);
// The fixed page items, in table order; empty without a payload.
std::vector<AbstractPageItem> AbstractPageItems(const ObjAbstract* object);
// Member access, the name compared ignoring ASCII case; false when there is
// no such member (sprite list members included).
bool DebuggerAbstractMember(const ObjAbstract* object, const std::string& name, Value* result);
// The JSON summary object; none without a payload or memory.
JsonNode* AbstractPropertiesJson(const ObjAbstract* object, int depth);

// "collider", "velocity", "acceleration" and "bodyType" of a sprite.
bool DebuggerIsSpriteListMember(const std::string& name);
// Those members described directly, as a value reply and as a page.
JsonNode* DebuggerSpriteMemberValue(const ObjAbstract* sprite, const std::string& name, const char* scope,
                                    int32_t startOffset, int32_t endOffset);
JsonNode* DebuggerSpriteMemberPage(const ObjAbstract* sprite, const std::string& name, int32_t page, int32_t size,
                                   const char* scope);
