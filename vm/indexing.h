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
bool LoadIndexEnd(int indexCount);
bool StoreIndex();
bool SetInArray();
// Forgets which arrays are waiting for further indices (after unwinding).
void ResetPendingArrayIndices();

bool BuildIterator();
bool IteratorGet();

// Number of items of a collection (1 for anything else).
int32_t ItemCount(Value value);
// The TYPE instruction's code; 5 for an error value or another boxed pattern.
int32_t TypeCode(Value value);
