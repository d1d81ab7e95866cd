// SHA-256 (FIPS 180-4): the x86 SHA extensions where the processor has them,
// else portable code. No library to load, so a program starts without one.
#pragma once

#include <cstddef>
#include <cstdint>

struct Sha256 {
  Sha256();
  void Update(const void* data, size_t size);
  // Writes the 32-byte digest; the object cannot be updated afterwards.
  void Final(uint8_t digest[32]);

 private:
  uint32_t state_[8];
  uint64_t length_ = 0;  // bytes hashed so far
  uint8_t block_[64];    // the part of a block not yet hashed: length_ % 64 bytes
};

void Sha256Digest(const void* data, size_t size, uint8_t digest[32]);

// Whether the processor's SHA instructions are used; tests turn them off to check the portable code.
bool Sha256HardwareAvailable();
void Sha256UseHardware(bool use);
