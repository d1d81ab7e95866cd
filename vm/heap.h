// Memory-manager helpers for the runtime's own hot paths. Every block they
// hand out or take back is one that ReallocAlloc could equally have handled.
#pragma once

#include <cstddef>
#include <cstdint>

// The counting half of ReallocAlloc(nullptr, 0, size): adds size to
// bytesAllocated and collects when the count passes the threshold. Nothing is
// allocated; the caller either takes a block with AllocateCounted or gives the
// bytes back with UncountBytes.
void CountAllocation(size_t size);
void UncountBytes(size_t size);
// A block of size bytes that CountAllocation has already counted.
void* AllocateCounted(size_t size);
// Releases a block from ReallocAlloc of `size` bytes without changing the count
// and without collecting.
void ReleaseBlock(void* block, size_t size);
// Same as AllocateCounted, but never from the small-block pool: the block may
// be released with the process allocator's free (table entry arrays).
void* AllocateCountedUnpooled(size_t size);

// Small blocks (1 to kPoolLargestBlock bytes) come from size classes (16-byte
// steps up to 256, then powers of two) carved from 64 KiB slabs in one reserved address range, and return to
// per-class free lists. ReallocAlloc uses the pool except under
// AddressSanitizer, which then sees every block on its own.
constexpr size_t kPoolLargestBlock = 2048;
constexpr int kPoolClasses = 19;
constexpr size_t kSlabBytes = (size_t)64 << 10;
constexpr size_t kPoolRegionBytes = (size_t)4 << 30;  // address space only; pages come on first touch

struct FreeBlock {
  FreeBlock* next;
};

// The pool's part of the VM state. FreeVM gives the reserved range back.
struct BlockPool {
  uintptr_t base;  // the reserved range [base, end); both 0 until the first block
  uintptr_t end;
  uintptr_t nextSlab;
  bool reserveTried;
  FreeBlock* freeBlocks[kPoolClasses];
  uintptr_t carve[kPoolClasses];  // unused tail of each class's newest slab
  uintptr_t carveEnd[kPoolClasses];
  uint8_t slabClass[kPoolRegionBytes / kSlabBytes];
};
// Returns the pool's range to the system and empties the record.
void ReleasePool();
bool PoolInUse();
bool PoolOwns(const void* block);
size_t PoolBlockSize(const void* block);  // the block's class size
void* PoolAllocate(size_t size);          // none when the pool has no room left
void PoolRelease(void* block);
