// SHA-256 of program bodies, over nettle: a small library that loads in a
// fraction of libcrypto's time and uses the processor's SHA instructions itself.
#pragma once

#include <nettle/sha2.h>

#include <cstddef>
#include <cstdint>

struct Sha256 {
  Sha256();
  void Update(const void* data, size_t size);
  // Writes the 32-byte digest; the object cannot be updated afterwards.
  void Final(uint8_t digest[32]);

 private:
  sha256_ctx context_;
};

void Sha256Digest(const void* data, size_t size, uint8_t digest[32]);
