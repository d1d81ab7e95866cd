// SHA-256 through OpenSSL's EVP interface.
#pragma once

#include <cstddef>
#include <cstdint>

struct Sha256 {
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Update(const void* data, size_t size);
  // Writes the 32-byte digest; the object cannot be updated afterwards.
  void Final(uint8_t digest[32]);

 private:
  void* context_;
};

void Sha256Digest(const void* data, size_t size, uint8_t digest[32]);
