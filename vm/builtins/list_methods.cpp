// The methods of lists.
#include <cstring>
#include <utility>

#include "vm/builtins/copies.h"
#include "vm/builtins/native_support.h"

namespace {

// Every list method receives its list in args[0] and its arguments from args[1] on.
ObjList* Receiver(Value* args) { return AsList(args[0]); }

Value Copy(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'copy()' takes no arguments, but got %d.", argCount);
  // On failure .value is the raised exception's Value, and it is returned as the result.
  return CopyList(Receiver(args), false).value;
}

Value Clone(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'clone()' takes no arguments, but got %d.", argCount);
  // A list that contains itself, or is nested too deep, makes the deep copy raise a runtime error.
  return CopyList(Receiver(args), true).value;
}

Value Reverse(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'reverse()' takes no arguments, but got %d.", argCount);
  ObjList* list = Receiver(args);
  // Elements are swapped from both ends inward. The list is reversed in place and true is
  // returned, not the list.
  for (int32_t i = 0, j = list->count - 1; i < j; i++, j--) std::swap(list->items[i], list->items[j]);
  return TRUE_VAL;
}

// The receiver and the value sit in the caller's argument slots, so both stay
// reachable while the element array grows.
Value Append(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Method 'append()' takes 1 argument, but got %d.", argCount);
  if (!IsList(args[0])) return ArgTypeError("Internal error: 'append()' must be called on a list.");
  ListAppend(Receiver(args), args[1]);
  return NIL_VAL;
}

Value Insert(int argCount, Value* args) {
  if (argCount != 2) return ArgCountError("Method 'insert()' takes 2 arguments (index, value), but got %d.", argCount);
  if (!IsInt(args[1])) return ArgTypeError("Index argument for 'insert()' must be an integer.");
  ObjList* list = Receiver(args);
  int32_t index = AsInt(args[1]);
  if (index < 0 || index > list->count) {
    return ThrowRuntimeError(ERR_INDEX_OUT_OF_RANGE, "Index passed to 'insert()' is out of bounds.");
  }
  // For [a, b, c] and insert(1, x), appending gives [a, b, c, x]. The move shifts 2 items to give
  // [a, b, b, c], then x lands at 1. Index equal to count is a plain append.
  ListAppend(list, args[2]);  // grows the array by one slot
  std::memmove(&list->items[index + 1], &list->items[index], sizeof(Value) * (size_t)(list->count - 1 - index));
  list->items[index] = args[2];
  return NIL_VAL;
}

// Removes the element at index, moving the later ones down.
void RemoveAt(ObjList* list, int32_t index) {
  // Moves the count - 1 - index later elements down; removing the last element moves none.
  std::memmove(&list->items[index], &list->items[index + 1], sizeof(Value) * (size_t)(list->count - 1 - index));
  list->count--;
}

Value PopMethod(int argCount, Value* args) {
  if (argCount > 1) return ArgCountError("Method 'pop()' takes 0 or 1 arguments, but got %d.", argCount);
  ObjList* list = Receiver(args);
  // The empty-list check comes first, so pop(0) on an empty list reports an empty list rather than
  // a bad index.
  if (list->count == 0) return ThrowRuntimeError(ERR_EMPTY_LIST, "Method 'pop()' called on an empty list.");
  int32_t index = list->count - 1;
  if (argCount == 1) {
    if (!IsInt(args[1])) return ArgTypeError("Index argument for 'pop()' must be an integer.");
    index = AsInt(args[1]);
    if (index < 0 || index >= list->count) {
      return ThrowRuntimeError(ERR_INDEX_OUT_OF_RANGE, "Index passed to 'pop()' is out of bounds for the list.");
    }
  }
  // The element is read before the later ones are moved over its slot.
  Value element = list->items[index];
  RemoveAt(list, index);
  return element;
}

int32_t IndexOf(ObjList* list, Value value) {
  for (int32_t i = 0; i < list->count; i++) {
    // Returns the first match under ValuesEqual, so remove drops only the first occurrence.
    if (ValuesEqual(value, list->items[i])) return i;
  }
  return -1;
}

Value Remove(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Method 'remove()' takes 1 argument, but got %d.", argCount);
  ObjList* list = Receiver(args);
  int32_t index = IndexOf(list, args[1]);
  if (index < 0) return FALSE_VAL;
  RemoveAt(list, index);
  return TRUE_VAL;
}

Value Contains(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Method 'contains()' takes 1 argument, but got %d.", argCount);
  return BoolValue(IndexOf(Receiver(args), args[1]) >= 0);
}

typedef int (*Comparison)(Value a, Value b);

int CompareNumbers(Value a, Value b) {
  double x = AsNumber(a), y = AsNumber(b);
  // A NaN is neither below nor above anything, so it compares as equal to every number.
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Bytes as unsigned numbers over the shorter length; then the shorter string first.
int CompareStrings(Value a, Value b) {
  ObjString* x = AsString(a);
  ObjString* y = AsString(b);
  int32_t shorter = x->length < y->length ? x->length : y->length;
  // memcmp compares bytes as unsigned, and for equal prefixes the length decides: "ab" sorts
  // before "abc".
  int order = std::memcmp(x->chars, y->chars, (size_t)shorter);
  if (order != 0) return order < 0 ? -1 : 1;
  return x->length < y->length ? -1 : (x->length > y->length ? 1 : 0);
}

// Median of low, mid and high becomes the pivot at high; then a Lomuto partition.
int32_t SortPartition(Value* items, int32_t low, int32_t high, Comparison compare) {
  // Written this way, low + high cannot overflow.
  int32_t mid = low + (high - low) / 2;
  if (compare(items[low], items[mid]) > 0) std::swap(items[low], items[mid]);
  if (compare(items[low], items[high]) > 0) std::swap(items[low], items[high]);
  if (compare(items[mid], items[high]) > 0) std::swap(items[mid], items[high]);
  // After the three swaps the median sits at mid and is moved to high as the pivot. For [3, 1, 2]
  // this gives [1, 3, 2] with pivot 2.
  std::swap(items[mid], items[high]);
  Value pivot = items[high];
  int32_t i = low - 1;
  for (int32_t j = low; j < high; j++) {
    // Elements not greater than the pivot go to the left part. Finishing [1, 3, 2] returns index 1
    // with [1, 2, 3].
    if (compare(items[j], pivot) <= 0) std::swap(items[++i], items[j]);
  }
  std::swap(items[i + 1], items[high]);
  return i + 1;
}

// The two parts of a partition are disjoint, so sorting the smaller one first
// gives the same order while keeping the recursion logarithmic in depth.
void SortRange(Value* items, int32_t low, int32_t high, Comparison compare) {
  while (low < high) {
    int32_t pivot = SortPartition(items, low, high, compare);
    // The smaller part is handled by recursion and the larger by the loop.
    if (pivot - low < high - pivot) {
      SortRange(items, low, pivot - 1, compare);
      low = pivot + 1;
    } else {
      SortRange(items, pivot + 1, high, compare);
      high = pivot - 1;
    }
  }
}

Value Sort(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'sort()' takes no arguments, but got %d.", argCount);
  ObjList* list = Receiver(args);
  // A list of 0 or 1 elements is already sorted.
  if (list->count < 2) return TRUE_VAL;
  bool numeric = true, textual = true;
  for (int32_t i = 0; i < list->count; i++) {
    // Integers and floats may be mixed, since both are numbers. Strings must be all strings.
    numeric = numeric && IsNumber(list->items[i]);
    textual = textual && IsString(list->items[i]);
  }
  if (!numeric && !textual) {
    return ArgTypeError("Method 'sort()' requires a homogeneous list of numbers or a homogeneous list of strings.");
  }
  SortRange(list->items, 0, list->count - 1, numeric ? CompareNumbers : CompareStrings);
  return TRUE_VAL;
}

Value Clear(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'clear()' takes no arguments, but got %d.", argCount);
  // Only the count is reset; the element array is not freed here.
  Receiver(args)->count = 0;
  return NIL_VAL;
}

// append and size carry their own kind tags; the other entries use the default.
const NativeEntry kListMethods[] = {
    {"copy", Copy},         {"clone", Clone},   {"reverse", Reverse},   {"append", Append, NATIVE_LIST_APPEND},
    {"insert", Insert},     {"pop", PopMethod}, {"remove", Remove},     {"contains", Contains},
    {"size", SizeNative, NATIVE_SIZE}, {"sort", Sort}, {"clear", Clear},
};

}  // namespace

// Adds the table's methods to vm.ListMethods.
void RegisterListMethods() { DefineNatives(&vm.ListMethods, kListMethods); }
