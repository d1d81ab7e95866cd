// How the debugger shows an abstract object of one subtype (sprites, scenes
// and grid maps): the library that makes such objects describes their
// properties as rows, and registers them per subtype when it opens, beside its
// tracers. The debugger formats the rows (page items, member access, JSON
// summary) and reads no payload itself, so a change to a payload's layout
// stays inside the library that owns it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vm/value.h"
#include "vm/vm.h"

struct JsonNode;

// A property's value as read from a payload.
struct DebugProperty {
  // BITMAP: a set bitmap, shown as "<bitmap>" and reached as true.
  enum Kind : uint8_t { NIL, BOOLEAN, INTEGER, FLOAT, LIST, BITMAP } kind = NIL;
  double number = 0;      // FLOAT, or INTEGER (whole), or BOOLEAN / BITMAP (0 or 1)
  Value list = NIL_VAL;  // LIST: the list object

  static DebugProperty Boolean(bool value) { return {BOOLEAN, value ? 1.0 : 0.0, NIL_VAL}; }
  static DebugProperty Integer(int64_t value) { return {INTEGER, (double)value, NIL_VAL}; }
  static DebugProperty Float(float value) { return {FLOAT, value, NIL_VAL}; }
  static DebugProperty List(Value list) { return IsNil(list) ? DebugProperty{} : DebugProperty{LIST, 0, list}; }
  static DebugProperty Bitmap(bool set) { return set ? DebugProperty{BITMAP, 1, NIL_VAL} : DebugProperty{}; }
};

struct DebugPropertyRow {
  const char* page;      // page item name; none for a member without an item
  const char* names[2];  // member names (ASCII case ignored), the second optional
  const char* json;      // name in the JSON summary; none when not in it
  // The value; none for a list member, which is described on its own.
  DebugProperty (*read)(const void* payload);
};

// A list member described on its own (a sprite's collider, velocity, ...).
struct DebugListMember {
  std::string text;  // page text of the whole member
  std::string type;
  std::vector<std::string> items;  // texts of its items
  const char* itemType = "integer";
};

struct AbstractDebugView {
  std::span<const DebugPropertyRow> rows;  // page items in page order, then members only
  int32_t pageItemCount;
  std::span<const char* const> jsonOrder;  // summary order by JSON name; empty: row order
  // The list members: what a path ending in one shows, and their summary value.
  DebugListMember (*listMember)(const void* payload, const std::string& name);
  JsonNode* (*listMemberJson)(const void* payload, const char* name);
};

// Installed by the library when it opens (InitVM clears them, like the tracers).
inline void SetAbstractDebugView(int32_t subtype, const AbstractDebugView* view) {
  if (subtype >= 0 && subtype < kAbstractSubtypeLimit) vm.abstractDebugViews[subtype] = view;
}
// The subtype's view; none when no loaded library shows that subtype.
inline const AbstractDebugView* AbstractDebugViewOf(int32_t subtype) {
  return subtype >= 0 && subtype < kAbstractSubtypeLimit ? vm.abstractDebugViews[subtype] : nullptr;
}
