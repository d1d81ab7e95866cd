// Variable requests: find a local of the innermost frame (in scope at its
// current instruction) or a global, walk a path of members and indexes, and
// answer with the value's description or one page of a collection.
#include "vm/debugger/variables.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "vm/debugger/abstract_properties.h"
#include "vm/debugger/client.h"
#include "vm/debugger/json_read.h"
#include "vm/debugger/values.h"
#include "vm/string.h"
#include "vm/vm.h"

namespace {

// Page size used when "size" is missing, is not an integer or is below 1.
constexpr int32_t kDefaultPageSize = 10;
// At most this many consecutive integer indexes are gathered for one multi-dimensional lookup. An
// array with more dimensions than this never resolves through ResolveArrayIndex, so its first
// index falls to ResolveIndex as a plain linear position.
constexpr size_t kMaxArrayIndexes = 16;
// Description depth for map keys and values in page items, used in place of kValueDepth.
constexpr int kMapItemDepth = 2;

// When present is false, the reply carries no "request_id" member. ReadRequestId also treats the
// value -1 as absent.
struct RequestId {
  bool present = false;
  int32_t value = 0;
};

// Where the walk stands: the value reached and the root variable's scope.
struct Resolution {
  // Starts as nil with scope "unknown". FindVariable overwrites all four fields once the root
  // variable is found.
  Value current = NIL_VAL;
  const char* scope = "unknown";
  // Bytecode offsets bounding the root local's scope. Both are 0 for a global.
  int32_t startOffset = 0;
  int32_t endOffset = 0;
};

// Requests may make strings (string indexes, string iterators); no collection
// runs while one is answered, so what the walk holds stays alive.
class CollectionPause {
 public:
  // Saves the current flag and restores exactly that value on destruction, so a pause taken while
  // collection is already off leaves it off.
  CollectionPause() : saved_(vm.gcEnabled) { vm.gcEnabled = 0; }
  ~CollectionPause() { vm.gcEnabled = saved_; }

