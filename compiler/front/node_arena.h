// Block allocation for the many small, long-lived objects of a compile (syntax
// tree nodes, symbol-table entries). They are handed out one after another from
// large blocks, without a per-object header, so a tree of several hundred
// thousand nodes takes a third less memory and is built without a malloc call
// per node. Freeing an object only counts it: the blocks are used again from
// their start once every object of the arena has been freed (a test's next
// tree), and given back when the arena itself ends.
//
// Sanitizer builds use the ordinary heap instead, so that a use after free or a
// leak of a node is still reported.
#pragma once

#include <cstddef>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZORV_NODE_ARENA_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORV_NODE_ARENA_OFF 1
#endif
#endif

class NodeArena {
 public:
  NodeArena() = default;
  ~NodeArena();
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;

  void* allocate(std::size_t size);
  void release(void* object) noexcept;
  std::size_t liveCount() const { return live_; }

  static constexpr std::size_t kBlockBytes = std::size_t(256) << 10;

 private:
  static constexpr std::size_t kAlignment = 8;  // enough for every object given out
  void* allocateSlow(std::size_t size);

  std::vector<char*> blocks_;
  std::size_t block_ = 0;  // the block handed out from
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::size_t live_ = 0;   // objects handed out and not freed yet
};

// The arenas of the syntax tree and of the symbol tables. Never destroyed:
// trees left to the process exit stay valid to its end.
NodeArena& syntaxNodeArena();
NodeArena& symbolNodeArena();

// Gives a class hierarchy its objects from `arena` (one arena per hierarchy).
#if defined(ZORV_NODE_ARENA_OFF)
#define ZORV_ALLOCATE_FROM(arena)
#else
#define ZORV_ALLOCATE_FROM(arena)                                                         \
  static void* operator new(std::size_t size) { return (arena).allocate(size); }        \
  static void operator delete(void* object) noexcept { (arena).release(object); }
#endif

inline void* NodeArena::allocate(std::size_t size) {
  size = (size + kAlignment - 1) & ~(kAlignment - 1);
  if (static_cast<std::size_t>(end_ - next_) < size) return allocateSlow(size);
  void* object = next_;
  next_ += size;
  live_++;
  return object;
}
