// Interned strings: exactly one ObjString per distinct byte sequence.
#pragma once

#include "object.h"

// The longest string the runtime makes: 256 MiB. A game or a board never needs
// more, and a runaway read or concatenation stops there with a catchable error
// instead of taking gigabytes or overflowing the 32-bit length.
constexpr int64_t kMaxStringLength = int64_t{1} << 28;
// kMaxStringLength, unless a test lowered it.
int64_t StringLengthLimit();
// Sets the limit for this process (tests reach it with small texts); 0 restores the default.
void SetStringLengthLimit(int64_t bytes);
inline bool FitsInString(int64_t length) { return length <= StringLengthLimit(); }
// The limit lowered for one scope (tests).
struct ScopedStringLengthLimit {
  explicit ScopedStringLengthLimit(int64_t bytes) { SetStringLengthLimit(bytes); }
  ~ScopedStringLengthLimit() { SetStringLengthLimit(0); }
};
// Raises ERR_OUT_OF_MEMORY "String too long: the limit is N bytes."; natives return it.
Value StringTooLongError();

uint32_t HashString(const char* bytes, int32_t length);
// The hash of a text that starts with a text whose hash is `prefixHash` and
// goes on with these bytes: FNV-1a carries nothing but its running hash, so
// the hash of a + b is HashStringFrom(hash of a, b).
uint32_t HashStringFrom(uint32_t prefixHash, const char* bytes, int32_t length);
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
// TakeString and TakeStringCopy of bytes whose hash the caller knows already.
ObjString* TakeStringHashed(char* buffer, int32_t length, uint32_t hash);
ObjString* TakeStringCopyHashed(const char* bytes, int32_t length, uint32_t hash);

Value StringCharAt(ObjString* string, int32_t index);
ObjString* StringWithCharAt(ObjString* string, int32_t index, ObjString* replacement);
