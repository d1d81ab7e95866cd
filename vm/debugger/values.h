// Values as the debugger shows them: a type name, a display text, an item
// count, short JSON summaries of collections and reference fields of objects.
// Everything here only reads VM state (the interpreter is paused).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "vm/json_writer.h"
#include "vm/object.h"

constexpr size_t kMaxValueText = 1023;
constexpr int kSummaryItems = 5;
constexpr int kValueDepth = 3;  // variable replies and page items; map page items use 2

struct ValueDescription {
  std::string text;
  std::string type;
  int32_t totalItems = 0;
};

ValueDescription DebuggerValueText(Value value, int depth);
// A JSON tree summarising the value; none when memory ran out.
JsonNode* DebuggerValueJson(Value value, int depth);
std::string DebuggerMapKeyText(Value key);
std::string DebuggerTypeName(Value value);
// Appends "ref_id" and "ref_type" when the value is an object.
void DebuggerAddRefInfo(JsonNode* description, Value value);

// Bytes as valid UTF-8 of at most maxBytes bytes: invalid sequences become
// U+FFFD and a cut never splits a character.
std::string SafeText(const char* bytes, size_t length, size_t maxBytes = kMaxValueText);
inline std::string SafeText(const std::string& text, size_t maxBytes = kMaxValueText) {
  return SafeText(text.data(), text.size(), maxBytes);
}
// A string node of SafeText; none when memory ran out.
JsonNode* JsonSafeString(const std::string& text, size_t maxBytes = kMaxValueText);

// Compact serialisation of a tree (the debugger's one format).
std::string PackedJson(JsonNode* root);
// "%.17g" of a double, as the variable view shows floats.
std::string DoubleText(double value);
