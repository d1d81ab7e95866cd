/*
 * Builds JSON trees out of nodes that extend json-parser's value record, turns them into text and
 * frees them. Constructors return zeroed nodes that own their names, and the push functions copy
 * member names, point the child's parent at its container and grow entry arrays one slot at a time
 * once preallocated spares run out. JsonMeasure and JsonSerialize share one non-recursive walk
 * that climbs by parent pointers and keeps its progress in each container's position field,
 * feeding either a counting sink or a writing sink built from the same spacing flags. The measured
 * size is at least the written size, and JsonToText trims the excess. JsonValueFree tears a tree
 * down with the same parent climb, using up container lengths as it goes.
 */
#include "vm/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

// The writer's fields follow json-parser's record exactly; the layout of the
// record itself is what the installed header defines.
static_assert(offsetof(json_value, parent) == 0);
// AsNode turns json_value pointers back into JsonNode by a plain cast, including parent pointers
// and child entries. That cast only works while these offsets hold.
static_assert(offsetof(json_value, type) == sizeof(void*));
static_assert(offsetof(json_value, u) == 2 * sizeof(void*));
static_assert(sizeof(json_value) == 2 * sizeof(void*) + 16 + sizeof(void*),
              "json-parser built with JSON_TRACK_SOURCE or a different layout");
static_assert(offsetof(JsonNode, value) == 0);
static_assert(offsetof(JsonNode, ownsNames) == sizeof(json_value));
static_assert(offsetof(JsonNode, spareSlots) == sizeof(json_value) + 4);
static_assert(offsetof(JsonNode, position) == sizeof(json_value) + 8);
static_assert(sizeof(json_object_entry) == 3 * sizeof(void*));
static_assert(json_null == 7 && json_object == 1 && json_double == 4);

// Valid only for a json_value that is the first member of a JsonNode. Walk and JsonValueFree call
// it on every parent and child pointer they follow.
static JsonNode* AsNode(json_value* value) { return (JsonNode*)value; }

// calloc leaves parent null, the payload empty, spareSlots 0 and position 0, which is the state
// Walk needs between calls. ownsNames is 1 because every name pushed into a node is a separate
// copy.
static JsonNode* NewNode(json_type type) {
  JsonNode* node = (JsonNode*)calloc(1, sizeof(JsonNode));
  if (node == nullptr) return nullptr;
  node->value.type = type;
  node->ownsNames = 1;
  return node;
}

// With capacity 0 no array is allocated, and the first push grows it by realloc of a null pointer.
// Otherwise capacity zeroed entries become spare slots that pushes use before any realloc; length
// starts at 0 in both cases.
JsonNode* JsonObjectNew(uint32_t capacity) {
  JsonNode* node = NewNode(json_object);
  if (node == nullptr || capacity == 0) return node;
  node->value.u.object.values = (json_object_entry*)calloc(capacity, sizeof(json_object_entry));
  if (node->value.u.object.values == nullptr) {
    free(node);
    return nullptr;
  }
  node->spareSlots = capacity;
  return node;
}

// Same scheme as JsonObjectNew, with an array of element pointers in place of name and value
// entries.
JsonNode* JsonArrayNew(uint32_t capacity) {
  JsonNode* node = NewNode(json_array);
  if (node == nullptr || capacity == 0) return node;
  node->value.u.array.values = (json_value**)calloc(capacity, sizeof(json_value*));
  if (node->value.u.array.values == nullptr) {
    free(node);
    return nullptr;
  }
  node->spareSlots = capacity;
  return node;
}

// The length is capped one below UINT32_MAX so that it fits the unsigned length field. The copy
// includes the terminating zero.
JsonNode* JsonStringNew(const char* text) {
  size_t length = strlen(text);
  if (length > UINT32_MAX - 1) return nullptr;
  JsonNode* node = NewNode(json_string);
  if (node == nullptr) return nullptr;
  char* copy = (char*)malloc(length + 1);
  if (copy == nullptr) {
    free(node);
    return nullptr;
  }
  memcpy(copy, text, length + 1);
  node->value.u.string.length = (unsigned)length;
  node->value.u.string.ptr = copy;
  return node;
}

JsonNode* JsonIntegerNew(int64_t value) {
  JsonNode* node = NewNode(json_integer);
  if (node != nullptr) node->value.u.integer = value;
  return node;
}

JsonNode* JsonDoubleNew(double value) {
  JsonNode* node = NewNode(json_double);
  if (node != nullptr) node->value.u.dbl = value;
  return node;
}

JsonNode* JsonBooleanNew(bool value) {
  JsonNode* node = NewNode(json_boolean);
  if (node != nullptr) node->value.u.boolean = value ? 1 : 0;
  return node;
}

