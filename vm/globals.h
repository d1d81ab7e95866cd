// Global variables as the interpreter reads and writes them.
//
// vm.globals maps each name to its value, as every other table maps keys to
// values: natives, the debugger and the collector use it as a table. Each
// name also keeps the index of its entry (ObjString::globalSlot), which the
// table renews whenever the entry moves (table.cpp). A global read or write is
// then a load of the name's slot and one of the entry, with no probe; a name
// whose slot is kNotAGlobal is not defined.
#pragma once

#include "vm/object.h"
#include "vm/vm.h"

// The globals entry keyed by `name` (an interned string), or null.
inline Entry* FindGlobalEntry(Value name) {
  const uint32_t slot = AsString(name)->globalSlot;
  if (slot == kNotAGlobal) return nullptr;
  Entry* entries = vm.globals.entries;
  if (entries == nullptr) __builtin_unreachable();  // a name has a slot only in a table with entries
  return &entries[slot];
}
