#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "compiler/driver/console.h"
#include "compiler/driver/stdout_queue.h"
#include "platform/huge_page_heap.h"
#include "vm/heap.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
void ReserveHeap() {}
#else
// A compile makes a great many small objects and frees them only at its end.
void ReserveHeap() {
  ReserveHugePageHeap(size_t(256) << 20);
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
