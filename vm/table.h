// Table: open addressing, linear probing, tombstones, power-of-two capacity.
// Used for globals, interned strings, method tables, fields, map contents.
#pragma once

#include "value.h"

struct Entry {
  Value key;    // EMPTY_VAL for a free entry or a tombstone
  Value value;  // nil for a free entry, true for a tombstone
};

struct Table {
  int32_t count;       // entries in use, tombstones included
  int32_t capacity;    // 0 or a power of two
  int32_t tombstones;  // deleted entries not yet reused
  Entry* entries;
  uint8_t inlineEntries;  // entries belong to the enclosing object: never freed or reallocated here
};

// Where the last TableGetEntryAt found its entry, so that walking a table entry
// by entry (map iteration) goes on from there instead of from the start. Good
// only while the VM state's table edit count stays `edits`.
struct TableWalk {
  const Entry* entries;
  int32_t capacity;
  uint64_t edits;
  int32_t n;
  int32_t index;
};

void InitTable(Table* table);
// Releases the entry array (unless inline) and zeroes the table.
void FreeTable(Table* table);

uint32_t HashKey(Value key);
bool KeysEqual(Value a, Value b);
bool IsHashableKey(Value key);

Entry* TableFindEntry(Entry* entries, int32_t capacity, Value key);
bool TableGet(const Table* table, Value key, Value* value);
bool TableSet(Table* table, Value key, Value value);
bool TableDelete(Table* table, Value key);
void TableAddAll(const Table* from, Table* to);
bool TableGetEntryAt(const Table* table, int32_t n, Value* key, Value* value);
int32_t TableRemoveWhite(Table* table);
void TableResize(Table* table, int32_t requested);
void MarkTable(Table* table);

struct ObjString;
ObjString* TableFindString(const Table* table, const char* chars, int32_t length, uint32_t hash);

// Live entries (count minus tombstones).
inline int32_t TableLiveCount(const Table* table) { return table->count - table->tombstones; }
