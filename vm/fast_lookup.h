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
  return (int64_t)(table->count + 1) * 4 <= (int64_t)table->capacity * 3;  // a load of 0.75
}

// FindStringEntry that remembers in `hint` the slot where the name was found.
inline __attribute__((noinline)) Entry* FindAndRememberEntry(const Table* table, const ObjString* name,
                                                            uint16_t* hint) {
  Entry* entry = FindStringEntry(table, name);
  if (entry != nullptr) {
    const ptrdiff_t slot = entry - table->entries;
    *hint = slot < kNeverAFieldName ? (uint16_t)slot : 0;
  }
  return entry;
}

// The entry the slot `hint` of `table` holds when its key is `name`, else
// null. A hint is only a guess: a stale one just misses.
inline Entry* EntryAtHint(const Table* table, const ObjString* name, uint32_t hint) {
  if (hint < (uint32_t)table->capacity) {
    Entry* entry = &table->entries[hint];
    if (entry->key == ObjValue(name)) return entry;
  }
  return nullptr;
}

// An instance's field `name`, or null.
inline Entry* FindFieldEntry(const Table* fields, ObjString* name) {
  const uint32_t hint = name->fieldSlot;
  if (Entry* entry = EntryAtHint(fields, name, hint)) return entry;
  if (hint == kNeverAFieldName) return nullptr;  // no instance has such a field
  return FindAndRememberEntry(fields, name, &name->fieldSlot);
}

// Method `name` of a class or of a built-in kind's method table, or null.
inline Entry* FindMethodEntry(const Table* methods, ObjString* name) {
  if (Entry* entry = EntryAtHint(methods, name, name->methodSlot)) return entry;
  return FindAndRememberEntry(methods, name, &name->methodSlot);
}
