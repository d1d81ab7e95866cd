// Static checks of a loaded function, run on every function of a program file
// before its first instruction executes. The interpreter trusts what passes:
// every operand read stays inside the code, every constant index names a
// constant of the kind the instruction expects, every jump lands on an
// instruction, every module index is in the native module table, and the code
// cannot run off its end.
#pragma once

#include <cstddef>
#include <vector>

#include "vm/object.h"

struct VerifyFailure {
  int offset;  // code offset of the offending instruction (-1: the function as a whole)
  char reason[128];
};

// True when the function may run. Function constants must already be loaded
// (their upvalue counts decide the length of CLOSURE).
bool VerifyFunction(const ObjFunction* function, VerifyFailure* failure);

// The most values the function's frame holds (from its first slot: the callee,
// the arguments, then locals and temporaries), when every path through a
// verified function is shown to keep one height at each instruction (an
// element access a[i][j] counts as one), to pop no more than it holds and to
// name only locals below the top; else 0. The
// interpreter runs a frame that fits below the stack limit without its
// per-instruction checks.
int ProvenStackDepth(const ObjFunction* function);
// The same, also giving the height before each instruction (indexed by code
// offset; -1 inside an instruction or where no path leads; inside an element
// access, the lowest the access can leave there).
int ProvenStackHeights(const ObjFunction* function, std::vector<int>* heights);
