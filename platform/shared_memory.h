// Named POSIX shared memory and little-endian field access by byte offset.
// Fields of a shared block are never read through a struct: the layout is a
// byte-exact contract with another process.
#pragma once

#include <cstddef>
#include <cstdint>

struct SharedMemory {
  int fd = -1;
  uint8_t* base = nullptr;
  size_t size = 0;
};

// Creates the object (mode 0600) or opens an existing one of that name, sets its
// size and maps it read-write. False (and nothing held) on failure.
bool SharedMemoryCreate(const char* name, size_t size, SharedMemory* out);
// Opens an existing object; fails unless its size is exactly `size`.
bool SharedMemoryOpenExisting(const char* name, size_t size, SharedMemory* out);
// Flushes, unmaps and closes; the name stays until SharedMemoryUnlink.
void SharedMemoryClose(SharedMemory* memory);
void SharedMemoryUnlink(const char* name);

// Single-byte accesses are atomic, so a thread of this process may read a byte
// while another writes it. Wider fields are composed byte by byte (unaligned,
// little-endian); a reader in another process may see a torn value for a moment.
inline uint8_t LoadU8(const uint8_t* base, size_t offset) {
  return __atomic_load_n(base + offset, __ATOMIC_RELAXED);
}
inline void StoreU8(uint8_t* base, size_t offset, uint8_t value) {
  __atomic_store_n(base + offset, value, __ATOMIC_RELAXED);
}
inline uint16_t LoadU16LE(const uint8_t* base, size_t offset) {
  return (uint16_t)(LoadU8(base, offset) | LoadU8(base, offset + 1) << 8);
}
inline void StoreU16LE(uint8_t* base, size_t offset, uint16_t value) {
  StoreU8(base, offset, (uint8_t)value);
  StoreU8(base, offset + 1, (uint8_t)(value >> 8));
}
inline uint32_t LoadU32LE(const uint8_t* base, size_t offset) {
  return (uint32_t)LoadU16LE(base, offset) | (uint32_t)LoadU16LE(base, offset + 2) << 16;
}
inline void StoreU32LE(uint8_t* base, size_t offset, uint32_t value) {
  StoreU16LE(base, offset, (uint16_t)value);
  StoreU16LE(base, offset + 2, (uint16_t)(value >> 16));
}
