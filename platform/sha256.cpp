#include "platform/sha256.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  if (!context_ || EVP_DigestInit_ex((EVP_MD_CTX*)context_, EVP_sha256(), nullptr) != 1) {
    std::fputs("SHA-256 unavailable\n", stderr);
    std::exit(1);
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free((EVP_MD_CTX*)context_); }

void Sha256::Update(const void* data, size_t size) { EVP_DigestUpdate((EVP_MD_CTX*)context_, data, size); }

void Sha256::Final(uint8_t digest[32]) {
  unsigned int length = 0;
  EVP_DigestFinal_ex((EVP_MD_CTX*)context_, digest, &length);
}

void Sha256Digest(const void* data, size_t size, uint8_t digest[32]) {
  Sha256 sha;
  sha.Update(data, size);
  sha.Final(digest);
}
