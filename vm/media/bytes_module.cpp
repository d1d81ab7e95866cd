// The Bytes module: byte buffers read and written as 8-, 16- and 32-bit
// little-endian values. Every failure raises.
#include <cstring>

#include "vm/errors.h"
#include "vm/media/byte_buffer.h"
#include "vm/media/media_modules.h"
#include "vm/media/media_support.h"
#include "vm/memory.h"
#include "vm/vm.h"

namespace {

// Larger buffers are refused rather than left to the allocator's failure,
// which would end the program.
constexpr int32_t kMaxBufferBytes = 1 << 28;

// Tolerates a missing payload, and also null data, which zero-length buffers have. Clearing
// payload afterwards makes a second call a no-op and makes GetByteBuffer report the buffer as
// gone.
void FreeBuffer(ObjAbstract* object) {
  ByteBuffer* buffer = (ByteBuffer*)object->payload;
  if (buffer == nullptr) return;
  if (buffer->data != nullptr) FreeArray<uint8_t>(buffer->data, buffer->length);
  ReallocAlloc(buffer, sizeof(ByteBuffer), 0);
  object->payload = nullptr;
}

char* DescribeBuffer(ObjAbstract*) { return CopyTypeName("<bytes>"); }

// A new buffer of `length` bytes, zeroed, or holding a copy of `source`.
Value NewBuffer(uint32_t length, const uint8_t* source) {
  // The object starts with no payload. Push keeps it rooted while the record and data are
  // allocated, and Pop returns it. Callers must first make sure one stack slot is free.
  ObjAbstract* object = NewMediaObject(ABSTRACT_BYTES, nullptr, FreeBuffer, DescribeBuffer, vm.BytesMethods);
  Push(ObjValue(object));  // reachable across the payload's allocations
  ByteBuffer* buffer = (ByteBuffer*)ReallocAlloc(nullptr, 0, sizeof(ByteBuffer));
  *buffer = ByteBuffer{0, nullptr};
  object->payload = buffer;
  if (length > 0) {
    buffer->data = AllocateArray<uint8_t>(length);
    // Length is set only after data exists, so FreeBuffer never frees more bytes than were
    // allocated. A zero length leaves data null.
    buffer->length = length;
    if (source != nullptr) std::memcpy(buffer->data, source, length);
    else std::memset(buffer->data, 0, length);
  }
  return Pop();
}

Value New(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Function 'Bytes.new()' expects 1 argument, but got %d.", argCount);
  int32_t size;
  if (!CheckInt(args[1], &size)) return ArgTypeError("Size argument for 'Bytes.new()' must be an integer.");
  // Both 0 and kMaxBufferBytes are accepted; 0 makes a buffer with no data.
  if (size < 0 || size > kMaxBufferBytes) {
    return ArgValueError("Size argument for 'Bytes.new()' must be between 0 and %d, got %d.", kMaxBufferBytes, size);
  }
  // NewBuffer pushes one value, hence the check for one free slot.
  if (!StackHasRoom(1)) return NativeStackOverflow();
  return NewBuffer((uint32_t)size, nullptr);
}

Value Clone(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Function 'Bytes.clone()' expects 1 argument, but got %d.", argCount);
  const uint8_t* data;
  uint32_t length;
  // Cloning an empty buffer passes length 0 and copies nothing.
  if (!GetByteBuffer(args[1], &data, &length)) return ArgTypeError("Argument for 'Bytes.clone()' must be a Bytes object.");
  if (!StackHasRoom(1)) return NativeStackOverflow();
  // The source stays reachable through the arguments; its data does not move.
  return NewBuffer(length, data);
}

// Null both for a receiver that is not a buffer and for a buffer whose payload was freed.
ByteBuffer* ReceiverOf(Value receiver) {
  return IsByteBuffer(receiver) ? (ByteBuffer*)AsAbstract(receiver)->payload : nullptr;
}

Value NotOnBuffer(const char* method) { return ArgTypeError("Method '%s()' must be called on a Bytes object.", method); }

// The element index of read/write methods: an integer below length / width
// taken as unsigned. Null with *failure set otherwise.
uint8_t* Element(int argCount, Value* args, int expected, const char* method, int width, Value* failure) {
  // The receiver is checked before the argument count, so a wrong receiver is reported first.
  ByteBuffer* buffer = ReceiverOf(args[0]);
  if (buffer == nullptr) {
    *failure = NotOnBuffer(method);
    return nullptr;
  }
  if (argCount != expected) {
    *failure = ArgCountError(expected == 1 ? "Method '%s()' expects 1 argument, but got %d."
                                           : "Method '%s()' expects 2 arguments, but got %d.",
                             method, argCount);
    return nullptr;
  }
  int32_t index;
  if (!CheckInt(args[1], &index)) {
    *failure = ArgTypeError("Index argument for '%s()' must be an integer.", method);
    return nullptr;
  }
  // The index is compared as unsigned, so a negative index wraps to a huge value and is rejected.
  // With length 10 and width 4 the bound is 2: read32 accepts indices 0 and 1, and the last two
  // bytes cannot be reached at that width.
  if ((uint32_t)index >= buffer->length / (uint32_t)width) {
    *failure = ThrowRuntimeError(ERR_INDEX_OUT_OF_RANGE, "Index %u is out of range in '%s()'.", (uint32_t)index, method);
    return nullptr;
  }
  // The offset is the element index times the width, so index 1 at width 4 is byte 4.
  return buffer->data + (size_t)(uint32_t)index * width;
}

// The value written by write, write16 and write32: a number, truncated and
// wrapped to 32 bits, of which the method keeps its width.
bool StoredValue(Value value, const char* method, uint32_t* out, Value* failure) {
  if (!IsNumber(value)) {
    *failure = ArgTypeError("Value argument for '%s()' must be a number.", method);
    return false;
  }
  *out = (uint32_t)NumberWrapToInt32(value);
  return true;
}

Value ReadBytes(int argCount, Value* args, const char* method, int width) {
  Value failure = kArgsOk;
  uint8_t* at = Element(argCount, args, 1, method, width, &failure);
  if (at == nullptr) return failure;
  uint32_t value = 0;
  // Bytes are combined from the highest address down, which reads little-endian: bytes 34 12 at
  // width 2 give 0x1234.
  for (int i = width - 1; i >= 0; i--) value = value << 8 | at[i];
  // read returns 0..255 and read16 returns 0..65535. read32 returns the bits as signed, so FF FF
  // FF FF reads as -1.
  return IntValue(width == 2 ? (int32_t)(uint16_t)value : (int32_t)value);
}

Value WriteBytes(int argCount, Value* args, const char* method, int width) {
  Value failure = kArgsOk;
  uint8_t* at = Element(argCount, args, 2, method, width, &failure);
  uint32_t value = 0;
  // Short-circuiting keeps Element's failure first. The value is checked only once the receiver,
  // count and index are valid.
  if (at == nullptr || !StoredValue(args[2], method, &value, &failure)) return failure;
  // Stores the lowest byte first and keeps only the method's width, so write16 of 0x11223344
  // stores 44 33.
  for (int i = 0; i < width; i++) at[i] = (uint8_t)(value >> (8 * i));
  return NIL_VAL;
}

Value Read(int argCount, Value* args) { return ReadBytes(argCount, args, "read", 1); }
Value Write(int argCount, Value* args) { return WriteBytes(argCount, args, "write", 1); }
Value Read16(int argCount, Value* args) { return ReadBytes(argCount, args, "read16", 2); }
Value Write16(int argCount, Value* args) { return WriteBytes(argCount, args, "write16", 2); }
Value Read32(int argCount, Value* args) { return ReadBytes(argCount, args, "read32", 4); }
Value Write32(int argCount, Value* args) { return WriteBytes(argCount, args, "write32", 4); }

Value Fill(int argCount, Value* args) {
  ByteBuffer* buffer = ReceiverOf(args[0]);
  if (buffer == nullptr) return NotOnBuffer("fill");
  if (argCount != 1) return ArgCountError("Method 'fill()' expects 1 argument, but got %d.", argCount);
  int32_t value;
  if (!CheckInt(args[1], &value)) return ArgTypeError("Argument for 'fill()' must be an integer.");
  // Only the low byte is used: 257 fills with 1 and -1 fills with 255. Zero-length buffers skip
  // memset because their data is null.
  if (buffer->length > 0) std::memset(buffer->data, value & 0xFF, buffer->length);
  return NIL_VAL;
}

Value Size(int argCount, Value* args) {
  ByteBuffer* buffer = ReceiverOf(args[0]);
  if (buffer == nullptr) return NotOnBuffer("size");
  if (argCount != 0) return ArgCountError("Method 'size()' expects 0 arguments, but got %d.", argCount);
  // Lengths are at most kMaxBufferBytes, so the cast to int32 keeps the value.
  return IntValue((int32_t)buffer->length);
}

// Methods of every buffer; each receives the buffer itself as args[0].
const NativeEntry kMethods[] = {
    {"fill", Fill},       {"read", Read},     {"write", Write}, {"read16", Read16},
    {"write16", Write16}, {"read32", Read32}, {"write32", Write32}, {"size", Size},
};
// Module-level functions, called with arguments from args[1].
const NativeEntry kFunctions[] = {{"new", New}, {"clone", Clone}};

}  // namespace

// Buffer methods go into vm.BytesMethods, the table NewBuffer gives every buffer. new and clone
// become members of the module itself.
ObjModule* OpenBytesModule() {
  PrepareMediaRuntime();
  ObjModule* module = BeginModule("Bytes");
  // Buffers share these entries: the table is filled in place, never freed.
  DefineNatives(&vm.BytesMethods, kMethods);
  DefineNatives(&module->members, kFunctions);
  EndModule();
  return module;
}