JsonNode* JsonNullNew() { return NewNode(json_null); }

// Nodes made by the constructors already own their names and return at once. For an object read by
// json-parser, each entry name is pointed at a fresh block of name_length plus one bytes; arrays
// and scalars only get the flag. Only this node changes: its descendants keep their own flags, and
// JsonValueFree frees names only where the flag is set.
int JsonMakeBuilder(JsonNode* node) {
  if (node->ownsNames) return 1;
  if (node->value.type == json_object) {
    // Copy every name first so that a failure leaves the node as it was.
    uint32_t count = node->value.u.object.length;
    json_object_entry* entries = node->value.u.object.values;
    // An object with no members skips the allocation, so converting it cannot fail.
    char** copies = count > 0 ? (char**)calloc(count, sizeof(char*)) : nullptr;
    if (count > 0 && copies == nullptr) return 0;
    for (uint32_t i = 0; i < count; i++) {
      copies[i] = (char*)malloc((size_t)entries[i].name_length + 1);
      if (copies[i] == nullptr) {
        // After a failed copy every copy made so far is freed, the entries still point at the
        // original names, and ownsNames stays 0.
        for (uint32_t j = 0; j < i; j++) free(copies[j]);
        free(copies);
        return 0;
      }
      memcpy(copies[i], entries[i].name, entries[i].name_length);
      copies[i][entries[i].name_length] = '\0';
    }
    for (uint32_t i = 0; i < count; i++) entries[i].name = copies[i];
    free(copies);
  }
  node->ownsNames = 1;
  return 1;
}

// Makes room for one more slot of elementSize bytes in *values.
static bool TakeSlot(JsonNode* node, void** values, uint32_t length, size_t elementSize) {
  // A spare slot already exists in the array, so it is only counted off. Without spares the array
  // is reallocated to exactly length plus one elements, so later pushes grow it one element at a
  // time.
  if (node->spareSlots > 0) {
    node->spareSlots--;
    return true;
  }
  // Example: length 2 with 24-byte object entries (three 8-byte pointers) asks for 72 bytes. On
  // failure *values keeps its old block and the caller leaves length unchanged.
  uint64_t bytes = ((uint64_t)length + 1) * elementSize;
  if (bytes > UINT32_MAX) return false;
  void* grown = realloc(*values, (size_t)bytes);
  if (grown == nullptr) return false;
  *values = grown;
  return true;
}

// The name copy is made first and freed on every later failure. Both nodes are made to own their
// names before a slot is taken, so every name in the object is a separate block when the new copy
// joins them. The object's conversion stays even if a later step fails. The parent link is set
// last so that Walk and JsonValueFree can climb back from the child.
JsonNode* JsonObjectPush(JsonNode* object, uint32_t nameLength, const char* name, JsonNode* value) {
  if (object == nullptr || value == nullptr || object->value.type != json_object) return nullptr;
  char* copy = (char*)malloc((size_t)nameLength + 1);
  if (copy == nullptr) return nullptr;
  memcpy(copy, name, nameLength);
  copy[nameLength] = '\0';
  auto& members = object->value.u.object;
  if (!JsonMakeBuilder(object) || !JsonMakeBuilder(value) ||
      !TakeSlot(object, (void**)&members.values, members.length, sizeof(json_object_entry))) {
    free(copy);
    return nullptr;
  }
  members.values[members.length].name = copy;
  members.values[members.length].name_length = nameLength;
  members.values[members.length].value = &value->value;
  members.length++;
  value->value.parent = &object->value;
  return value;
}

// A name longer than UINT32_MAX bytes is refused without touching value, which stays the caller's.
JsonNode* JsonObjectPush(JsonNode* object, const char* name, JsonNode* value) {
  size_t length = strlen(name);
  if (length > UINT32_MAX) return nullptr;
  return JsonObjectPush(object, (uint32_t)length, name, value);
}

// Same steps as the object push, without a name. Only the value is converted, because an array
// holds no names.
JsonNode* JsonArrayPush(JsonNode* array, JsonNode* value) {
  if (array == nullptr || value == nullptr || array->value.type != json_array) return nullptr;
  auto& elements = array->value.u.array;
  if (!JsonMakeBuilder(value) ||
      !TakeSlot(array, (void**)&elements.values, elements.length, sizeof(json_value*))) {
    return nullptr;
  }
  elements.values[elements.length++] = &value->value;
  value->value.parent = &array->value;
  return value;
}

