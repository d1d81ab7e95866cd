// Helpers shared by the built-in natives (not part of the runtime's interface).
#pragma once

#include "vm/errors.h"
#include "vm/memory.h"
#include "vm/native_args.h"
#include "vm/native_modules.h"
#include "vm/object.h"
#include "vm/operators.h"
#include "vm/string.h"
#include "vm/vm.h"

inline Value StringValue(const char* bytes, int32_t length) { return ObjValue(CopyString(bytes, length)); }
inline Value CStringValue(const char* text) { return ObjValue(CopyCString(text)); }

// Growing byte buffer from the VM allocator (8 bytes at first, doubled when
// full); its bytes become a string at the end and the buffer is given back.
struct ScratchText {
  char* bytes = nullptr;
  size_t length = 0;
  size_t capacity = 0;

  // False, and nothing added, when the text is as long as a string may be.
  [[nodiscard]] bool Append(char byte) {
    if (!FitsInString((int64_t)length + 1)) return false;
    if (length == capacity) {
      size_t grown = capacity == 0 ? 8 : capacity * 2;
      bytes = GrowArray<char>(bytes, capacity, grown);
      capacity = grown;
    }
    bytes[length++] = byte;
    return true;
  }
  Value TakeAsString() {
    Value result = StringValue(bytes == nullptr ? "" : bytes, (int32_t)length);
    Release();
    return result;
  }
  void Release() {
    FreeArray<char>(bytes, capacity);
    bytes = nullptr;
    length = capacity = 0;
  }
};

// A new list of the live keys of a table in slot order. The caller keeps the
// table reachable. Raises a stack overflow when four value-stack slots are not free.
Value TableKeyList(const Table* table);

// `size` of strings and lists (one native in both tables).
Value SizeNative(int argCount, Value* args);
