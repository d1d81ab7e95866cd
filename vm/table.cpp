#include "vm/table.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vm/heap.h"
#include "vm/memory.h"
#include "vm/object.h"
#include "vm/vm.h"

static constexpr double kMaxLoad = 0.75;

// vm.tableEdits is bumped whenever some table gains or loses a live key or
// changes its entry array: a remembered walk position (vm.tableWalk) is good
// only while it stays the same.

// In vm.globals each name's globalSlot is the index of its entry (object.h):
// set when the name is entered, renewed when the entries move, kNotAGlobal
// again when it leaves. The interpreter reads a global through it at once.
static inline bool NamesKnowTheirSlot(const Table* table) { return table == &vm.globals; }

static inline void SetGlobalSlot(Value key, uint32_t slot) {
  if (IsObjKind(OBJ_STRING, key)) AsString(key)->globalSlot = slot;
}

static void SetGlobalSlots(Table* table, bool entered) {
  for (int32_t i = 0; i < table->capacity; i++) {
    const Value key = table->entries[i].key;
    if (key != EMPTY_VAL) SetGlobalSlot(key, entered ? (uint32_t)i : kNotAGlobal);
  }
}

void InitTable(Table* table) {
  table->count = 0;
  table->capacity = 0;
  table->tombstones = 0;
  table->entries = nullptr;
  table->inlineEntries = 0;
}

void FreeTable(Table* table) {
  vm.tableEdits++;
  if (NamesKnowTheirSlot(table)) SetGlobalSlots(table, false);
  if (!table->inlineEntries && table->entries != nullptr) FreeArray(table->entries, table->capacity);
  InitTable(table);
}

static inline uint32_t KeyHash(Value key) {
  if (IsObj(key)) {
    Obj* object = AsObj(key);
    switch (object->kind) {
      case OBJ_STRING: return ((ObjString*)object)->hash;
      case OBJ_LIST:
      case OBJ_UPVALUE: return 0;
      default: {
        uint32_t a = (uint32_t)((uintptr_t)object >> 3) * 0x9E3779B1u;
        return a ^ (a >> 16);
      }
    }
  }
  if (IsInt(key)) return (uint32_t)AsInt(key);
  if (IsDouble(key)) {
    double d = AsDouble(key);
    // Truncated toward zero to 64 bits; out-of-range doubles and NaN hash by a defined rule.
    if (!(d > -9.2233720368547758e18 && d < 9.2233720368547758e18)) return 0;
    return (uint32_t)(uint64_t)(int64_t)d;
  }
  if (key == TRUE_VAL) return 1;
  if (key == FALSE_VAL) return 0;
  if (key == NIL_VAL) return 2;
  return 0;
}

uint32_t HashKey(Value key) { return KeyHash(key); }

bool KeysEqual(Value a, Value b) {
  if (a == b) return true;
  if (IsInt(a) && IsDouble(b)) return (double)AsInt(a) == AsDouble(b);
  if (IsDouble(a) && IsInt(b)) return AsDouble(a) == (double)AsInt(b);
  return false;
}

bool IsHashableKey(Value key) { return !IsObjKind(OBJ_LIST, key) && !IsObjKind(OBJ_MAP, key); }

// Probes from `index` for the first entry whose key `matches`, or else the
// first tombstone passed or the free entry that ends the probe.
template <typename Matches>
static inline Entry* Probe(Entry* entries, uint32_t mask, uint32_t index, Matches matches) {
  Entry* tombstone = nullptr;
  for (;;) {
    Entry* entry = &entries[index];
    const Value k = entry->key;
    if (matches(k)) return entry;
    if (k == EMPTY_VAL) {
      if (entry->value == NIL_VAL) return tombstone != nullptr ? tombstone : entry;
      if (tombstone == nullptr) tombstone = entry;
    }
    index = (index + 1) & mask;
  }
}

// Keys other than numbers are equal only when their bits are, so their probe
// compares words; an integer also finds an equal double and a double an equal
// integer. (The empty marker as a key ends at the first free entry or
// tombstone, as it should.)
static inline Entry* FindEntry(Entry* entries, uint32_t mask, Value key) {
  const uint32_t index = KeyHash(key) & mask;
  if (IsInt(key)) {
    const double number = (double)AsInt(key);
    return Probe(entries, mask, index, [=](Value k) { return k == key || (IsDouble(k) && AsDouble(k) == number); });
  }
  if (IsDouble(key)) {
    const double number = AsDouble(key);
    return Probe(entries, mask, index, [=](Value k) { return k == key || (IsInt(k) && (double)AsInt(k) == number); });
  }
  return Probe(entries, mask, index, [=](Value k) { return k == key; });
}

Entry* TableFindEntry(Entry* entries, int32_t capacity, Value key) {
  return FindEntry(entries, (uint32_t)capacity - 1, key);
}

bool TableGet(const Table* table, Value key, Value* value) {
  if (table->count == 0) return false;
  Entry* entry = FindEntry(table->entries, (uint32_t)table->capacity - 1, key);
  if (entry->key == EMPTY_VAL) return false;
  *value = entry->value;
  return true;
}

