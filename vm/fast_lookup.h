// Lookups of interned string keys for the interpreter's fast paths. An
// interned string is equal only to itself, so the probe compares words and
// finds exactly what TableGet would.
#pragma once

#include "vm/object.h"
#include "vm/table.h"

// The entry holding `name`, or null when the table has none.
inline Entry* FindStringEntry(const Table* table, const ObjString* name) {
  if (table->count == 0) return nullptr;
  const uint32_t mask = (uint32_t)table->capacity - 1;
  const Value key = ObjValue(name);
  for (uint32_t index = name->hash & mask;; index = (index + 1) & mask) {
    Entry* entry = &table->entries[index];
    if (entry->key == key) return entry;
    if (entry->key == EMPTY_VAL && entry->value == NIL_VAL) return nullptr;
  }
}

// True when TableSet would store one more key without growing the table.
inline bool TableHasRoomForOneMore(const Table* table) {
  return (double)(table->count + 1) <= (double)table->capacity * 0.75;
}

// The globals entry holding `name` (an interned string), or null. The name
// remembers the slot where it was last found, so a lookup is usually one
// comparison; a name that has moved (the table grew) or was never seen is
// searched for and remembered.
inline Entry* FindGlobalEntry(Table* globals, Value name) {
  ObjString* string = AsString(name);
  const uint32_t slot = string->globalSlot;
  if (slot < (uint32_t)globals->capacity) {
    Entry* entry = &globals->entries[slot];
    if (entry->key == name) return entry;
  }
  Entry* entry = FindStringEntry(globals, string);
  if (entry != nullptr) string->globalSlot = (uint32_t)(entry - globals->entries);
  return entry;
}
