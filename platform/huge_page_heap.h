// For programs that make a great many small objects and keep them (a compile,
// the parse tree of a large source file): one large heap region, kept once
// grown and backed by huge pages where the system allows it, is mapped in a
// few steps instead of a page fault per 4 KB. Call it first thing in main;
// nothing is done in sanitizer builds, whose allocator is their own.
#pragma once

#include <malloc.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

inline constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

inline void ReserveHugePageHeap(size_t bytes) {
#if !defined(__SANITIZE_ADDRESS__)
  mallopt(M_MMAP_THRESHOLD, 512 << 20);  // large blocks come from the same region
  mallopt(M_TRIM_THRESHOLD, 1 << 30);    // freed memory stays for the next allocations
  char* block = static_cast<char*>(malloc(bytes));
  if (block == nullptr) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHugePage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  const size_t below = start - reinterpret_cast<uintptr_t>(block);
  free(block);
  // The heap's first allocations would land below the first huge page, each
  // 4 KB faulting on its own: a never-touched pad takes that stretch.
  static void* pad = below > 64 ? malloc(below - 32) : nullptr;
  static_cast<void>(pad);
#else
  static_cast<void>(bytes);
#endif
}
