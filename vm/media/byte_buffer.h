// Byte buffers (abstract subtype 1): fixed-size arrays of raw bytes that the
// Bytes module makes. Other modules read them through GetByteBuffer.
#pragma once

#include <cstdint>

#include "vm/object.h"

struct ByteBuffer {
  uint32_t length;  // bytes
  uint8_t* data;    // length bytes from the VM allocator
};

inline bool IsByteBuffer(Value value) {
  return IsObjKind(OBJ_ABSTRACT, value) && AsAbstract(value)->subtype == ABSTRACT_BYTES;
}

// The buffer's bytes; false when the value is not a byte buffer (or its payload is gone).
inline bool GetByteBuffer(Value value, const uint8_t** data, uint32_t* length) {
  if (!IsByteBuffer(value) || AsAbstract(value)->payload == nullptr) return false;
  const ByteBuffer* buffer = (const ByteBuffer*)AsAbstract(value)->payload;
  *data = buffer->data;
  *length = buffer->length;
  return true;
}
