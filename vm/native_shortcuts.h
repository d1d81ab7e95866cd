// The common cases of a few natives, done by the interpreter without a call.
// Each gives exactly the native's result or declines (false), and then the
// native runs as always: every error text stays the native's own. None of
// them allocates.
#pragma once

#include "vm/fast_lookup.h"
#include "vm/object.h"
#include "vm/table.h"

// args[0] is the receiver (a method) or the native itself (a function);
// args[1..argCount] are the arguments.
inline bool TryNativeShortcut(NativeShortcut shortcut, int argCount, const Value* args, Value* result) {
  switch (shortcut) {
    case NATIVE_LEN: {
      if (argCount != 1) return false;
      const Value value = args[1];
      if (IsString(value)) *result = IntValue(AsString(value)->length);
      else if (IsList(value)) *result = IntValue(AsList(value)->count);
      else if (IsMap(value)) *result = IntValue(TableLiveCount(&AsMap(value)->entries));
      else return false;
      return true;
    }
    case NATIVE_SIZE:
      if (argCount != 0) return false;
      if (IsString(args[0])) *result = IntValue(AsString(args[0])->length);
      else if (IsList(args[0])) *result = IntValue(AsList(args[0])->count);
      else return false;
      return true;
    case NATIVE_MAP_SIZE:
      if (argCount != 0 || !IsMap(args[0])) return false;
      *result = IntValue(TableLiveCount(&AsMap(args[0])->entries));
      return true;
    case NATIVE_MAP_CONTAINS:
      if (argCount != 1 || !IsMap(args[0]) || !IsString(args[1])) return false;
      *result = BoolValue(FindStringEntry(&AsMap(args[0])->entries, AsString(args[1])) != nullptr);
      return true;
    case NATIVE_MAP_GET: {
      if ((argCount != 1 && argCount != 2) || !IsMap(args[0]) || !IsString(args[1])) return false;
      const Entry* entry = FindStringEntry(&AsMap(args[0])->entries, AsString(args[1]));
      *result = entry != nullptr ? entry->value : argCount == 2 ? args[2] : NIL_VAL;
      return true;
    }
    case NATIVE_LIST_APPEND: {
      if (argCount != 1 || !IsList(args[0])) return false;
      ObjList* list = AsList(args[0]);
      if (list->count >= list->capacity) return false;  // the native grows it
      list->items[list->count++] = args[1];
      *result = NIL_VAL;
      return true;
    }
    case NATIVE_CALL:
      break;
  }
  return false;
}