 private:
  uint8_t saved_;
};

// Thin wrappers over JsonObjectAdd. Most callers ignore their result, so a member that fails to
// allocate is simply missing from the reply.
bool AddMember(JsonNode* object, const char* name, JsonNode* value) { return JsonObjectAdd(object, name, value); }
bool AddText(JsonNode* object, const char* name, const std::string& text) {
  return JsonObjectAdd(object, name, JsonSafeString(text));
}
bool AddInteger(JsonNode* object, const char* name, int64_t value) {
  return JsonObjectAdd(object, name, JsonIntegerNew(value));
}

// The reply object with "request_id" first when the request had one.
JsonNode* NewReply(const RequestId& id) {
  // Room for two members: the optional "request_id" and the one keyed member every reply carries.
  JsonNode* reply = JsonObjectNew(2);
  // If "request_id" cannot be added, the partial object is freed and null is returned. Callers
  // treat null as running out of memory.
  if (reply != nullptr && id.present && !AddInteger(reply, "request_id", id.value)) {
    JsonValueFree(reply);
    return nullptr;
  }
  return reply;
}

// Serialises a reply and frees it; a reply that would not fit one frame
// becomes an error that does.
std::string FinishReply(JsonNode* reply, const RequestId& id);

// Builds {request_id?, name: {value, type, scope:"unknown"}}, where name is the key or "error"
// when key is null. Returns empty when allocation fails.
std::string ErrorReply(const std::string* key, const std::string& message, const char* type, const RequestId& id) {
  JsonNode* reply = NewReply(id);
  JsonNode* error = JsonObjectNew(3);
  if (reply == nullptr || error == nullptr) {
    JsonValueFree(reply);
    JsonValueFree(error);
    return std::string();
  }
  // An empty message is replaced so the client always gets some text.
  AddText(error, "value", message.empty() ? "unknown error" : message);
  AddText(error, "type", type);
  AddText(error, "scope", "unknown");
  // The key is passed through SafeText with the payload limit before it is used as a member name.
  std::string name = key != nullptr ? SafeText(*key, kDebugPayloadMax) : "error";
  // A key spelled "request_id" would collide with the id member already in the reply, so it is
  // renamed to "error" in that case.
  if (id.present && name == "request_id") name = "error";
  if (!AddMember(reply, name.c_str(), error)) {
    JsonValueFree(reply);
    return std::string();
  }
  // If a very long key makes this too large, FinishReply calls Error, whose name is the short
  // "error". That second attempt therefore fits and the recursion stops after one step.
  return FinishReply(reply, id);
}

// The default RequestId gives no "request_id" member. This is used for failures found before the
// id was read.
std::string Error(const std::string& message, const RequestId& id = RequestId()) {
  return ErrorReply(nullptr, message, "error", id);
}

std::string FinishReply(JsonNode* reply, const RequestId& id) {
  // The reply is freed in both outcomes. An oversized text is dropped and replaced by a short
  // fixed error carrying the same id.
  std::string text = PackedJson(reply);
  JsonValueFree(reply);
  if (text.size() > kDebugPayloadMax) return Error("reply too large for one frame", id);
  return text;
}

// Wraps text in single quotes for messages, with no escaping.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

bool SameBytes(Value key, const char* bytes, size_t length) {
  // Non-strings never match. Lengths are compared first, and memcmp also compares embedded NUL
  // bytes.
  return IsString(key) && (size_t)AsString(key)->length == length && std::memcmp(AsString(key)->chars, bytes, length) == 0;
}

// The value of the entry whose key is a string of these bytes.
bool FindStringKey(const Table* table, const std::string& name, Value* value) {
  // A linear scan over every slot instead of a hash lookup, so keys match by content whatever
  // their hash. The first match in storage order wins.
  for (int32_t i = 0; i < table->capacity; i++) {
    const Entry& entry = table->entries[i];
    // A slot whose key is EMPTY_VAL is unused and skipped.
    if (entry.key != EMPTY_VAL && SameBytes(entry.key, name.data(), name.size())) {
      *value = entry.value;
      return true;
    }
  }
  return false;
}

// The n-th live entry of a table in storage order.
const Entry* LiveEntryAt(const Table* table, int64_t n) {
  // Counts only live slots. For example, with live keys in slots 2 and 5, n=1 returns slot 5. A
  // negative n never reaches 0, so it returns null.
  for (int32_t i = 0; i < table->capacity; i++) {
    const Entry& entry = table->entries[i];
    if (entry.key != EMPTY_VAL && n-- == 0) return &entry;
  }
  return nullptr;
}

// What a foreach variable shows: the iterator's current element.
Value IteratorElement(const ObjIterator* iterator) {
  const int32_t position = iterator->position;
  // A negative position yields nil without looking at the target.
  if (position < 0) return NIL_VAL;
  switch (iterator->target->kind) {
    case OBJ_STRING: {
      ObjString* string = (ObjString*)iterator->target;
      // A string element is a fresh one-character string from CopyString. It stays alive because
      // CollectionPause keeps collection off for the whole request.
      return position < string->length ? ObjValue(CopyString(string->chars + position, 1)) : NIL_VAL;
    }
    case OBJ_LIST: {
      const ObjList* list = (const ObjList*)iterator->target;
      return position < list->count ? list->items[position] : NIL_VAL;
    }
    case OBJ_ARRAY: {
      const ObjArray* array = (const ObjArray*)iterator->target;
      return position < array->count ? array->items[position] : NIL_VAL;
    }
    case OBJ_MAP: {
      // A map iterator shows the value of its position-th live entry, not the key.
      const Entry* entry = LiveEntryAt(&((const ObjMap*)iterator->target)->entries, position);
      return entry != nullptr ? entry->value : NIL_VAL;
    }
    default: return NIL_VAL;
  }
}

// A local of the innermost frame in scope at its current instruction, else a
// global. A local whose scope never ended (end offset 0) lasts to the end.
bool FindVariable(const std::string& name, Resolution* found) {
  DebuggerClient& client = Client();
  // Locals are searched only when a frame exists and debug info is loaded. Otherwise the lookup
  // goes straight to globals.
  if (vm.frameCount > 0 && client.info.loaded) {
    const CallFrame& frame = vm.frames[vm.frameCount - 1];
    const ObjFunction* function = frame.closure->function;
    const DebugFunction* record = client.info.FunctionById(function->recordId);
    // The instruction offset is the byte distance from the chunk's start to the frame's saved ip.
    // It is compared against each local's scope offsets.
    const int64_t offset = frame.ip - function->chunk.code;
    if (record != nullptr) {
      for (const DebugLocal& local : record->locals) {
        const bool open = local.endOffset == 0;
        // For a local with start 10 and end 40, offsets 10 through 40 match and 41 is skipped.
        // With end 0 the local is open, so any offset from 10 onward matches. The first local in
        // record order that passes is taken.
        if (local.name != name || offset < local.startOffset || (offset > local.endOffset && !open)) continue;
        // A slot that is negative or at or above the stack top is skipped, so the loop never reads
        // past live stack values.
        if (local.slot < 0 || frame.slots + local.slot >= vm.stackTop) continue;
        Value value = frame.slots[local.slot];
        // An iterator local is shown as its current element, not the iterator itself.
        if (IsObjKind(OBJ_ITERATOR, value)) value = IteratorElement(AsIterator(value));
        *found = {value, "local", local.startOffset, local.endOffset};
        return true;
      }
    }
  }
  Value value;
  // Globals are matched by the bytes of their key and reported with offsets 0,0.
  if (FindStringKey(&vm.globals, name, &value)) {
    *found = {value, "global", 0, 0};
    return true;
  }
  return false;
}

// The caller guarantees that path has at least one element. *name is set before the lookup, so it
// is filled even when the variable is not found.
std::optional<std::string> ResolveRoot(const json_value* path, Resolution* resolution, std::string* name) {
  const json_value* first = path->u.array.values[0];
  if (first->type != json_object) return "first 'path' element is not an object";
  const json_value* id = JsonMember(first, "id");
  if (id == nullptr || id->type != json_string) return "missing or invalid 'id' in first 'path' element";
  *name = JsonText(id);
  if (!FindVariable(*name, resolution)) return "base variable " + Quoted(*name) + " not found";
  return std::nullopt;
}

// Instances and maps are searched by string key and structs by declared field name. Abstracts are
// searched only when they expose debug properties. On success only resolution->current changes.
std::optional<std::string> ResolveMember(const json_value* member, Resolution* resolution) {
  if (member->type != json_string) return "'member' field in path is not a string";
  const std::string name = JsonText(member);
  const Value current = resolution->current;
  const std::string type = DebuggerTypeName(current);
  if (!IsObj(current)) {
    return "cannot access member of non-object type " + Quoted(type) + " for member " + Quoted(name);
  }
  Value found = NIL_VAL;
  bool ok = false;
  switch (ObjKindOf(current)) {
    case OBJ_INSTANCE: ok = FindStringKey(&AsInstance(current)->fields, name, &found); break;
    case OBJ_MAP: ok = FindStringKey(&AsMap(current)->entries, name, &found); break;
    case OBJ_STRUCT: {
      const ObjStruct* structure = AsStruct(current);
      const ObjStructDef* definition = structure->definition;
      // Bounded by both the struct's value count and the definition's field count, so neither
      // array is read past its length.
      for (int32_t i = 0; definition != nullptr && i < structure->count && i < definition->fieldCount; i++) {
        const ObjString* field = definition->fieldNames[i];
        if (field != nullptr && SameBytes(ObjValue(field), name.data(), name.size())) {
          found = structure->values[i];
          ok = true;
          break;
        }
      }
      break;
    }
    case OBJ_ABSTRACT:
      if (HasDebugProperties(AsAbstract(current))) {
        ok = DebuggerAbstractMember(AsAbstract(current), name, &found);
        break;
      }
      // An abstract without debug properties ends in the same unsupported-type error as other
      // kinds.
      [[fallthrough]];
    default: return "object type " + Quoted(type) + " does not support member access for " + Quoted(name);
  }
  if (!ok) return "member " + Quoted(name) + " not found in object of type " + Quoted(type);
  resolution->current = found;
  return std::nullopt;
}

std::optional<std::string> ResolveIndex(const json_value* index, Resolution* resolution) {
  const bool isInteger = index->type == json_integer;
  // JSON integers are cut to their low 32 bits and read as signed, so 4294967295 becomes -1 and is
  // then rejected as out of bounds.
  const int32_t position = isInteger ? (int32_t)(uint32_t)(uint64_t)index->u.integer : 0;
  // Text for messages: a decimal integer, a double-quoted string, or "N/A" for any other JSON
  // type.
  const std::string text = isInteger                      ? std::to_string(position)
                           : index->type == json_string ? "\"" + JsonText(index) + "\""
                                                        : "N/A";
  const Value current = resolution->current;
  const std::string type = DebuggerTypeName(current);
  if (!IsObj(current)) return "cannot apply index [" + text + "] to non-object type " + Quoted(type);
  switch (ObjKindOf(current)) {
    case OBJ_STRING: {
      ObjString* string = AsString(current);
      if (!isInteger) return std::string("string index must be numeric");
      if (position < 0 || position >= string->length) {
        return "index " + text + " out of bounds for string of length " + std::to_string(string->length);
      }
      // Like an iterator over a string, indexing makes a new one-character string.
      resolution->current = ObjValue(CopyString(string->chars + position, 1));
      return std::nullopt;
    }
    case OBJ_LIST: {
      const ObjList* list = AsList(current);
      if (!isInteger) return std::string("list index must be numeric");
      if (position < 0 || position >= list->count) {
        return "index " + text + " out of bounds for list of size " + std::to_string(list->count);
      }
      resolution->current = list->items[position];
      return std::nullopt;
    }
    case OBJ_ARRAY: {
      const ObjArray* array = AsArray(current);
      if (!isInteger) return std::string("array index must be numeric");
      if (position < 0 || position >= array->count) {
        return "index " + text + " out of bounds for array with " + std::to_string(array->count) + " items";
      }
      resolution->current = array->items[position];
      return std::nullopt;
    }
    case OBJ_MAP: {
      const Table* entries = &AsMap(current)->entries;
      Value found;
      bool ok;
      if (isInteger) {
        // An integer index is looked up as an integer key through the table's hash. A string index
        // is matched by content through FindStringKey.
        ok = TableGet(entries, IntValue(position), &found);
      } else if (index->type == json_string) {
        ok = FindStringKey(entries, JsonText(index), &found);
      } else {
        return std::string("map key from JSON must be numeric or string");
      }
      if (!ok) return "key " + text + " not found in map";
      resolution->current = found;
      return std::nullopt;
    }
    default: return "object type " + Quoted(type) + " does not support index access for index [" + text + "]";
  }
}

// The first "member" or "index" key in the element's own member order decides the step. Any other
// keys are ignored.
std::optional<std::string> ResolvePath(const json_value* element, size_t position, Resolution* resolution) {
  if (element->type != json_object) return "path element at index " + std::to_string(position) + " is not an object";
  for (unsigned i = 0; i < element->u.object.length; i++) {
    const json_object_entry& entry = element->u.object.values[i];
    const std::string name(entry.name, entry.name_length);
    if (name == "member") return ResolveMember(entry.value, resolution);
    if (name == "index") return ResolveIndex(entry.value, resolution);
  }
  return "path element at index " + std::to_string(position) + " lacks 'member' or 'index' key";
}

const json_value* IntegerIndexOf(const json_value* element) {
  // Yields the index only for an object whose "index" is an integer. Anything else is null, which
  // ends a run of array indexes.
  const json_value* index = element->type == json_object ? JsonMember(element, "index") : nullptr;
  return index != nullptr && index->type == json_integer ? index : nullptr;
}

// Consecutive integer indexes into a multi-dimensional array, row-major.
// False (nothing consumed) when they do not address an element.
bool ResolveArrayIndex(const json_value* path, size_t* position, Resolution* resolution) {
  // The caller has already checked that current is an array.
  const ObjArray* array = AsArray(resolution->current);
  std::vector<int64_t> indexes;
  for (size_t i = *position; i < path->u.array.length && indexes.size() < kMaxArrayIndexes; i++) {
    const json_value* index = IntegerIndexOf(path->u.array.values[i]);
    if (index == nullptr) break;
    // Each index is cut to 32 signed bits, as in ResolveIndex, so a wrapped negative fails the
    // bounds check below.
    indexes.push_back((int32_t)(uint32_t)(uint64_t)index->u.integer);
  }
  // With fewer indexes than dimensions, nothing is consumed. The caller then applies the first
  // index alone as a linear position. Extra indexes beyond dimCount are left for later path steps.
  if (array->dimCount == 0 || indexes.size() < array->dimCount) return false;
  int64_t linear = 0;
  for (uint8_t k = 0; k < array->dimCount; k++) {
    // A dimension size that is not an int counts as 0, so every index into it fails.
    const int64_t size = IsInt(array->dims[k]) ? AsInt(array->dims[k]) : 0;
    if (indexes[k] < 0 || indexes[k] >= size) return false;
    // Row-major: for dims 3x4 and indexes [2,1], linear goes 0*3+2=2, then 2*4+1=9.
    linear = linear * size + indexes[k];
  }
  // The combined position must also lie below the element count actually stored.
  if (linear >= array->count) return false;
  resolution->current = array->items[linear];
  *position += array->dimCount - 1;
  return true;
}

bool IsSpriteValue(Value value) {
  return IsObjKind(OBJ_ABSTRACT, value) && AsAbstract(value)->subtype == ABSTRACT_SPRITE;
}

// The sprite list member named by the last path element, if that is what it is.
std::optional<std::string> SpriteListMemberAt(const json_value* element, Value current) {
  // Only a sprite value followed by a "member" that DebuggerIsSpriteListMember accepts qualifies.
  // Everything else returns nullopt so normal resolution proceeds.
  if (!IsSpriteValue(current) || element->type != json_object) return std::nullopt;
  const json_value* member = JsonMember(element, "member");
  if (member == nullptr || member->type != json_string) return std::nullopt;
  const std::string name = JsonText(member);
  if (!DebuggerIsSpriteListMember(name)) return std::nullopt;
  return name;
}

JsonNode* DimensionsJson(const ObjArray* array) {
  JsonNode* dimensions = JsonArrayNew(array->dimCount);
  for (uint8_t k = 0; dimensions != nullptr && k < array->dimCount; k++) {
    // A dimension that is not an int is reported as 0.
    JsonArrayAdd(dimensions, JsonIntegerNew(IsInt(array->dims[k]) ? AsInt(array->dims[k]) : 0));
  }
  return dimensions;
}

JsonNode* Description(Value value, const Resolution& resolution) {
  const ValueDescription shown = DebuggerValueText(value, kValueDepth);
  // Nine slots: value, type, scope, both offsets, total_items, dimensions, plus room for what
  // DebuggerAddRefInfo adds.
  JsonNode* description = JsonObjectNew(9);
  if (description == nullptr) return nullptr;
  AddText(description, "value", shown.text);
  AddText(description, "type", shown.type);
  AddText(description, "scope", resolution.scope);
  AddInteger(description, "startOffset", resolution.startOffset);
  AddInteger(description, "endOffset", resolution.endOffset);
  AddInteger(description, "total_items", shown.totalItems);
  // Arrays also report their dimension sizes so the client can lay out multi-dimensional pages.
  if (IsObjKind(OBJ_ARRAY, value)) AddMember(description, "dimensions", DimensionsJson(AsArray(value)));
  DebuggerAddRefInfo(description, value);
  return description;
}

// {"request_id"?, key: body}, serialised whatever its size; empty when memory ran out.
std::string RawReply(const RequestId& id, const std::string& key, JsonNode* body) {
  JsonNode* reply = NewReply(id);
  if (reply == nullptr || body == nullptr || !AddMember(reply, SafeText(key, kDebugPayloadMax).c_str(), body)) {
    // When reply or body is null, the body is freed here because it was never handed to a parent
    // object.
    if (reply == nullptr || body == nullptr) JsonValueFree(body);
    JsonValueFree(reply);
    return std::string();
  }
  std::string text = PackedJson(reply);
  JsonValueFree(reply);
  return text;
}

std::string Reply(const RequestId& id, const std::string& key, JsonNode* body) {
  const std::string text = RawReply(id, key, body);
  // An empty text means allocation failed and becomes a fixed error. Oversized text becomes the
  // short frame-size error.
  if (text.empty()) return Error("failed to build final root object", id);
  if (text.size() > kDebugPayloadMax) return Error("reply too large for one frame", id);
  return text;
}

// lastWins picks which of duplicate "request_id" keys counts. For
// {"request_id":5,"request_id":"x"}, first-wins gives 5 while last-wins gives no id, since a
// non-integer resets it.
RequestId ReadRequestId(const json_value* root, bool lastWins) {
  RequestId id;
  for (unsigned i = 0; i < root->u.object.length; i++) {
    const json_object_entry& entry = root->u.object.values[i];
    if (std::string(entry.name, entry.name_length) != "request_id") continue;
    if (entry.value->type == json_integer) {
      const int32_t value = (int32_t)(uint32_t)(uint64_t)entry.value->u.integer;
      // -1 is read as "no id", so a request with id -1 is answered without one.
      id = {value != -1, value};
    } else {
      id = RequestId();
    }
    if (!lastWins) break;
  }
  return id;
}

// A walk of the path from its second element. On success *special holds the
// sprite list member that ended it, if one did.
std::optional<std::string> WalkPath(const json_value* path, Resolution* resolution, std::string* special) {
  const size_t length = path->u.array.length;
  // Element 0 was already used by ResolveRoot. ResolveArrayIndex may advance i by more than one.
  for (size_t i = 1; i < length; i++) {
    const json_value* element = path->u.array.values[i];
    // On an array, a run of integer indexes is first tried as one multi-dimensional lookup. If
    // that fails, the element is resolved alone.
    if (IsObjKind(OBJ_ARRAY, resolution->current) && IntegerIndexOf(element) != nullptr &&
        ResolveArrayIndex(path, &i, resolution)) {
      continue;
    }
    // A sprite list member is recognised only as the final element. Earlier it goes through
    // ResolveMember like any other member.
    if (i == length - 1) {
      if (std::optional<std::string> member = SpriteListMemberAt(element, resolution->current)) {
        *special = *member;
        return std::nullopt;
      }
    }
    // The walk stops at the first element that fails, and that element's message becomes the
    // reply.
    if (std::optional<std::string> error = ResolvePath(element, i, resolution)) return error;
  }
  return std::nullopt;
}

// The root variable, then the rest of the path.
std::optional<std::string> Resolve(const json_value* path, Resolution* resolution, std::string* name,
                                   std::string* spriteMember) {
  // Stops before the walk if the root variable is missing.
  if (std::optional<std::string> error = ResolveRoot(path, resolution, name)) return error;
  return WalkPath(path, resolution, spriteMember);
}

// One item of a page, or none when memory ran out.
JsonNode* PageItem(Value value, int64_t position) {
  // Holds index, value and type, plus whatever DebuggerAddRefInfo adds.
  JsonNode* item = JsonObjectNew(5);
  if (item == nullptr) return nullptr;
  const ValueDescription shown = DebuggerValueText(value, kValueDepth);
  AddInteger(item, "index", position);
  AddText(item, "value", shown.text);
  AddText(item, "type", shown.type);
  DebuggerAddRefInfo(item, value);
  return item;
}

JsonNode* PropertyItem(const std::string& property, Value value, int64_t position) {
  JsonNode* item = JsonObjectNew(6);
  if (item == nullptr) return nullptr;
  const ValueDescription shown = DebuggerValueText(value, kValueDepth);
  AddText(item, "property", property);
  AddText(item, "value", shown.text);
  AddText(item, "type", shown.type);
  AddInteger(item, "index", position);
  DebuggerAddRefInfo(item, value);
  return item;
}

JsonNode* MapItem(const Entry& entry, int64_t position) {
  JsonNode* item = JsonObjectNew(7);
  if (item == nullptr) return nullptr;
  // Map keys and values in pages are described at depth 2.
  const ValueDescription key = DebuggerValueText(entry.key, kMapItemDepth);
  const ValueDescription value = DebuggerValueText(entry.value, kMapItemDepth);
  AddInteger(item, "index", position);
  AddText(item, "key", key.text);
  AddText(item, "key_type", key.type);
  AddText(item, "value", value.text);
  AddText(item, "value_type", value.type);
  DebuggerAddRefInfo(item, entry.value);
  return item;
}

// Walks the items of a page in order, handing each to `take` until it
// refuses one (the frame is full).
template <typename Take>
void WalkPageItems(Value value, int64_t first, int64_t end, Take take) {
  switch (ObjKindOf(value)) {
    case OBJ_LIST:
    case OBJ_ARRAY: {
      // Lists and arrays share one loop. A multi-dimensional array is paged by linear storage
      // position.
      const Value* items = IsList(value) ? AsList(value)->items : AsArray(value)->items;
      for (int64_t i = first; i < end; i++) {
        if (!take(PageItem(items[i], i))) return;
      }
      return;
    }
    case OBJ_STRING: {
      const ObjString* string = AsString(value);
      for (int64_t i = first; i < end; i++) {
        JsonNode* item = JsonObjectNew(3);
        if (item != nullptr) {
          AddInteger(item, "index", i);
          // Each item is one byte, so a multi-byte UTF-8 character spreads over several items.
          AddText(item, "value", std::string(1, string->chars[i]));
          AddText(item, "type", "char");
        }
        if (!take(item)) return;
      }
      return;
    }
    case OBJ_MAP:
    case OBJ_INSTANCE: {
      const bool isMap = IsMap(value);
      const Table* table = isMap ? &AsMap(value)->entries : &AsInstance(value)->fields;
      int64_t live = 0;
      // Positions count only live entries, as TableLiveCount does for the total. Scanning stops
      // once end live entries have been seen.
      for (int32_t i = 0; i < table->capacity && live < end; i++) {
        const Entry& entry = table->entries[i];
        if (entry.key == EMPTY_VAL) continue;
        if (live >= first) {
          JsonNode* item = isMap ? MapItem(entry, live)
                                 : PropertyItem(IsString(entry.key) ? DebuggerMapKeyText(entry.key) : "unknown_key",
                                                entry.value, live);
          if (!take(item)) return;
        }
        live++;
      }
      return;
    }
    case OBJ_STRUCT: {
      const ObjStruct* structure = AsStruct(value);
      const ObjStructDef* definition = structure->definition;
      for (int64_t i = first; i < end; i++) {
        // Values beyond the definition's field names, or with no definition, are labelled
        // "unknown_field".
        const ObjString* name = definition != nullptr && i < definition->fieldCount ? definition->fieldNames[i] : nullptr;
        if (!take(PropertyItem(name != nullptr ? std::string(name->chars, name->length) : "unknown_field",
                               structure->values[i], i))) {
          return;
        }
      }
      return;
    }
    case OBJ_ABSTRACT: {
      // The property list is built once per walk. The loop is also capped by its actual size in
      // case it is shorter than end.
      const std::vector<AbstractPageItem> properties = AbstractPageItems(AsAbstract(value));
      for (int64_t i = first; i < end && i < (int64_t)properties.size(); i++) {
        JsonNode* item = JsonObjectNew(4);
        if (item != nullptr) {
          AddText(item, "property", properties[i].property);
          AddText(item, "value", properties[i].value);
          AddText(item, "type", properties[i].type);
          AddInteger(item, "index", i);
        }
        if (!take(item)) return;
      }
      return;
    }
    default: return;
  }
}

int64_t PageTotal(Value value) {
  // The item count for each pageable kind. -1 for other kinds, which PageReply turns into an
  // internal error.
  switch (ObjKindOf(value)) {
    case OBJ_LIST: return AsList(value)->count;
    case OBJ_ARRAY: return AsArray(value)->count;
    case OBJ_STRING: return AsString(value)->length;
    case OBJ_MAP: return TableLiveCount(&AsMap(value)->entries);
    case OBJ_INSTANCE: return TableLiveCount(&AsInstance(value)->fields);
    case OBJ_STRUCT: return AsStruct(value)->count;
    case OBJ_ABSTRACT: return AbstractPropertyCount(AsAbstract(value));
    default: return -1;
  }
}

// The page's members before its items, in their order.
JsonNode* PageHead(Value value, const char* scope, int32_t page, int32_t size, int64_t total, bool outOfRange) {
  JsonNode* head = JsonObjectNew(12);
  if (head == nullptr) return nullptr;
  const ObjKind kind = ObjKindOf(value);
  // Instances and structs get fixed type names. Every other kind uses DebuggerTypeName.
  AddText(head, "type", kind == OBJ_INSTANCE ? "instance" : kind == OBJ_STRUCT ? "struct" : DebuggerTypeName(value));
  AddText(head, "scope", scope);
  AddInteger(head, "page_index", page);
  AddInteger(head, "page_size", size);
  AddInteger(head, "total_items", total);
  if (kind == OBJ_ARRAY) AddMember(head, "dimensions", DimensionsJson(AsArray(value)));
  DebuggerAddRefInfo(head, value);
  // An out-of-range page is still a normal page with no items, flagged by this member.
  if (outOfRange) AddText(head, "error", "page_out_of_range");
  return head;
}

// The page reply, its items trimmed from the end when all of them would not
// fit one frame (the page then says "trimmed": true).
std::string PageReply(const RequestId& id, const std::string& expression, Value value, const char* scope,
                      int32_t page, int32_t size) {
  const int64_t total = PageTotal(value);
  if (total < 0) return ErrorReply(nullptr, "internal_error_generating_page_object", "error", id);
  // 64-bit arithmetic keeps page*size from overflowing int32. For page 2, size 10 and total 25:
  // first is 20, end is min(25,30)=25, giving five items.
  const int64_t first = (int64_t)page * size;
  const int64_t end = std::min<int64_t>(total, (int64_t)size * ((int64_t)page + 1));
  // Page 3 of that example has first 30 >= 25, so it is out of range, as is any negative page. An
  // empty collection is never out of range; it just has no items.
  const bool outOfRange = total >= 1 && (page < 0 || first >= total);

  // The most the reply takes without its items, "trimmed" included.
  JsonNode* probe = PageHead(value, scope, page, size, total, outOfRange);
  // The probe carries "trimmed" and an empty "items", so its size bounds everything in the reply
  // except the item bytes.
  if (probe == nullptr || !JsonObjectAdd(probe, "trimmed", JsonBooleanNew(true)) ||
      !JsonObjectAdd(probe, "items", JsonArrayNew(0))) {
    JsonValueFree(probe);
    return std::string();
  }
  // RawReply consumes and frees the probe.
  const size_t probeSize = RawReply(id, expression, probe).size();
  // Empty means memory ran out. It is returned as empty so the caller reports the allocation
  // failure.
  if (probeSize == 0) return std::string();
  if (probeSize > kDebugPayloadMax) return Error("reply too large for one frame", id);
  // What is left of the frame for the items' packed bytes.
  const size_t budget = kDebugPayloadMax - probeSize;

  std::vector<JsonNode*> items;
  size_t used = 0;
  bool trimmed = false;
  if (!outOfRange && first < end) {
    WalkPageItems(value, first, end, [&](JsonNode* item) {
      if (item == nullptr) return true;  // left out, as a node that can't be allocated is
      // Each item costs its packed size plus one separating comma after the first. Items of 40 and
      // 35 bytes use 40+36=76.
      const size_t bytes = PackedJson(item).size() + (items.empty() ? 0 : 1);
      // The first item that does not fit ends the walk. Later smaller items are not tried, so the
      // page stays a contiguous prefix.
      if (used + bytes > budget) {
        JsonValueFree(item);
        trimmed = true;
        return false;
      }
      used += bytes;
      items.push_back(item);
      return true;
    });
  }
  // The head is built again because the probe was freed while being measured.
  JsonNode* body = PageHead(value, scope, page, size, total, outOfRange);
  JsonNode* array = JsonArrayNew((uint32_t)items.size());
  if (body == nullptr || array == nullptr) {
    for (JsonNode* item : items) JsonValueFree(item);
    JsonValueFree(body);
    JsonValueFree(array);
    return ErrorReply(nullptr, "internal_error_generating_page_object", "error", id);
  }
  for (JsonNode* item : items) JsonArrayAdd(array, item);
  if (trimmed) AddMember(body, "trimmed", JsonBooleanNew(true));
  AddMember(body, "items", array);
  // Reply checks the size once more. The budget already leaves room for the items.
  return Reply(id, expression, body);
}

// Accepts exactly the kinds PageTotal counts.
bool IsPageable(Value value) {
  if (!IsObj(value)) return false;
  switch (ObjKindOf(value)) {
    case OBJ_INSTANCE:
    case OBJ_STRING:
    case OBJ_LIST:
    case OBJ_MAP:
    case OBJ_ARRAY:
    case OBJ_ABSTRACT:
    case OBJ_STRUCT: return true;
    default: return false;
  }
}

}  // namespace

