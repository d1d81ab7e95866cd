/*
 * Exercises the block pool behind the VM heap: which block size each request gets, reuse of a
 * freed block, refusal of zero and oversized requests, and that many live blocks of one size never
 * overlap. The second test routes growth through ReallocAlloc and checks that vm.bytesAllocated
 * moves by the size difference whichever allocator serves the block, while the contents survive
 * each move.
 */
#include <cstdint>
#include <cstring>

#include "runtime_fixture.h"
#include "vm/heap.h"

TEST(BlockPool, ClassesReuseAndSizes) {
  void* first = PoolAllocate(1);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(PoolOwns(first));
  // A one-byte request takes the smallest class, 16 bytes, and its address is 16-aligned.
  EXPECT_EQ(PoolBlockSize(first), 16u);
  EXPECT_EQ((uintptr_t)first % 16, 0u);
  PoolRelease(first);
  EXPECT_EQ(PoolAllocate(16), first);  // the same class takes the freed block back
  PoolRelease(first);

  struct Case {
    size_t size, blockSize;
  };
  // Sizes between classes round up: 17 goes to 32, 100 to 112 and 257 jumps to 512, while an exact
  // size such as 256 keeps its class.
  for (Case c : {Case{17, 32}, {32, 32}, {100, 112}, {255, 256}, {256, 256}, {257, 512}, {1024, 1024}, {2048, 2048}}) {
    size_t size = c.size;
    void* block = PoolAllocate(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(PoolBlockSize(block), c.blockSize) << size;
    // Writing the full requested size shows the block really holds it.
    std::memset(block, 0xAB, size);
    PoolRelease(block);
  }
  EXPECT_EQ(PoolAllocate(0), nullptr);
  EXPECT_EQ(PoolAllocate(kPoolLargestBlock + 1), nullptr);

  // Many live blocks of one class span several slabs and never overlap.
  constexpr int kCount = 5000;
  // static keeps the 5000 pointers off the test's stack.
  static uint8_t* blocks[kCount];
  for (int i = 0; i < kCount; i++) {
    blocks[i] = (uint8_t*)PoolAllocate(48);
    ASSERT_NE(blocks[i], nullptr);
    // Each block is stamped with its own byte, so an overlap would show as a wrong first or last
    // byte below.
    std::memset(blocks[i], i & 0xFF, 48);
  }
  for (int i = 0; i < kCount; i++) {
    ASSERT_EQ(blocks[i][0], i & 0xFF);
    ASSERT_EQ(blocks[i][47], i & 0xFF);
    EXPECT_EQ(PoolBlockSize(blocks[i]), 48u);
    PoolRelease(blocks[i]);
  }
  int stack = 0;
  EXPECT_FALSE(PoolOwns(&stack));
  EXPECT_FALSE(PoolOwns(nullptr));
}

// Counting is the same whichever allocator serves the block; contents survive
// growth out of one class into another and out of the pool altogether.
TEST_F(RuntimeTest, ReallocAllocCountsAndKeepsContents) {
  uint32_t before = vm.bytesAllocated;
  char* bytes = (char*)ReallocAlloc(nullptr, 0, 10);
  // Ten bytes: nine letters and the terminating zero.
  std::memcpy(bytes, "abcdefghi", 10);
  EXPECT_EQ(vm.bytesAllocated, before + 10);
  // With the pool in use a 10-byte block comes from it; otherwise PoolOwns reports false.
  EXPECT_EQ(PoolOwns(bytes), PoolInUse());
  bytes = (char*)ReallocAlloc(bytes, 10, 12);
  EXPECT_STREQ(bytes, "abcdefghi");
  bytes = (char*)ReallocAlloc(bytes, 12, 200);
  EXPECT_STREQ(bytes, "abcdefghi");
  bytes = (char*)ReallocAlloc(bytes, 200, 5000);
  EXPECT_STREQ(bytes, "abcdefghi");
  EXPECT_FALSE(PoolOwns(bytes));
  EXPECT_EQ(vm.bytesAllocated, before + 5000);
  // Shrinking to 0 frees the block, returns null and takes all 5000 bytes off the count.
  EXPECT_EQ(ReallocAlloc(bytes, 5000, 0), nullptr);
  EXPECT_EQ(vm.bytesAllocated, before);

  // CountAllocation and AllocateCounted together raise the count by 40 only once, and ReallocAlloc
  // with old size 40 takes it back off.
  CountAllocation(40);
  void* counted = AllocateCounted(40);
  EXPECT_EQ(vm.bytesAllocated, before + 40);
  ReallocAlloc(counted, 40, 0);
  EXPECT_EQ(vm.bytesAllocated, before);
}
