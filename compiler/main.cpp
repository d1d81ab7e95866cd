#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "compiler/driver/console.h"
#include "compiler/driver/stdout_queue.h"
#include "vm/heap.h"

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
  const size_t below = start - reinterpret_cast<uintptr_t>(block);
  free(block);
  // The heap's first allocations would land below the first huge page, each 4 KB
  // faulting on its own: a never-touched pad takes that stretch.
  static void* pad = below > 64 ? malloc(below - 32) : nullptr;
  static_cast<void>(pad);
  // The runtime's small blocks (code, constants, functions) come from their own region.
  if (void* first = PoolAllocate(16)) {
    uintptr_t poolStart = (reinterpret_cast<uintptr_t>(first) + kHugePage - 1) & ~(kHugePage - 1);
    uintptr_t poolEnd = (reinterpret_cast<uintptr_t>(first) + kPoolRegionBytes) & ~(kHugePage - 1);
    if (poolEnd > poolStart) madvise(reinterpret_cast<void*>(poolStart), poolEnd - poolStart, MADV_HUGEPAGE);
    PoolRelease(first);
  }
}
#endif

}  // namespace

int main(int argc, char** argv) {
  ReserveHeap();
  // The listing runs to megabytes: written to a file or pipe in large pieces, not 4 KB ones.
  constexpr size_t kOutputBuffer = size_t(1) << 16;
  static char* outputBuffer = isatty(STDOUT_FILENO) ? nullptr : static_cast<char*>(malloc(kOutputBuffer));
  if (outputBuffer != nullptr) std::setvbuf(stdout, outputBuffer, _IOFBF, kOutputBuffer);
  // Formatting it takes a quarter of a compile: a second thread does that while the
  // compile goes on (on a terminal, the text is written as it comes).
  if (outputBuffer != nullptr) stdout_queue::Start();
  return CompilerMain(argc, argv, std::cin);
}