void TableResize(Table* table, int32_t requested) {
  int32_t capacity = requested;
  if (table->capacity > 0) {
    float live = (float)(table->count - table->tombstones) / (float)table->capacity;
    if (live < 0.25f && requested > 64) {
      capacity = requested / 4;
    } else if (live < 0.75f) {
      capacity = table->capacity;  // rebuilt only to drop its tombstones
    }
  }
  // Counted as ReallocAlloc would; outside the small-block pool, since a table's
  // entries may be released with free().
  CountAllocation(sizeof(Entry) * (size_t)capacity);
  Entry* entries = (Entry*)AllocateCountedUnpooled(sizeof(Entry) * (size_t)capacity);
  for (int32_t i = 0; i < capacity; i++) entries[i] = {EMPTY_VAL, NIL_VAL};

  // The old keys are distinct and the new array has no tombstones, so each
  // key's place is the first free entry from its hash.
  uint32_t mask = (uint32_t)capacity - 1;
  int32_t count = 0;
  const Entry* old = table->entries;
  for (int32_t i = 0; i < table->capacity; i++) {
    Value key = old[i].key;
    if (key == EMPTY_VAL) continue;
    uint32_t index = KeyHash(key) & mask;
    while (entries[index].key != EMPTY_VAL) index = (index + 1) & mask;
    entries[index] = old[i];
    count++;
  }
  if (!table->inlineEntries && table->entries != nullptr) {
    // Given back without a collection: the caller is in the middle of an insertion.
    UncountBytes(sizeof(Entry) * table->capacity);
    ReleaseBlock(table->entries, sizeof(Entry) * table->capacity);
  }
  vm.tableEdits++;
  table->entries = entries;
  table->inlineEntries = 0;
  table->capacity = capacity;
  table->count = count;
  table->tombstones = 0;
  if (NamesKnowTheirSlot(table)) SetGlobalSlots(table, true);
}

bool TableSet(Table* table, Value key, Value value) {
  if ((double)(table->count + 1) > (double)table->capacity * kMaxLoad) {
    TableResize(table, table->capacity < 8 ? 8 : table->capacity * 2);
  }
  Entry* entry = FindEntry(table->entries, (uint32_t)table->capacity - 1, key);
  bool isNew = entry->key == EMPTY_VAL;
  if (isNew) {
    vm.tableEdits++;
    if (entry->value == NIL_VAL) {
      table->count++;
    } else if (table->tombstones > 0) {
      table->tombstones--;
    }
    if (NamesKnowTheirSlot(table)) SetGlobalSlot(key, (uint32_t)(entry - table->entries));
  }
  entry->key = key;
  entry->value = value;
  return isNew;
}

bool TableDelete(Table* table, Value key) {
  if (table->count == 0) return false;
  Entry* entry = FindEntry(table->entries, (uint32_t)table->capacity - 1, key);
  if (entry->key == EMPTY_VAL) return false;
  vm.tableEdits++;
  if (NamesKnowTheirSlot(table)) SetGlobalSlot(entry->key, kNotAGlobal);
  entry->key = EMPTY_VAL;
  entry->value = TRUE_VAL;
  table->tombstones++;
  return true;
}

void TableAddAll(const Table* from, Table* to) {
  for (int32_t i = 0; i < from->capacity; i++) {
    Entry* entry = &from->entries[i];
    if (entry->key != EMPTY_VAL) TableSet(to, entry->key, entry->value);
  }
}

bool TableGetEntryAt(const Table* table, int32_t n, Value* key, Value* value) {
  if (n < 0 || n >= table->count - table->tombstones) return false;
  int32_t start = 0;
  int32_t skip = n;
  if (vm.tableWalk.entries == table->entries && vm.tableWalk.capacity == table->capacity && vm.tableWalk.edits == vm.tableEdits &&
      vm.tableWalk.n <= n) {
    start = vm.tableWalk.index;
    skip = n - vm.tableWalk.n;
  }
  for (int32_t i = start; i < table->capacity; i++) {
    Entry* entry = &table->entries[i];
    if (entry->key == EMPTY_VAL) continue;
    if (skip-- == 0) {
      vm.tableWalk = {table->entries, table->capacity, vm.tableEdits, n, i};
      *key = entry->key;
      *value = entry->value;
      return true;
    }
  }
  return false;
}

int32_t TableRemoveWhite(Table* table) {
  vm.tableEdits++;
  int32_t removed = 0;
  for (int32_t i = 0; i < table->capacity; i++) {
    Entry* entry = &table->entries[i];
    if (entry->key != EMPTY_VAL && IsObj(entry->key) && !AsObj(entry->key)->mark) {
      if (NamesKnowTheirSlot(table)) SetGlobalSlot(entry->key, kNotAGlobal);
      entry->key = EMPTY_VAL;
      entry->value = TRUE_VAL;
      table->tombstones++;
      removed++;
    }
  }
  return removed;
}

void MarkTable(Table* table) {
  for (int32_t i = 0; i < table->capacity; i++) {
    Entry* entry = &table->entries[i];
    if (entry->key == EMPTY_VAL) continue;
    MarkValue(entry->key);
    MarkValue(entry->value);
  }
}

ObjString* TableFindString(const Table* table, const char* chars, int32_t length, uint32_t hash) {
  if (table->count == 0) return nullptr;
  uint32_t mask = (uint32_t)table->capacity - 1;
  uint32_t index = hash & mask;
  for (;;) {
    Entry* entry = &table->entries[index];
    if (entry->key == EMPTY_VAL) {
      if (entry->value == NIL_VAL) return nullptr;
    } else if (IsObjKind(OBJ_STRING, entry->key)) {
      ObjString* string = AsString(entry->key);
      if (string->length == length && string->hash == hash && std::memcmp(string->chars, chars, length) == 0) {
        return string;
      }
    }
    index = (index + 1) & mask;
  }
}
