// JSON writer. Trees of JsonNode are built with the constructors and pushes
// below, measured, written into a buffer of the measured size and freed. The
// node extends json-parser's value record, so a tree can mix nodes of both
// origins. Every node, name and string text is plain malloc memory owned by
// the tree.
#pragma once

#include <json-parser/json.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct JsonNode {
  json_value value;     // parent, type, payload, reader word
  uint32_t ownsNames;   // 1: the object's member names are separate blocks the node owns
  uint32_t spareSlots;  // entries or elements allocated but not yet filled
  uint32_t position;    // walk position of JsonMeasure/JsonSerialize; 0 between calls
};

enum JsonSerializeMode : int32_t {
  JSON_MODE_MULTILINE = 0,
  JSON_MODE_SINGLELINE = 1,
  JSON_MODE_PACKED = 2,
};

enum JsonSerializeOptionBits : int32_t {
  JSON_OPT_CRLF = 2,
  JSON_OPT_PACK_BRACKETS = 4,
  JSON_OPT_NO_SPACE_AFTER_COMMA = 8,
  JSON_OPT_NO_SPACE_AFTER_COLON = 16,
  JSON_OPT_INDENT_TABS = 32,
};

struct JsonSerializeOptions {
  int32_t mode;
  int32_t options;
  int32_t indentSize;  // characters per nesting level; a negative size counts as 0
};

// Constructors: none when memory runs out. Strings copy a zero-terminated text.
JsonNode* JsonObjectNew(uint32_t capacity);
JsonNode* JsonArrayNew(uint32_t capacity);
JsonNode* JsonStringNew(const char* text);
JsonNode* JsonIntegerNew(int64_t value);
JsonNode* JsonDoubleNew(double value);
JsonNode* JsonBooleanNew(bool value);
JsonNode* JsonNullNew();

// Gives an object node (e.g. one read by json-parser with room for the writer's
// fields) its own copies of its member names. 1 on success, 0 on failure.
int JsonMakeBuilder(JsonNode* node);
// Appends a member (the name is copied) or an element. Returns the value, or
// none on failure, in which case the value is not in the tree and stays the caller's.
JsonNode* JsonObjectPush(JsonNode* object, uint32_t nameLength, const char* name, JsonNode* value);
JsonNode* JsonObjectPush(JsonNode* object, const char* name, JsonNode* value);
JsonNode* JsonArrayPush(JsonNode* array, JsonNode* value);
// Pushes that take the value over in every case: false (and the value freed)
// when it is none or could not be added. Chain them with && to build a tree.
bool JsonObjectAdd(JsonNode* object, const char* name, JsonNode* value);
bool JsonArrayAdd(JsonNode* array, JsonNode* value);

// Bytes that JsonSerialize needs (never less than the text and its terminator).
size_t JsonMeasure(JsonNode* root, JsonSerializeOptions options);
// Writes the text and a terminating zero into buffer (JsonMeasure bytes at least).
void JsonSerialize(char* buffer, JsonNode* root, JsonSerializeOptions options);
// Measure and serialize into a string.
std::string JsonToText(JsonNode* root, JsonSerializeOptions options);
void JsonValueFree(JsonNode* root);

// String escaping shared by names and string values: the short escapes \b \t
// \n \f \r \" \\, other bytes below 0x20 as \u00XX, every other byte unchanged.
size_t JsonEscapeString(char* output, size_t length, const char* bytes);
size_t JsonMeasureString(size_t length, const char* bytes);