std::string DebuggerGetVariable(const std::string& payload) {
  if (payload.empty()) return Error("invalid request - missing data");
  ParsedJson root = ParseJson(payload);
  // Errors raised before the id is read carry no "request_id".
  if (root == nullptr) return Error("malformed JSON request");
  if (root->type != json_object) return Error("JSON root is not an object");
  // Among duplicate "request_id" keys, the first wins here, whereas page requests take the last.
  const RequestId id = ReadRequestId(root.get(), false);
  const json_value* expression = JsonMember(root.get(), "expression");
  if (expression == nullptr || expression->type != json_string) return Error("missing or invalid 'expression' field", id);
  const json_value* path = JsonMember(root.get(), "path");
  if (path == nullptr || path->type != json_array) return Error("missing or invalid 'path' field", id);
  if (path->u.array.length == 0) return Error("'path' array is empty", id);
  const std::string key = JsonText(expression);

  // Collection stays off until the function returns, covering both the resolution and the building
  // of the reply.
  CollectionPause pause;
  Resolution resolution;
  std::string name;
  std::string spriteMember;
  if (std::optional<std::string> error = Resolve(path, &resolution, &name, &spriteMember)) return Error(*error, id);
  // A path ending at a sprite list member is answered by the sprite's own description of that
  // member.
  if (!spriteMember.empty()) {
    return Reply(id, key,
                 DebuggerSpriteMemberValue(AsAbstract(resolution.current), spriteMember, resolution.scope,
                                           resolution.startOffset, resolution.endOffset));
  }
  if (path->u.array.length == 1) {
    // A bare variable is answered only when debugging is on and its info is loaded. Otherwise the
    // error is keyed by the expression with type "variable_not_found".
    if (!vm.debugger.debugMode || !vm.debugger.infoLoaded) {
      return ErrorReply(&key, "base variable " + Quoted(name) + " not found", "variable_not_found", id);
    }
    // A bare variable's reply is keyed by the variable name. Longer paths below are keyed by the
    // expression.
    return Reply(id, name, Description(resolution.current, resolution));
  }
  return Reply(id, key, Description(resolution.current, resolution));
}

