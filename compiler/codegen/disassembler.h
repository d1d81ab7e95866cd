// Readable listing of a generated function: header, one line per instruction,
// constant pool.
#pragma once

#include "vm/object.h"

void disassembleChunk(ObjFunction* function);
// Prints the instruction at offset and returns the offset of the next one.
int disassembleInstruction(Chunk* chunk, int offset);
int constantInstruction(const char* name, Chunk* chunk, int offset);
int printChunkConstants(Chunk* chunk);
