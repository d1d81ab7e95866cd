// Reading parsed JSON (json-parser) in the debugger: requests and the debug file.
#pragma once

#include <json-parser/json.h>

#include <cstring>
#include <memory>
#include <span>
#include <string>

struct ParsedJsonFree {
  void operator()(json_value* value) const { json_value_free(value); }
};
using ParsedJson = std::unique_ptr<json_value, ParsedJsonFree>;

// The tree of text; null when it is not JSON or (maxMemory > 0) when the tree
// would take more than maxMemory bytes, with the parser's message in *error
// ("Memory allocation failure" for the latter).
inline ParsedJson ParseJson(const std::string& text, unsigned long maxMemory = 0, std::string* error = nullptr) {
  json_settings settings = {};
  settings.max_memory = maxMemory;
  char message[json_error_max] = "";
  ParsedJson root(json_parse_ex(&settings, text.data(), text.size(), message));
  if (root == nullptr && error != nullptr) *error = message;
  return root;
}

// The first member of an object named key exactly, or none.
inline const json_value* JsonMember(const json_value* object, const char* key) {
  if (object == nullptr || object->type != json_object) return nullptr;
  const size_t keyLength = std::strlen(key);
  for (unsigned i = 0; i < object->u.object.length; i++) {
    const json_object_entry& entry = object->u.object.values[i];
    if (entry.name_length == keyLength && std::memcmp(entry.name, key, keyLength) == 0) return entry.value;
  }
  return nullptr;
}

inline std::span<json_value* const> JsonElements(const json_value* array) {
  return {array->u.array.values, array->u.array.length};
}

inline std::string JsonText(const json_value* string) { return std::string(string->u.string.ptr, string->u.string.length); }
