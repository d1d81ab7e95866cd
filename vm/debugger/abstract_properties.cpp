// Property sets of sprites, scenes and grid maps. Their payload records are
// filled in by the media library; until one is readable here an object shows
// its kind and item count only.
#include "vm/debugger/abstract_properties.h"

#include <cstring>

#include "vm/debugger/values.h"

int32_t AbstractPropertyCount(const ObjAbstract* object) {
  switch (object->subtype) {
    case ABSTRACT_SPRITE: return 25;
    case ABSTRACT_SCENE: return 16;
    case ABSTRACT_GRIDMAP: return 15;
    default: return -1;
  }
}

bool HasDebugProperties(const ObjAbstract* object) { return AbstractPropertyCount(object) >= 0; }

std::vector<AbstractPageItem> AbstractPageItems(const ObjAbstract*) { return {}; }

bool DebuggerAbstractMember(const ObjAbstract*, const std::string&, Value*) { return false; }

JsonNode* AbstractPropertiesJson(const ObjAbstract*, int) { return JsonObjectNew(0); }

bool DebuggerIsSpriteListMember(const std::string& name) {
  return name == "collider" || name == "velocity" || name == "acceleration" || name == "bodyType";
}

JsonNode* DebuggerSpriteMemberValue(const ObjAbstract*, const std::string&, const char* scope, int32_t startOffset,
                                    int32_t endOffset) {
  JsonNode* description = JsonObjectNew(6);
  if (description == nullptr) return nullptr;
  if (JsonObjectAdd(description, "value", JsonStringNew("nil")) &&
      JsonObjectAdd(description, "type", JsonStringNew("unknown")) &&
      JsonObjectAdd(description, "scope", JsonStringNew(scope)) &&
      JsonObjectAdd(description, "startOffset", JsonIntegerNew(startOffset)) &&
      JsonObjectAdd(description, "endOffset", JsonIntegerNew(endOffset)) &&
      JsonObjectAdd(description, "total_items", JsonIntegerNew(0))) {
    return description;
  }
  JsonValueFree(description);
  return nullptr;
}

JsonNode* DebuggerSpriteMemberPage(const ObjAbstract*, const std::string&, int32_t page, int32_t size,
                                   const char* scope) {
  JsonNode* result = JsonObjectNew(6);
  if (result == nullptr) return nullptr;
  if (JsonObjectAdd(result, "type", JsonStringNew("unknown")) && JsonObjectAdd(result, "scope", JsonStringNew(scope)) &&
      JsonObjectAdd(result, "page_index", JsonIntegerNew(page)) &&
      JsonObjectAdd(result, "page_size", JsonIntegerNew(size)) &&
      JsonObjectAdd(result, "total_items", JsonIntegerNew(0)) && JsonObjectAdd(result, "items", JsonArrayNew(0))) {
    return result;
  }
  JsonValueFree(result);
  return nullptr;
}
