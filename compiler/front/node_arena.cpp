/*
 * Hands out memory by bumping a pointer through fixed 256 KiB blocks from malloc. allocateSlow
 * moves to the next block and mallocs one only when none is left. release only counts down, and
 * the last release rewinds to the first block.
 */
#include "compiler/front/node_arena.h"

#include <cstdlib>
#include <new>

NodeArena::~NodeArena() {
  for (char* block : blocks_) std::free(block);
}

void* NodeArena::allocateSlow(std::size_t size) {
  if (size > kBlockBytes) throw std::bad_alloc();
  // A null next_ means nothing was ever handed out, so block 0 is used; otherwise the current
  // block is full and the next one is taken.
  if (next_ != nullptr) block_++;
  if (block_ == blocks_.size()) {
    char* block = static_cast<char*>(std::malloc(kBlockBytes));
    if (block == nullptr) throw std::bad_alloc();
    blocks_.push_back(block);
  }
  next_ = blocks_[block_];
  end_ = next_ + kBlockBytes;
  void* object = next_;
  next_ += size;
  live_++;
  return object;
}

void NodeArena::release(void* object) noexcept {
  if (object == nullptr) return;
  if (--live_ == 0 && !blocks_.empty()) {
    block_ = 0;
    next_ = blocks_[0];
    end_ = next_ + kBlockBytes;
  }
}

NodeArena& syntaxNodeArena() {
  static NodeArena* arena = new NodeArena();
  return *arena;
}

NodeArena& symbolNodeArena() {
  static NodeArena* arena = new NodeArena();
  return *arena;
}