// Unlike the pushes, a failure frees value with its whole subtree. A chain of Add calls joined
// with && therefore leaves nothing for the caller to free.
bool JsonObjectAdd(JsonNode* object, const char* name, JsonNode* value) {
  if (value == nullptr) return false;
  if (JsonObjectPush(object, name, value) == nullptr) {
    JsonValueFree(value);
    return false;
  }
  return true;
}

bool JsonArrayAdd(JsonNode* array, JsonNode* value) {
  if (value == nullptr) return false;
  if (JsonArrayPush(array, value) == nullptr) {
    JsonValueFree(value);
    return false;
  }
  return true;
}

// ---- escaping ----

static const char* ShortEscape(unsigned char byte) {
  switch (byte) {
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\f': return "\\f";
    case '\r': return "\\r";
    case '"': return "\\\"";
    case '\\': return "\\\\";
    default: return nullptr;
  }
}

// Counts the escaped bytes without quotes or terminator, matching JsonEscapeString for the same
// input. Example: 'a', '\n' and byte 0x01 count 1 + 2 + 6 = 9.
size_t JsonMeasureString(size_t length, const char* bytes) {
  size_t total = 0;
  for (size_t i = 0; i < length; i++) {
    unsigned char byte = (unsigned char)bytes[i];
    if (ShortEscape(byte) != nullptr) {
      total += 2;
    } else if (byte < 0x20) {
      total += 6;
    } else {
      total += 1;
    }
  }
  return total;
}

size_t JsonEscapeString(char* output, size_t length, const char* bytes) {
  static const char kHex[] = "0123456789abcdef";
  char* out = output;
  for (size_t i = 0; i < length; i++) {
    unsigned char byte = (unsigned char)bytes[i];
    if (const char* escape = ShortEscape(byte)) {
      *out++ = escape[0];
      *out++ = escape[1];
    } else if (byte < 0x20) {
      memcpy(out, "\\u00", 4);
      out[4] = kHex[byte >> 4];
      out[5] = kHex[byte & 15];
      out += 6;
    } else {
      *out++ = (char)byte;
    }
  }
  return (size_t)(out - output);
}

// ---- the walk shared by measure and serialize ----

struct SpacingFlags {
  // Each mode sets its own flags: tabs come only from multi-line mode, and bracketSpace and
  // commaSpace only from single-line mode. crlf and indent are set in every mode but act only when
  // multiLine is set.
  bool multiLine;
  bool tabs;
  bool bracketSpace;
  bool commaSpace;
  bool colonSpace;
  bool crlf;
  size_t indent;
};

// Multi-line mode puts each child on its own line, with a space after colons unless turned off.
// Single-line mode spaces brackets, commas and colons unless an option turns each off. PACKED and
// any other mode value leave every flag false, so the output has no whitespace at all.
static SpacingFlags DeriveFlags(JsonSerializeOptions options) {
  SpacingFlags flags = {};
  flags.indent = options.indentSize > 0 ? (size_t)options.indentSize : 0;
  flags.crlf = (options.options & JSON_OPT_CRLF) != 0;
  if (options.mode == JSON_MODE_MULTILINE) {
    flags.multiLine = true;
    flags.tabs = (options.options & JSON_OPT_INDENT_TABS) != 0;
    flags.colonSpace = (options.options & JSON_OPT_NO_SPACE_AFTER_COLON) == 0;
  } else if (options.mode == JSON_MODE_SINGLELINE) {
    flags.bracketSpace = (options.options & JSON_OPT_PACK_BRACKETS) == 0;
    flags.commaSpace = (options.options & JSON_OPT_NO_SPACE_AFTER_COMMA) == 0;
    flags.colonSpace = (options.options & JSON_OPT_NO_SPACE_AFTER_COLON) == 0;
  }
  return flags;
}

// Decimal digits of an integer (no terminator); returns their length.
static size_t FormatInteger(int64_t number, char text[40]) {
  // Forty bytes hold any int64_t, which takes at most 20 characters, so to_chars has room here. No
  // terminator is written.
  return (size_t)(std::to_chars(text, text + 40, number).ptr - text);
}

// "%g" text of a finite double (six significant digits, in the C locale's
// form whatever the process's locale); returns its length.
static size_t FormatGeneral(double number, char text[40]) {
  return (size_t)(std::to_chars(text, text + 40, number, std::chars_format::general, 6).ptr - text);
}