std::string DebuggerGetVariablePage(const std::string& payload) {
  // Unlike single values, pages are refused outright when the debugger is not active.
  if (!vm.debugger.debugMode) return Error("debugger not active");
  if (payload.empty()) return Error("invalid page request (path) - missing data");
  ParsedJson root = ParseJson(payload);
  if (root == nullptr) return Error("malformed JSON for page request (path)");
  if (root->type != json_object) return Error("JSON root for page request (path) is not an object");
  const RequestId id = ReadRequestId(root.get(), true);
  const json_value* expression = JsonMember(root.get(), "expression");
  const json_value* path = JsonMember(root.get(), "path");
  const json_value* page = JsonMember(root.get(), "page");
  if (expression == nullptr || expression->type != json_string || path == nullptr || path->type != json_array ||
      path->u.array.length == 0 || page == nullptr || page->type != json_integer) {
    return Error("missing or invalid 'expression', 'path', or 'page' field", id);
  }
  const json_value* sizeValue = JsonMember(root.get(), "size");
  int32_t size = kDefaultPageSize;
  // Sizes above INT32_MAX are clamped to it. Zero, negatives and non-integers leave the default of
  // 10.
  if (sizeValue != nullptr && sizeValue->type == json_integer && sizeValue->u.integer >= 1) {
    size = sizeValue->u.integer > INT32_MAX ? INT32_MAX : (int32_t)sizeValue->u.integer;
  }
  // The page index is cut to 32 signed bits, so very large values can wrap to negative and read as
  // out of range.
  const int32_t pageIndex = (int32_t)(uint32_t)(uint64_t)page->u.integer;
  const std::string key = JsonText(expression);

  CollectionPause pause;
  Resolution resolution;
  std::string name;
  std::string spriteMember;
  if (std::optional<std::string> error = Resolve(path, &resolution, &name, &spriteMember)) return Error(*error, id);
  if (!spriteMember.empty()) {
    JsonNode* memberPage =
        DebuggerSpriteMemberPage(AsAbstract(resolution.current), spriteMember, pageIndex, size, resolution.scope);
    // The sprite page is a single node, so there is no trimming here. Reply still replaces it with
    // an error if it would exceed the frame.
    if (memberPage == nullptr) return ErrorReply(&key, "internal_error_generating_page_object", "error", id);
    const std::string reply = Reply(id, key, memberPage);
    // Reply returns empty only when building the reply ran out of memory, which is reported as an
    // out_of_memory error.
    return reply.empty() ? ErrorReply(&key, "out_of_memory", "error", id) : reply;
  }
  if (!IsPageable(resolution.current)) {
    // The error's type member carries the type name of the value reached, so the client can see
    // what it pointed at.
    return ErrorReply(nullptr, "not_a_collection_at_path", DebuggerTypeName(resolution.current).c_str(), id);
  }
  const std::string reply = PageReply(id, key, resolution.current, resolution.scope, pageIndex, size);
  // PageReply returns empty only on allocation failure while measuring the probe.
  return reply.empty() ? Error("memory allocation for final response failed", id) : reply;
}
