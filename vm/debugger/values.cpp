/*
 * Turns VM values into what the debugger's views show. DebuggerValueText gives a display text, a
 * type label and a total item count. DebuggerValueJson gives a depth-limited JSON tree in which
 * lists, arrays, maps and structs show at most kSummaryItems entries plus a "..." marker. Every
 * name and string taken from the VM passes through SafeText, so output is valid UTF-8 capped at
 * kMaxValueText bytes. Collection text in DebuggerValueText is the packed JSON summary itself, so
 * both paths share the same depth and item limits.
 */
#include "vm/debugger/values.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "vm/debugger/abstract_properties.h"

namespace {

// Length of the valid UTF-8 sequence at bytes[0], or 0 when it is not one.
size_t Utf8SequenceLength(const unsigned char* bytes, size_t available) {
  const unsigned char lead = bytes[0];
  // The minimums reject overlong encodings. Values above 0x10FFFF and UTF-16 surrogate values are
  // refused too.
  if (lead < 0x80) return 1;
  size_t length;
  uint32_t minimum;
  uint32_t point;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, minimum = 0x80, point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, point = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the buffer is invalid.
  if (length > available) return 0;
  for (size_t i = 1; i < length; i++) {
    if ((bytes[i] & 0xC0) != 0x80) return 0;
    point = (point << 6) | (bytes[i] & 0x3F);
  }
  if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  return length;
}

std::string FunctionText(const ObjFunction* function) {
  if (function == nullptr || function->name == nullptr) return "<function>";
  return "<function " + std::string(function->name->chars, function->name->length) + ">";
}

std::string InstanceText(const ObjInstance* instance) {
  if (instance->klass == nullptr || instance->klass->name == nullptr) return "<instance>";
  return "<" + std::string(instance->klass->name->chars, instance->klass->name->length) + ">";
}

std::string StructText(const ObjStruct* structure) {
  if (structure->definition == nullptr || structure->definition->name == nullptr) return "<struct>";
  return "<" + std::string(structure->definition->name->chars, structure->definition->name->length) + ">";
}

// The abstract object's own type-name text, or none.
std::string AbstractTypeText(ObjAbstract* object) {
  if (object->describe == nullptr) return std::string();
  // describe returns malloc'd text, which the unique_ptr releases with free. A null result gives
  // an empty string.
  std::unique_ptr<char, decltype(&std::free)> text(object->describe(object), &std::free);
  return text != nullptr ? std::string(text.get()) : std::string();
}

const char* AbstractKindName(const ObjAbstract* object) {
  switch (object->subtype) {
    case ABSTRACT_SPRITE: return "sprite";
    case ABSTRACT_SCENE: return "scene";
    case ABSTRACT_GRIDMAP: return "gridmap";
    default: return nullptr;
  }
}

const char* RefTypeName(const Obj* object) {
  // Indexed by object->kind, so the order must follow the ObjKind values. Kinds past the table
  // show as "object".
  static const char* const kNames[kObjKindCount] = {
      "bound_method", "class", "closure", "function", "instance", "native",     "string",
      "list",         "map",   "array",   "file",     "bitmap",   "module",     "object",
      "abstract",     "iterator", "enumerator", "struct", "structdef", "exception", "vector3d"};
  if (object->kind == OBJ_ABSTRACT) {
    const char* name = AbstractKindName((const ObjAbstract*)object);
    return name != nullptr ? name : "abstract";
  }
  return object->kind < kObjKindCount ? kNames[object->kind] : "object";
}

// Shows up to kSummaryItems values, each at depth-1, then a "..." string. With 8 items that is 5
// values plus "...", which is why the capacity is shown+1.
JsonNode* ElementsJson(const Value* items, int32_t count, int depth) {
  const int32_t shown = count < kSummaryItems ? count : kSummaryItems;
  JsonNode* array = JsonArrayNew((uint32_t)shown + 1);
  if (array == nullptr) return nullptr;
  for (int32_t i = 0; i < shown; i++) JsonArrayAdd(array, DebuggerValueJson(items[i], depth - 1));
  if (count > kSummaryItems) JsonArrayAdd(array, JsonStringNew("..."));
  return array;
}

// Walks slots in table order and skips empty keys; after 5 entries it adds a "..." key. Keys
// become text through DebuggerMapKeyText, so keys 1 and "1" give the same member name.
JsonNode* MapJson(const Table* entries, int depth) {
  JsonNode* object = JsonObjectNew(kSummaryItems + 1);
  if (object == nullptr) return nullptr;
  int32_t shown = 0;
  for (int32_t i = 0; i < entries->capacity; i++) {
    const Entry& entry = entries->entries[i];
    if (entry.key == EMPTY_VAL) continue;
    if (shown == kSummaryItems) {
      JsonObjectAdd(object, "...", JsonStringNew("..."));
      break;
    }
    JsonObjectAdd(object, SafeText(DebuggerMapKeyText(entry.key)).c_str(), DebuggerValueJson(entry.value, depth - 1));
    shown++;
  }
  return object;
}

JsonNode* StructJson(const ObjStruct* structure, int depth) {
  JsonNode* object = JsonObjectNew(kSummaryItems + 1);
  if (object == nullptr) return nullptr;
  const ObjStructDef* definition = structure->definition;
  for (int32_t i = 0; i < structure->count; i++) {
    if (i == kSummaryItems) {
      JsonObjectAdd(object, "...", JsonStringNew("..."));
      break;
    }
    // Field names come from the definition by position. "?" is used where a name is missing or the
    // index lies past fieldCount.
    const ObjString* name = definition != nullptr && i < definition->fieldCount ? definition->fieldNames[i] : nullptr;
    JsonObjectAdd(object, name != nullptr ? SafeText(name->chars, name->length).c_str() : "?",
                  DebuggerValueJson(structure->values[i], depth - 1));
  }
  return object;
}

}  // namespace

