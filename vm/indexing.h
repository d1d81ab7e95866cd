// Containers in the interpreter: literals, element access, iteration, counts
// and type codes. Each operation works on the values on top of the stack and,
// when it fails, pushes the exception (the frame then continues at THROW).
#pragma once

#include "vm/vm.h"

bool BuildList(int count);
bool BuildMap(int count);
bool BuildArray(int dimensions);
bool BuildStructDefinition(ObjString* name, int fieldCount);

bool LoadIndex();
// The indices used are those LOAD_INDEX left below the array, at most
// `accessCount` (the access's own; 0: all); an array that was read as an
// element (nothing pending) stays as it is.
bool LoadIndexEnd(int accessCount);
bool StoreIndex();
bool SetInArray();
// Forgets which arrays are waiting for further indices: all of them at the
// start of a run, those at or above a slot when unwinding resets the stack there.
void ResetPendingArrayIndices();
void DropPendingArrayIndices(Value* from);

bool BuildIterator();
bool IteratorGet();

// Number of items of a collection (1 for anything else).
int32_t ItemCount(Value value);
// The TYPE instruction's code; 5 for an error value or another boxed pattern.
int32_t TypeCode(Value value);
