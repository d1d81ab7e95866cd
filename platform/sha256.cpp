/*
 * Wraps nettle's SHA-256 context; Sha256Digest hashes one buffer in a single call.
 */
#include "platform/sha256.h"

Sha256::Sha256() { sha256_init(&context_); }

void Sha256::Update(const void* data, size_t size) {
  sha256_update(&context_, size, static_cast<const uint8_t*>(data));
}

// Always writes all 32 bytes.
void Sha256::Final(uint8_t digest[32]) { sha256_digest(&context_, SHA256_DIGEST_SIZE, digest); }

void Sha256Digest(const void* data, size_t size, uint8_t digest[32]) {
  Sha256 sha;
  sha.Update(data, size);
  sha.Final(digest);
}
