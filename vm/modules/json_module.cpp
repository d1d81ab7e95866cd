// The JSON native module: parse (json-parser) and stringify (the JSON writer).
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "vm/errors.h"
#include "vm/json_writer.h"
#include "vm/memory.h"
#include "vm/modules/json_grammar.h"
#include "vm/modules/module_openers.h"
#include "vm/native_args.h"
#include "vm/native_modules.h"
#include "vm/string.h"
#include "vm/vm.h"

namespace {

// Slots a nesting level may need on the value stack: the container, a converted
// value and a member name.
constexpr int kSlotsPerLevel = 3;

// JSON.parse takes texts of at most 4 MiB: the parsed tree takes up to about
// fifty times its text, so this bounds a parse near 200 MB, far beyond the
// payloads and responses a board exchanges.
constexpr int32_t kJsonMaxInputBytes = 4 * 1024 * 1024;

enum ConvertStatus { CONVERT_OK, CONVERT_TOO_DEEP };

// Every value made here stays on the value stack until it is stored in its
// container, which keeps it reachable across the collections that later
// allocations may run.
ConvertStatus JsonToValue(const json_value* node, Value* result) {
  switch (node->type) {
    case json_object: {
      if (!StackHasRoom(kSlotsPerLevel)) return CONVERT_TOO_DEEP;
      ObjMap* map = NewMap();
      Push(ObjValue(map));
      for (unsigned i = 0; i < node->u.object.length; i++) {
        const json_object_entry& entry = node->u.object.values[i];
        Value member;
        if (JsonToValue(entry.value, &member) != CONVERT_OK) return CONVERT_TOO_DEEP;
        Push(member);
        Push(ObjValue(CopyString(entry.name, (int32_t)entry.name_length)));
        TableSet(&map->entries, Peek(0), Peek(1));
        vm.stackTop -= 2;
      }
      *result = Pop();
      return CONVERT_OK;
    }
    case json_array: {
      if (!StackHasRoom(kSlotsPerLevel)) return CONVERT_TOO_DEEP;
      ObjList* list = NewList();
      Push(ObjValue(list));
      if (node->u.array.length > 0) {  // room for every element at once
        list->items = AllocateArray<Value>(node->u.array.length);
        list->capacity = (int32_t)node->u.array.length;
      }
      for (unsigned i = 0; i < node->u.array.length; i++) {
        Value element;
        if (JsonToValue(node->u.array.values[i], &element) != CONVERT_OK) return CONVERT_TOO_DEEP;
        Push(element);
        ListAppend(list, element);
        Pop();
      }
      *result = Pop();
      return CONVERT_OK;
    }
    case json_integer:
      // Integers beyond 32 bits keep their magnitude as floats.
      if (node->u.integer >= INT32_MIN && node->u.integer <= INT32_MAX) {
        *result = IntValue((int32_t)node->u.integer);
      } else {
        *result = DoubleValue((double)node->u.integer);
      }
      return CONVERT_OK;
    case json_double:
      *result = DoubleValue(node->u.dbl);
      return CONVERT_OK;
    case json_string:
      *result = ObjValue(CopyString(node->u.string.ptr, (int32_t)node->u.string.length));
      return CONVERT_OK;
    case json_boolean:
      *result = BoolValue(node->u.boolean != 0);
      return CONVERT_OK;
    default:
      *result = NIL_VAL;
      return CONVERT_OK;
  }
}

// The parser's records come from a few large blocks given back all at once
// after the tree is converted, instead of one allocation and one release per
// value and string.
class ParseArena {
 public:
  ParseArena() = default;
  ParseArena(const ParseArena&) = delete;
  ParseArena& operator=(const ParseArena&) = delete;
  ~ParseArena() {
    for (void* block : blocks_) free(block);
  }

  static void* Allocate(size_t size, int zero, void* user) {
    void* memory = static_cast<ParseArena*>(user)->Take(size);
    if (memory != nullptr && zero) memset(memory, 0, size);
    return memory;
  }
  static void Release(void*, void*) {}  // everything goes with the arena

 private:
  static constexpr size_t kBlockBytes = 64 * 1024;
  static constexpr size_t kAlignment = alignof(std::max_align_t);

