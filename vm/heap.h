// Memory-manager helpers for the runtime's own hot paths. Every block they
// hand out or take back is one that ReallocAlloc could equally have handled.
#pragma once

#include <cstddef>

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