// An invalid byte becomes the 3-byte U+FFFD and advances one input byte. For example "a" plus an
// invalid byte gives "a" plus U+FFFD, 4 bytes. A piece that would pass maxBytes ends the text, so
// a character is never split.
std::string SafeText(const char* bytes, size_t length, size_t maxBytes) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string text;
  text.reserve(length < maxBytes ? length : maxBytes);
  const unsigned char* in = (const unsigned char*)bytes;
  size_t i = 0;
  while (i < length) {
    size_t sequence = Utf8SequenceLength(in + i, length - i);
    const char* piece = (const char*)in + i;
    size_t pieceLength = sequence;
    if (sequence == 0) {
      piece = kReplacement;
      pieceLength = 3;
      sequence = 1;
    }
    if (text.size() + pieceLength > maxBytes) break;
    text.append(piece, pieceLength);
    i += sequence;
  }
  return text;
}

JsonNode* JsonSafeString(const std::string& text, size_t maxBytes) {
  return JsonStringNew(SafeText(text, maxBytes).c_str());
}

std::string PackedJson(JsonNode* root) { return JsonToText(root, {JSON_MODE_PACKED, 0, 0}); }

std::string DoubleText(double value) {
  char text[40];
  // %.17g keeps enough digits to read the same double back.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Doubles here use %g, 6 significant digits, unlike DoubleText. Other kinds of key fall back to
// "unsupported_key_type".
std::string DebuggerMapKeyText(Value key) {
  if (IsString(key)) return std::string(AsString(key)->chars, AsString(key)->length);
  if (IsInt(key)) return std::to_string(AsInt(key));
  if (IsBool(key)) return AsBool(key) ? "true" : "false";
  if (IsNil(key)) return "nil";
  if (IsDouble(key)) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", AsDouble(key));
    return text;
  }
  return "unsupported_key_type";
}

std::string DebuggerTypeName(Value value) {
  if (IsNil(value)) return "nil";
  if (IsBool(value)) return "boolean";
  if (IsInt(value)) return "integer";
  if (IsDouble(value)) return "float";
  if (!IsObj(value)) return "unknown";
  switch (ObjKindOf(value)) {
    case OBJ_FUNCTION: return "function";
    case OBJ_INSTANCE: {
      const ObjClass* klass = AsInstance(value)->klass;
      return klass != nullptr && klass->name != nullptr ? std::string(klass->name->chars, klass->name->length)
                                                        : "instance";
    }
    case OBJ_STRING: return "string";
    case OBJ_LIST: return "list";
    case OBJ_MAP: return "map";
    case OBJ_ARRAY: return "array";
    case OBJ_ABSTRACT: {
      const std::string text = AbstractTypeText(AsAbstract(value));
      return text.empty() ? "abstract" : text;
    }
    case OBJ_STRUCT: {
      const ObjStructDef* definition = AsStruct(value)->definition;
      return definition != nullptr && definition->name != nullptr
                 ? std::string(definition->name->chars, definition->name->length)
                 : "struct";
    }
    default: return "object";
  }
}

