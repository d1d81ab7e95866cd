/*
 * Creates interned strings. Every constructor hashes the bytes with FNV-1a and looks them up in
 * vm.strings, returning the string already there on a hit. Only on a miss does it build one
 * through AllocateString, which enters it in the table. Copy functions duplicate the bytes; Take
 * functions adopt or release the caller's buffer.
 */
#include "vm/string.h"

#include <cstdlib>
#include <cstring>

#include "vm/errors.h"
#include "vm/heap.h"
#include "vm/memory.h"
#include "vm/vm.h"

namespace {
int64_t g_stringLengthLimit = kMaxStringLength;
}  // namespace

int64_t StringLengthLimit() { return g_stringLengthLimit; }

// Any value of zero or below restores the default, which undoes a ScopedStringLengthLimit.
void SetStringLengthLimit(int64_t bytes) { g_stringLengthLimit = bytes > 0 ? bytes : kMaxStringLength; }

Value StringTooLongError() {
  return ThrowRuntimeError(ERR_OUT_OF_MEMORY, "String too long: the limit is %lld bytes.",
                           (long long)StringLengthLimit());
}

uint32_t HashStringFrom(uint32_t prefixHash, const char* bytes, int32_t length) {
  uint32_t hash = prefixHash;
  for (int32_t i = 0; i < length; i++) {
    hash ^= (uint8_t)bytes[i];
    hash *= 16777619u;
  }
  return hash;
}

uint32_t HashString(const char* bytes, int32_t length) { return HashStringFrom(2166136261u, bytes, length); }

ObjString* AllocateString(char* chars, int32_t length, uint32_t hash) {
  ObjString* string = (ObjString*)AllocateObject(sizeof(ObjString), OBJ_STRING);
  string->length = length;
  string->chars = chars;
  string->hash = hash;
  // globalSlot stays kNotAGlobal until the table code enters the name in vm.globals.
  string->globalSlot = kNotAGlobal;
  string->fieldSlot = kNeverAFieldName;
  string->methodSlot = 0;
  if (vm.permanentObjects != nullptr) vm.collectableStrings++;
  // The string table may grow, and the growth may collect.
  if (vm.gcEnabled) {
    // The push keeps the new string reachable during a collection, because it is not yet in any
    // table.
    Push(ObjValue(string));
    TableSet(&vm.strings, ObjValue(string), NIL_VAL);
    Pop();
  } else {
    TableSet(&vm.strings, ObjValue(string), NIL_VAL);
  }
  return string;
}

ObjString* CopyString(const char* bytes, int32_t length) {
  uint32_t hash = HashString(bytes, length);
  ObjString* interned = TableFindString(&vm.strings, bytes, length, hash);
  if (interned != nullptr) return interned;
  char* chars = AllocateArray<char>(length + 1);
  std::memcpy(chars, bytes, length);
  chars[length] = '\0';
  return AllocateString(chars, length, hash);
}

ObjString* TakeString(char* buffer, int32_t length) { return TakeStringHashed(buffer, length, HashString(buffer, length)); }

ObjString* TakeStringHashed(char* buffer, int32_t length, uint32_t hash) {
  ObjString* interned = TableFindString(&vm.strings, buffer, length, hash);
  if (interned != nullptr) {
    // On a hit, the adopted length + 1 bytes are uncounted and released.
    UncountBytes((size_t)length + 1);
    ReleaseBlock(buffer, (size_t)length + 1);
    return interned;
  }
  buffer[length] = '\0';
  return AllocateString(buffer, length, hash);
}

ObjString* TakeStringCopy(const char* bytes, int32_t length) {
  return TakeStringCopyHashed(bytes, length, HashString(bytes, length));
}

ObjString* TakeStringCopyHashed(const char* bytes, int32_t length, uint32_t hash) {
  // Counted before the lookup, as allocating TakeString's buffer would be, and uncounted on a hit.
  CountAllocation((size_t)length + 1);
  ObjString* interned = TableFindString(&vm.strings, bytes, length, hash);
  if (interned != nullptr) {
    UncountBytes((size_t)length + 1);
    return interned;
  }
  char* chars = (char*)AllocateCounted((size_t)length + 1);
  std::memcpy(chars, bytes, length);
  chars[length] = '\0';
  return AllocateString(chars, length, hash);
}

ObjString* CopyCString(const char* text) { return CopyString(text, (int32_t)std::strlen(text)); }

// The index must lie in 0 to length - 1; repeated calls return the same interned one-byte string.
Value StringCharAt(ObjString* string, int32_t index) { return ObjValue(CopyString(string->chars + index, 1)); }

ObjString* StringWithCharAt(ObjString* string, int32_t index, ObjString* replacement) {
  char* buffer = AllocateArray<char>(string->length + 1);
  std::memcpy(buffer, string->chars, string->length);
  // Only the first byte of replacement is used; writing the same byte back yields the original
  // string through interning.
  buffer[index] = replacement->chars[0];
  buffer[string->length] = '\0';
  return TakeString(buffer, string->length);
}