// "%g" text of a finite double with a point, or "null"; returns its length.
static size_t FormatDouble(double number, char text[40]) {
  // NaN and the infinities have no JSON form and are written as null.
  if (!std::isfinite(number)) {
    memcpy(text, "null", 5);
    return 4;
  }
  size_t length = FormatGeneral(number, text);
  text[length] = '\0';
  bool hasPointOrExponent = false;
  for (size_t i = 0; i < length; i++) {
    if (text[i] == '.' || text[i] == 'e') hasPointOrExponent = true;
  }
  // Keeps a double looking like a double: 3.0 formats as "3" and becomes "3.0", while 0.5 and
  // 1e+20 stay as they are. Both memcpy calls also copy a terminator.
  if (!hasPointOrExponent) {
    memcpy(text + length, ".0", 3);
    length += 2;
  }
  return (size_t)length;
}

static bool IsContainer(const json_value* value) {
  return value->type == json_object || value->type == json_array;
}

// Meaningful only for containers; Walk tests IsContainer first.
static uint32_t ChildCount(const json_value* value) {
  return value->type == json_object ? value->u.object.length : value->u.array.length;
}

// Visits the tree without recursion. Sink receives: Scalar(node),
// Open(node, depth), Separator(depth), Name(entry), Close(node, depth).
template <typename Sink>
static void Walk(JsonNode* root, Sink& sink) {
  // Each non-empty container's position holds the index of its next child, and parent pointers
  // lead back up. So every child needs a correct parent link, and every container needs position 0
  // when the walk starts. Close resets position to 0, which lets JsonMeasure and JsonSerialize
  // walk the same tree one after the other. Empty containers go to Scalar and come out as {} or
  // [].
  JsonNode* node = root;
  int depth = 0;
  for (;;) {
    json_value* value = &node->value;
    bool descended = false;
    if (IsContainer(value) && ChildCount(value) > 0) {
      uint32_t count = ChildCount(value);
      // Depth is raised before Open, so the root's children are at depth 1 and the root's closing
      // bracket at depth 0.
      if (node->position == 0) sink.Open(node, ++depth);
      if (node->position < count) {
        uint32_t index = node->position++;
        // A separator goes before every child after the first, ahead of that child's member name.
        if (index > 0) sink.Separator(depth);
        json_value* child;
        if (value->type == json_object) {
          sink.Name(value->u.object.values[index]);
          child = value->u.object.values[index].value;
        } else {
          child = value->u.array.values[index];
        }
        node = AsNode(child);
        descended = true;
      } else {
        // The container is finished: reset it for the next walk and close it at its own depth.
        node->position = 0;
        sink.Close(node, --depth);
      }
    } else {
      sink.Scalar(node);
    }
    // After a scalar or a closed container the walk climbs to the parent, which resumes at its
    // stored position. Reaching the root ends the walk, so a scalar root is visited once.
    if (descended) continue;
    if (node == root) break;
    node = AsNode(node->value.parent);
  }
}

namespace {

// Counts an upper bound of the bytes WriteSink produces with the same flags. Each line end
// reserves one indent more than is written, and each finite double reserves two bytes for a ".0"
// it may not need. Example: {"a":1} in single-line mode measures 1 + 4 + 5 + 1 = 11, exactly the
// ten characters of { "a": 1 } plus the terminator.
struct MeasureSink {
  SpacingFlags flags;
  size_t total = 1;  // terminator

  size_t LineEnd(int depth) const {
    return (flags.crlf ? 2 : 1) + flags.indent + flags.indent * (size_t)depth;
  }
  void Open(JsonNode* node, int depth) {
    // Open counts both brackets, the single-line spaces inside them and every comma of the
    // container. Close adds only the final line end.
    total += flags.bracketSpace ? 4 : 2;
    // one comma per child after the first
    total += (size_t)(ChildCount(&node->value) - 1) * (flags.commaSpace ? 2 : 1);
    if (flags.multiLine) total += LineEnd(depth);
  }
  void Separator(int depth) {
    if (flags.multiLine) total += LineEnd(depth);
  }
  void Name(const json_object_entry& entry) {
    // Two quotes, the escaped name, the colon and the optional space.
    total += 2 + JsonMeasureString(entry.name_length, entry.name) + (flags.colonSpace ? 2 : 1);
  }
  void Close(JsonNode*, int depth) {
    if (flags.multiLine) total += LineEnd(depth);
  }
  void Scalar(JsonNode* node) {
    const json_value& value = node->value;
    char text[40];
    switch (value.type) {
      case json_object:
      case json_array:
        total += 2;
        break;
      case json_string:
        total += 2 + JsonMeasureString(value.u.string.length, value.u.string.ptr);
        break;
      case json_integer:
        total += FormatInteger(value.u.integer, text);
        break;
      case json_double:
        // Non-finite values become "null" (4 bytes), and finite ones get room for a possible ".0".
        total += std::isfinite(value.u.dbl) ? FormatGeneral(value.u.dbl, text) + 2 : 4;
        break;
      case json_boolean:
        total += value.u.boolean ? 4 : 5;
        break;
      default:
        total += 4;
        break;
    }
  }
};

// Put writes without checking room, so the buffer must hold JsonMeasure bytes for the same tree
// and options.
struct WriteSink {
  SpacingFlags flags;
  char* out;

