#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "compiler/driver/console.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
void ReserveHeap() {}
#else
// A compile makes a great many small objects and frees them only at its end.
// One large heap region, kept once grown and backed by huge pages where the
// system allows it, is mapped in a few steps instead of a page fault per 4 KB.
void ReserveHeap() {
  constexpr size_t kReserve = size_t(256) << 20;
  constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
  mallopt(M_MMAP_THRESHOLD, 512 << 20);  // large blocks come from the same region
  mallopt(M_TRIM_THRESHOLD, 1 << 30);    // freed memory stays for the next allocations
  char* block = static_cast<char*>(malloc(kReserve));
  if (block == nullptr) return;
  uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(block) + kReserve) & ~(kHugePage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  free(block);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  ReserveHeap();
  return CompilerMain(argc, argv, std::cin);
}
