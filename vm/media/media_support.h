// What the media modules' bindings share: script paths, the kinds of media
// objects and their checks, abstract objects over a type table, bitmap loading.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/media/media_objects.h"
#include "vm/native_args.h"
#include "vm/object.h"

// Script paths map to host paths of at most 255 characters.
constexpr size_t kMediaPathBuffer = 256;

// The host path of a script path (storage units, '/' separators); false when
// it would leave its unit or does not fit in kMediaPathBuffer.
bool MapScriptPath(const char* scriptPath, char hostPath[kMediaPathBuffer]);

// Before the first media object of a VM exists: the collector's bitmap
// release, the tracers of sprite and grid-map payloads and the debugger's view
// of sprites, scenes and grid maps.
void PrepareMediaRuntime();

inline bool IsBitmap(Value value) { return IsObjKind(OBJ_BITMAP, value); }
inline bool IsAbstractOf(Value value, int32_t subtype) {
  return IsObjKind(OBJ_ABSTRACT, value) && AsAbstract(value)->subtype == subtype && AsAbstract(value)->payload != nullptr;
}
inline bool IsSprite(Value value) { return IsAbstractOf(value, ABSTRACT_SPRITE); }
inline bool IsGridMap(Value value) { return IsAbstractOf(value, ABSTRACT_GRIDMAP); }
inline SpriteData* SpriteOf(Value value) { return SpriteDataOf(AsAbstract(value)); }
inline GridMapData* GridMapOf(Value value) { return GridMapDataOf(AsAbstract(value)); }
inline SpriteObject* SpriteObjectOf(Value value) { return SpriteObjectOf(AsAbstract(value)); }
inline GridMapObject* GridMapObjectOf(Value value) { return GridMapObjectOf(AsAbstract(value)); }

inline bool CheckBitmap(Value arg, ObjBitmap** out) {
  if (!IsBitmap(arg)) return false;
  *out = AsBitmap(arg);
  return true;
}
inline bool CheckSprite(Value arg, SpriteData** out) {
  if (!IsSprite(arg)) return false;
  *out = SpriteOf(arg);
  return true;
}
inline bool CheckGridMap(Value arg, GridMapData** out) {
  if (!IsGridMap(arg)) return false;
  *out = GridMapOf(arg);
  return true;
}
inline bool CheckArray(Value arg, ObjArray** out) {
  if (!IsObjKind(OBJ_ARRAY, arg)) return false;
  *out = AsArray(arg);
  return true;
}
// The items of a list or an array; false for anything else.
inline bool ListOrArrayItems(Value arg, const Value** items, int32_t* count) {
  if (IsList(arg)) {
    *items = AsList(arg)->items;
    *count = AsList(arg)->count;
    return true;
  }
  if (IsObjKind(OBJ_ARRAY, arg)) {
    *items = AsArray(arg)->items;
    *count = AsArray(arg)->count;
    return true;
  }
  return false;
}
// A switch: true or false, or an integer (non-zero is true).
inline bool CheckSwitch(Value arg, bool* out) {
  if (IsBool(arg)) {
    *out = AsBool(arg);
    return true;
  }
  if (!IsInt(arg)) return false;
  *out = AsInt(arg) != 0;
  return true;
}

// The value set of a list's integer elements 0..255 (others ignored); no list: empty.
inline CellValueSet BuildCellValueSet(const ObjList* list) {
  CellValueSet set;
  if (list == nullptr) return set;
  for (int32_t i = 0; i < list->count; i++) {
    if (IsInt(list->items[i])) set.Add(AsInt(list->items[i]));
  }
  return set;
}

// A new list of integers, allocated at its final size. Needs one free stack slot.
Value NewIntList(const int32_t* values, size_t count);

// A new abstract object whose properties share the entries of the subtype's
// method table (never freed through the object).
ObjAbstract* NewMediaObject(int32_t subtype, void* payload, AbstractFreeFn free, AbstractDescribeFn describe,
                            const Table& methods);
// A malloc'd copy of a type name, for the debugger.
char* CopyTypeName(const char* name);

// Reads a BMP named by a script path into a new bitmap object (over a new
// engine image) keyed on `key` (0xRRGGBB) when `keyed`; counts its image
// memory and makes its texture when a window is open. Null after the reader's printed line, with
// *status BMP_NO_MEMORY when memory was short.
ObjBitmap* LoadBitmap(const char* scriptPath, bool keyed, uint32_t key, uint8_t* status);