  void Put(const char* text, size_t length) {
    memcpy(out, text, length);
    out += length;
  }
  void Put(char c) { *out++ = c; }
  // Single-line and packed output stay on one line. In multi-line mode each line end is followed
  // by indent characters per nesting level, as tabs or spaces.
  void LineEnd(int depth) {
    if (!flags.multiLine) return;
    if (flags.crlf) Put('\r');
    Put('\n');
    size_t characters = flags.indent * (size_t)depth;
    memset(out, flags.tabs ? '\t' : ' ', characters);
    out += characters;
  }
  void Open(JsonNode* node, int depth) {
    Put(node->value.type == json_object ? '{' : '[');
    if (flags.bracketSpace) Put(' ');
    LineEnd(depth);
  }
  void Separator(int depth) {
    Put(',');
    if (flags.commaSpace) Put(' ');
    LineEnd(depth);
  }
  void Name(const json_object_entry& entry) {
    Put('"');
    out += JsonEscapeString(out, entry.name_length, entry.name);
    Put('"');
    Put(':');
    if (flags.colonSpace) Put(' ');
  }
  // In multi-line mode the closing bracket goes on a new line at the parent's depth.
  void Close(JsonNode* node, int depth) {
    LineEnd(depth);
    if (flags.bracketSpace) Put(' ');
    Put(node->value.type == json_object ? '}' : ']');
  }
  void Scalar(JsonNode* node) {
    const json_value& value = node->value;
    char text[40];
    switch (value.type) {
      case json_object:
        Put("{}", 2);
        break;
      case json_array:
        Put("[]", 2);
        break;
      case json_string:
        Put('"');
        out += JsonEscapeString(out, value.u.string.length, value.u.string.ptr);
        Put('"');
        break;
      case json_integer:
        Put(text, FormatInteger(value.u.integer, text));
        break;
      case json_double:
        Put(text, FormatDouble(value.u.dbl, text));
        break;
      case json_boolean:
        if (value.u.boolean) {
          Put("true", 4);
        } else {
          Put("false", 5);
        }
        break;
      default:
        Put("null", 4);
        break;
    }
  }
};

}  // namespace

size_t JsonMeasure(JsonNode* root, JsonSerializeOptions options) {
  MeasureSink sink{DeriveFlags(options)};
  Walk(root, sink);
  return sink.total;
}

// The walk leaves every container's position at 0 again. The terminator follows the last byte
// written, which may fall before the end of the measured buffer.
void JsonSerialize(char* buffer, JsonNode* root, JsonSerializeOptions options) {
  WriteSink sink{DeriveFlags(options), buffer};
  Walk(root, sink);
  *sink.out = '\0';
}

// The string starts at the measured size, filled with zeros, and strlen cuts it back to the real
// text. The cut is exact because escaping never writes a zero byte.
std::string JsonToText(JsonNode* root, JsonSerializeOptions options) {
  std::string text(JsonMeasure(root, options), '\0');
  JsonSerialize(text.data(), root, options);
  text.resize(strlen(text.c_str()));
  return text;
}

// Frees without recursion: it descends into the last remaining child, decrementing the container's
// length so each child is taken once, and frees a node when no children are left before climbing
// to its parent. Names are freed only for nodes that own them. Each child must point back to its
// container through parent.
void JsonValueFree(JsonNode* root) {
  if (root == nullptr) return;
  root->value.parent = nullptr;
  JsonNode* node = root;
  for (;;) {
    json_value* value = &node->value;
    if (value->type == json_object && value->u.object.length > 0) {
      json_object_entry& entry = value->u.object.values[--value->u.object.length];
      if (node->ownsNames) free(entry.name);
      node = AsNode(entry.value);
      continue;
    }
    if (value->type == json_array && value->u.array.length > 0) {
      node = AsNode(value->u.array.values[--value->u.array.length]);
      continue;
    }
    if (value->type == json_object) {
      free(value->u.object.values);
    } else if (value->type == json_array) {
      free(value->u.array.values);
    } else if (value->type == json_string) {
      free(value->u.string.ptr);
    }
    // The parent is read before the node is freed, since the node's memory is gone afterwards.
    JsonNode* parent = AsNode(value->parent);
    bool wasRoot = node == root;
    free(node);
    if (wasRoot) break;
    node = parent;
  }
}