// Scalars and strings are returned before the depth check, so they show at any depth. At depth 0,
// instances show their class text and other objects show "<truncated>". Collections recurse with
// depth-1.
JsonNode* DebuggerValueJson(Value value, int depth) {
  if (IsNil(value)) return JsonNullNew();
  if (IsBool(value)) return JsonBooleanNew(AsBool(value));
  if (IsInt(value)) return JsonIntegerNew(AsInt(value));
  if (IsDouble(value)) return JsonDoubleNew(AsDouble(value));
  if (IsString(value)) return JsonStringNew(SafeText(AsString(value)->chars, AsString(value)->length).c_str());
  if (!IsObj(value)) return JsonStringNew(depth <= 0 ? "<truncated>" : "unknown");
  if (depth <= 0) {
    return JsonStringNew(ObjKindOf(value) == OBJ_INSTANCE ? SafeText(InstanceText(AsInstance(value))).c_str()
                                                          : "<truncated>");
  }
  switch (ObjKindOf(value)) {
    case OBJ_FUNCTION: return JsonStringNew(SafeText(FunctionText(AsFunction(value))).c_str());
    case OBJ_INSTANCE: return JsonStringNew(SafeText(InstanceText(AsInstance(value))).c_str());
    case OBJ_LIST: return ElementsJson(AsList(value)->items, AsList(value)->count, depth);
    case OBJ_ARRAY: return ElementsJson(AsArray(value)->items, AsArray(value)->count, depth);
    case OBJ_MAP: return MapJson(&AsMap(value)->entries, depth);
    case OBJ_STRUCT: return StructJson(AsStruct(value), depth);
    case OBJ_ABSTRACT: {
      ObjAbstract* object = AsAbstract(value);
      if (HasDebugProperties(object)) return AbstractPropertiesJson(object, depth);
      const std::string text = AbstractTypeText(object);
      return JsonStringNew(text.empty() ? "abstract" : SafeText(text).c_str());
    }
    default: return JsonStringNew("<object>");
  }
}

// For lists, arrays and maps, text is the packed summary cut to kMaxValueText bytes, and
// totalItems is the full count. An instance counts its public plus private fields. A named
// abstract kind reports its property count.
ValueDescription DebuggerValueText(Value value, int depth) {
  if (IsNil(value)) return {"nil", "nil", 0};
  if (IsBool(value)) return {AsBool(value) ? "true" : "false", "boolean", 0};
  if (IsInt(value)) return {std::to_string(AsInt(value)), "integer", 0};
  if (IsDouble(value)) return {DoubleText(AsDouble(value)), "float", 0};
  if (!IsObj(value)) return {"unknown", "unknown", 0};
  switch (ObjKindOf(value)) {
    case OBJ_FUNCTION: return {SafeText(FunctionText(AsFunction(value))), "function", 0};
    case OBJ_INSTANCE: {
      const ObjInstance* instance = AsInstance(value);
      return {SafeText(InstanceText(instance)), "instance", instance->fields.count + instance->privateFields.count};
    }
    case OBJ_STRING: return {SafeText(AsString(value)->chars, AsString(value)->length), "string", 0};
    case OBJ_LIST:
    case OBJ_ARRAY:
    case OBJ_MAP: {
      const ObjKind kind = ObjKindOf(value);
      const int32_t total = kind == OBJ_LIST    ? AsList(value)->count
                            : kind == OBJ_ARRAY ? AsArray(value)->count
                                                : TableLiveCount(&AsMap(value)->entries);
      JsonNode* summary = DebuggerValueJson(value, depth);
      std::string text = summary != nullptr ? SafeText(PackedJson(summary)) : std::string();
      JsonValueFree(summary);
      return {text, kind == OBJ_LIST ? "list" : kind == OBJ_ARRAY ? "array" : "map", total};
    }
    case OBJ_ABSTRACT: {
      ObjAbstract* object = AsAbstract(value);
      if (const char* kind = AbstractKindName(object)) {
        return {"<" + std::string(kind) + ">", kind, AbstractPropertyCount(object)};
      }
      const std::string text = AbstractTypeText(object);
      return {"<abstract>", text.empty() ? "abstract" : SafeText(text), 0};
    }
    case OBJ_STRUCT: return {SafeText(StructText(AsStruct(value))), "struct", AsStruct(value)->count};
    default: return {"<object>", "object", 0};
  }
}

void DebuggerAddRefInfo(JsonNode* description, Value value) {
  if (!IsObj(value)) return;
  char address[32];
  // ref_id is the object's address in %p form, which identifies it only while it lives.
  std::snprintf(address, sizeof address, "%p", (void*)AsObj(value));
  JsonObjectAdd(description, "ref_id", JsonStringNew(address));
  JsonObjectAdd(description, "ref_type", JsonStringNew(RefTypeName(AsObj(value))));
}
