// Interned strings: exactly one ObjString per distinct byte sequence.
#pragma once

#include "object.h"

uint32_t HashString(const char* bytes, int32_t length);
// chars: length + 1 bytes from ReallocAlloc, terminated; adopted by the new string.
ObjString* AllocateString(char* chars, int32_t length, uint32_t hash);
ObjString* CopyString(const char* bytes, int32_t length);
// buffer: length + 1 bytes from ReallocAlloc; adopted or released.
ObjString* TakeString(char* buffer, int32_t length);
ObjString* CopyCString(const char* text);  // CopyString of a 0-terminated text
// TakeString of a ReallocAlloc'd copy of the bytes (same counting and collection
// point), without making the copy when the string is interned already. The
// bytes must not be in the collected heap.
ObjString* TakeStringCopy(const char* bytes, int32_t length);

Value StringCharAt(ObjString* string, int32_t index);
ObjString* StringWithCharAt(ObjString* string, int32_t index, ObjString* replacement);
