// The methods of maps. Keys, values and items are listed in the table's slot
// order, which is the same for all three.
#include "vm/builtins/copies.h"
#include "vm/builtins/native_support.h"

namespace {

// args[0] is the receiver and the script's arguments start at args[1], so argCount does not count
// the receiver; both helpers assume args[0] is a map.
ObjMap* Receiver(Value* args) { return AsMap(args[0]); }
Table* Entries(Value* args) { return &AsMap(args[0])->entries; }

// The keys that `get` and `contains` look up.
bool IsLookupKey(Value key) { return IsNil(key) || IsBool(key) || IsInt(key) || IsString(key); }

// Chooses what ListOfEntries appends for each live slot: the key, the value, or a new two-element
// list holding the key and then the value.
enum EntryPart { ENTRY_KEY, ENTRY_VALUE, ENTRY_PAIR };

// The receiver keeps the table reachable; the new list is held while it grows,
// and so is each pair while it is filled.
Value ListOfEntries(const Table* table, EntryPart part) {
  // Fails before anything is allocated when the value stack cannot take the slots pushed below:
  // the result list and, for items, one pair at a time.
  if (!StackHasRoom(4)) return NativeStackOverflow();
  ObjList* list = NewList();
  Push(ObjValue(list));
  // Walks every slot up to capacity, not just the live count, so unused slots are passed over one
  // by one.
  for (int32_t i = 0; i < table->capacity; i++) {
    Entry* entry = &table->entries[i];
    if (entry->key == EMPTY_VAL) continue;
    if (part == ENTRY_PAIR) {
      ObjList* pair = NewList();
      Push(ObjValue(pair));
      ListAppend(pair, entry->key);
      ListAppend(pair, entry->value);
      // The pair is read back from the stack and appended only once it is filled; popping it after
      // the append leaves it reachable through the list.
      ListAppend(list, Peek(0));
      Pop();
    } else {
      ListAppend(list, part == ENTRY_KEY ? entry->key : entry->value);
    }
  }
  // Pops the list pushed at the start, so the stack is as it was on entry.
  return Pop();
}

Value Insert(int argCount, Value* args) {
  if (argCount != 2) return ArgCountError("Method 'insert()' takes 2 arguments, but got %d.", argCount);
  if (!IsHashableKey(args[1])) return ArgTypeError("Map key for 'insert()' must be an immutable type.");
  // Stores the value under the key in the receiver's own table; the call's result is nil whatever
  // was stored there before.
  TableSet(Entries(args), args[1], args[2]);
  return NIL_VAL;
}

Value Size(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'size()' takes no arguments, but got %d.", argCount);
  return IntValue(TableLiveCount(Entries(args)));
}

Value Keys(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'keys()' takes no arguments, but got %d.", argCount);
  return ListOfEntries(Entries(args), ENTRY_KEY);
}

Value Values(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'values()' takes no arguments, but got %d.", argCount);
  return ListOfEntries(Entries(args), ENTRY_VALUE);
}

Value Items(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'items()' takes no arguments, but got %d.", argCount);
  return ListOfEntries(Entries(args), ENTRY_PAIR);
}

Value Get(int argCount, Value* args) {
  if (argCount != 1 && argCount != 2) {
    return ArgCountError("Method 'get()' takes 1 or 2 arguments, but got %d.", argCount);
  }
  // Lookups use IsLookupKey, which accepts only nil, booleans, integers and strings.
  if (!IsLookupKey(args[1])) return ArgTypeError("Map key for 'get()' must be an immutable type.");
  Value value;
  if (TableGet(Entries(args), args[1], &value)) return value;
  // A missing key gives the optional second argument, else nil; e.g. get("k", 0) on an empty map
  // gives 0, so with one argument a stored nil and a missing key look alike.
  return argCount == 2 ? args[2] : NIL_VAL;
}

Value Remove(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Method 'remove()' takes 1 argument, but got %d.", argCount);
  if (!IsHashableKey(args[1])) return ArgTypeError("Argument for 'remove()' must be a hashable key type.");
  // The result is whether TableDelete reported a removed entry, so removing an absent key gives
  // false without an error.
  return BoolValue(TableDelete(Entries(args), args[1]));
}

Value Contains(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Method 'contains()' takes 1 argument, but got %d.", argCount);
  if (!IsLookupKey(args[1])) return ArgTypeError("Map key for 'contains()' must be an immutable type.");
  Value value;
  return BoolValue(TableGet(Entries(args), args[1], &value));
}

Value Copy(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'copy()' takes no arguments, but got %d.", argCount);
  // CopyMap's flag is all that separates copy() from clone(); only the value field of its result
  // is returned.
  return CopyMap(Receiver(args), false).value;
}

Value Clone(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'clone()' takes no arguments, but got %d.", argCount);
  return CopyMap(Receiver(args), true).value;
}

Value Clear(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'clear()' takes no arguments, but got %d.", argCount);
  // FreeTable releases the entries of the receiver's table; the map object itself stays and is
  // still the receiver.
  FreeTable(Entries(args));
  return NIL_VAL;
}

Value PopMethod(int argCount, Value* args) {
  if (argCount != 1 && argCount != 2) {
    return ArgCountError("Method 'pop()' takes 1 or 2 arguments, but got %d.", argCount);
  }
  if (!IsHashableKey(args[1])) return ArgTypeError("Map key for 'pop()' must be a hashable type.");
  Value value;
  if (TableGet(Entries(args), args[1], &value)) {
    // TableGet only reads, so the entry is deleted separately once its value is saved; e.g.
    // pop("a") on {"a": 1} gives 1 and leaves the map empty.
    TableDelete(Entries(args), args[1]);
    return value;
  }
  if (argCount == 2) return args[2];
  // With no default, a missing key raises ERR_KEY_NOT_FOUND instead of returning nil.
  return ThrowRuntimeError(ERR_KEY_NOT_FOUND, "Key not found in map for 'pop()'.");
}

const NativeEntry kMapMethods[] = {
    {"insert", Insert}, {"size", Size, NATIVE_MAP_SIZE}, {"keys", Keys}, {"values", Values},
    {"items", Items},   {"get", Get, NATIVE_MAP_GET}, {"remove", Remove}, {"contains", Contains, NATIVE_MAP_CONTAINS},
    {"copy", Copy},     {"clone", Clone},       {"clear", Clear},       {"pop", PopMethod},
};

}  // namespace

// Gives other files the key listing, e.g. the method and field names that instances report.
Value TableKeyList(const Table* table) { return ListOfEntries(table, ENTRY_KEY); }

void RegisterMapMethods() { DefineNatives(&vm.MapMethods, kMapMethods); }