  void* Take(size_t size) {
    size = (size + kAlignment - 1) & ~(kAlignment - 1);
    if (size > kBlockBytes / 4) return Keep(malloc(size));  // a large record gets a block of its own
    if (size > left_) {
      next_ = static_cast<char*>(Keep(malloc(kBlockBytes)));
      if (next_ == nullptr) return nullptr;
      left_ = kBlockBytes;
    }
    void* memory = next_;
    next_ += size;
    left_ -= size;
    return memory;
  }
  void* Keep(void* block) {
    if (block != nullptr) blocks_.push_back(block);
    return block;
  }

  std::vector<void*> blocks_;
  char* next_ = nullptr;
  size_t left_ = 0;
};

Value ParseJsonText(const char* bytes, int32_t length) {
  if (length == 0) return ArgValueError("El string para parse() está vacío.");
  // The tree takes tens of times the text: the input is bounded.
  if (length > kJsonMaxInputBytes) {
    return ArgValueError("JSON text is too large: %d bytes (limit %d bytes).", length, kJsonMaxInputBytes);
  }
  if (!IsStrictJson(bytes, (size_t)length)) return ArgValueError("String is not valid JSON.");
  ParseArena arena;
  json_settings settings = {};
  settings.mem_alloc = ParseArena::Allocate;
  settings.mem_free = ParseArena::Release;
  settings.user_data = &arena;
  json_value* tree = json_parse_ex(&settings, bytes, (size_t)length, nullptr);
  if (tree == nullptr) return ArgValueError("String is not valid JSON.");
  Value* stackTop = vm.stackTop;
  Value result = NIL_VAL;
  ConvertStatus status = JsonToValue(tree, &result);
  vm.stackTop = stackTop;
  if (status == CONVERT_TOO_DEEP) return ArgValueError("JSON text is nested too deeply.");
  if (IsNil(result)) return ArgValueError("JSON object could not be processed.");
  return result;
}

enum SerializeStatus { SERIALIZE_OK, SERIALIZE_UNSUPPORTED, SERIALIZE_CYCLIC, SERIALIZE_NO_MEMORY };

// A list or map whose members are still being converted.
struct OpenContainer {
  Obj* source;
  JsonNode* node;
  int32_t next;  // next element, or next map slot
};

// Node of a value that has no members to convert; lists and maps get an empty
// node of the right capacity. SERIALIZE_UNSUPPORTED for values without JSON form.
SerializeStatus MakeNode(Value value, JsonNode** node) {
  if (IsNil(value)) {
    *node = JsonNullNew();
  } else if (IsBool(value)) {
    *node = JsonBooleanNew(AsBool(value));
  } else if (IsInt(value)) {
    *node = JsonIntegerNew(AsInt(value));
  } else if (IsDouble(value)) {
    double number = AsDouble(value);
    // Whole floats in the 32-bit range are written as integers (3.0 -> 3).
    if (number >= INT32_MIN && number <= INT32_MAX && number == (double)(int32_t)number) {
      *node = JsonIntegerNew((int32_t)number);
    } else {
      *node = JsonDoubleNew(number);
    }
  } else if (IsString(value)) {
    *node = JsonStringNew(AsCString(value));
  } else if (IsList(value)) {
    *node = JsonArrayNew((uint32_t)AsList(value)->count);
  } else if (IsMap(value)) {
    *node = JsonObjectNew((uint32_t)TableLiveCount(&AsMap(value)->entries));
  } else {
    return SERIALIZE_UNSUPPORTED;
  }
  return *node == nullptr ? SERIALIZE_NO_MEMORY : SERIALIZE_OK;
}

// Member name of a map key: a string's bytes, "null" for nil, an integer's digits.
bool KeyName(Value key, std::string* name) {
  if (IsString(key)) {
    name->assign(AsCString(key), (size_t)AsString(key)->length);
  } else if (IsNil(key)) {
    *name = "null";
  } else if (IsInt(key)) {
    *name = std::to_string(AsInt(key));
  } else {
    return false;
  }
  return true;
}

// Builds the writer tree without recursion, so depth is bounded by memory only;
// a container met again while its own members are converted is a cycle.
SerializeStatus ValueToJson(Value value, JsonNode** root) {
  *root = nullptr;
  SerializeStatus status = MakeNode(value, root);
  if (status != SERIALIZE_OK) return status;
  std::vector<OpenContainer> open;
  std::unordered_set<Obj*> onPath;
  if (IsList(value) || IsMap(value)) {
    open.push_back({AsObj(value), *root, 0});
    onPath.insert(AsObj(value));
  }
  std::string name;
  while (!open.empty() && status == SERIALIZE_OK) {
    OpenContainer& top = open.back();
    Value child;
    bool isMap = top.source->kind == OBJ_MAP;
    bool found = false;
    if (isMap) {
      Table* entries = &((ObjMap*)top.source)->entries;
      while (top.next < entries->capacity && !found) {
        Entry* entry = &entries->entries[top.next++];
        if (IsEmptySlot(entry->key)) continue;
        if (!KeyName(entry->key, &name)) return status = SERIALIZE_UNSUPPORTED;
        child = entry->value;
        found = true;
      }
    } else {
      ObjList* list = (ObjList*)top.source;
      if (top.next < list->count) {
        child = list->items[top.next++];
        found = true;
      }
    }
    if (!found) {
      onPath.erase(top.source);
      open.pop_back();
      continue;
    }
    if ((IsList(child) || IsMap(child)) && onPath.count(AsObj(child)) > 0) return SERIALIZE_CYCLIC;
    JsonNode* node = nullptr;
    status = MakeNode(child, &node);
    if (status != SERIALIZE_OK) break;
    bool added = isMap ? JsonObjectPush(top.node, (uint32_t)name.size(), name.data(), node) != nullptr
                       : JsonArrayPush(top.node, node) != nullptr;
    if (!added) {
      JsonValueFree(node);
      return SERIALIZE_NO_MEMORY;
    }
    if (IsList(child) || IsMap(child)) {
      open.push_back({AsObj(child), node, 0});
      onPath.insert(AsObj(child));
    }
  }
  return status;
}

Value JsonParseNative(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("parse() expects 1 argument, got %d.", argCount);
  if (!IsString(args[1])) return ArgTypeError("Argument of parse() must be a string.");
  ObjString* text = AsString(args[1]);
  return ParseJsonText(text->chars, text->length);
}

Value JsonStringifyNative(int argCount, Value* args) {
  if (argCount != 1 && argCount != 2) {
    return ArgCountError("stringify() expects 1 or 2 arguments, got %d.", argCount);
  }
  if (argCount == 2 && !IsInt(args[2])) {
    return ArgTypeError("Argument 2 of stringify() (indent) must be an integer.");
  }
  JsonNode* tree = nullptr;
  SerializeStatus status = ValueToJson(args[1], &tree);
  if (status != SERIALIZE_OK) {
    JsonValueFree(tree);
    switch (status) {
      case SERIALIZE_CYCLIC: return ArgValueError("Object is not serializable to JSON: it contains itself.");
      case SERIALIZE_NO_MEMORY:
        return ThrowRuntimeError(ERR_OUT_OF_MEMORY, "Not enough memory to serialize to JSON.");
      default: return ArgValueError("Object is not serializable to JSON.");
    }
  }
  JsonSerializeOptions options = {JSON_MODE_SINGLELINE, JSON_OPT_PACK_BRACKETS, 4};
  if (argCount == 2) options = {JSON_MODE_MULTILINE, JSON_OPT_PACK_BRACKETS, AsInt(args[2])};
  size_t size = JsonMeasure(tree, options);
  if (!FitsInString((int64_t)size - 1)) {  // measured with its terminator, a little over in multi-line mode
    JsonValueFree(tree);
    return StringTooLongError();
  }
  char* buffer = AllocateArray<char>(size);
  JsonSerialize(buffer, tree, options);
  JsonValueFree(tree);
  int32_t length = (int32_t)strlen(buffer);
  // The string adopts exactly length + 1 bytes.
  buffer = GrowArray(buffer, size, (size_t)length + 1);
  return ObjValue(TakeString(buffer, length));
}

const NativeEntry kJsonNatives[] = {
    {"parse", JsonParseNative},
    {"stringify", JsonStringifyNative},
};

}  // namespace

ObjModule* OpenJsonModule() {
  ObjModule* module = BeginModule("JSON");
  DefineNatives(&module->members, kJsonNatives);
  EndModule();
  return module;
}
