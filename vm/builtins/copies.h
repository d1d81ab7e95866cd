// Shallow and deep copies of lists, maps, arrays, instances and structs.
//
// A shallow copy is a new container holding the same Values. A deep copy also
// copies nested lists, maps, instances and structs (and, inside arrays, arrays);
// everything else is shared. A deep copy of a value that contains itself, or that
// is nested deeper than kMaxCopyDepth, raises a runtime error instead of recursing
// without end: the result is then the raised exception's Value.
#pragma once

#include "vm/object.h"

constexpr int kMaxCopyDepth = 100;

struct CopyResult {
  bool ok;
  Value value;  // the copy, or the raised exception when !ok
};

CopyResult CopyList(ObjList* list, bool deep);
CopyResult CopyMap(ObjMap* map, bool deep);
CopyResult CopyArray(ObjArray* array, bool deep);
CopyResult CopyInstance(ObjInstance* instance, bool deep);
CopyResult CopyStruct(ObjStruct* structure, bool deep);

// A new array with those dimensions (integer Values, each at least 0, whose product
// fits in 32 bits), every element the integer 0. Needs one free value-stack slot.
ObjArray* NewArrayWithDims(uint8_t dimCount, const Value* dims);
