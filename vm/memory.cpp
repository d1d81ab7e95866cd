// Memory manager and mark-and-sweep collector.
//
// Colour invariant: an object is white while its mark is 0, gray while its mark
// is 1 and it sits on the gray stack, black once blackened. Permanent objects
// keep mark 1 forever and are never pushed again, so marking stops at them.
//
// Collections run only on the interpreter thread and only while gcEnabled is set.
#include "vm/memory.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "vm/heap.h"
#include "vm/string.h"
#include "vm/vm.h"

// The hook is called when the sweep frees a bitmap whose image is nonzero.
void SetBitmapReleaseFn(BitmapReleaseFn release) { vm.bitmapRelease = release; }

// A marker that is already present is not added twice. Adding one when kMaxRootMarkers are
// registered ends the process.
void AddRootMarker(RootMarker marker) {
  for (int i = 0; i < vm.rootMarkerCount; i++) {
    if (vm.rootMarkers[i] == marker) return;
  }
  if (vm.rootMarkerCount == kMaxRootMarkers) {
    std::fprintf(stderr, "Too many root markers.\n");
    std::exit(1);
  }
  vm.rootMarkers[vm.rootMarkerCount++] = marker;
}

// The remaining markers keep their order. An unknown marker is ignored.
void RemoveRootMarker(RootMarker marker) {
  for (int i = 0; i < vm.rootMarkerCount; i++) {
    if (vm.rootMarkers[i] != marker) continue;
    for (int j = i + 1; j < vm.rootMarkerCount; j++) vm.rootMarkers[j - 1] = vm.rootMarkers[j];
    vm.rootMarkerCount--;
    return;
  }
}

// Big arrays (table entries probed at random, long lists) get huge pages where
// the system offers them on request: fewer page faults and TLB misses. Only
// the 2 MiB-aligned part inside the block can use them.
static void AdviseHugePages(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHuge = (uintptr_t)2 << 20;
  // Blocks under 4 MiB are skipped.
  if (bytes < 2 * kHuge) return;
  // start rounds up and end rounds down to 2 MiB boundaries. A 5 MiB block starting 1 MiB past a
  // boundary yields the aligned 4 MiB after it.
  uintptr_t start = ((uintptr_t)block + kHuge - 1) & ~(kHuge - 1);
  uintptr_t end = ((uintptr_t)block + bytes) & ~(kHuge - 1);
  if (end > start) madvise((void*)start, end - start, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

// Counts an allocation made elsewhere. Only a nonzero size can start a collection; the stress
// build collects on each one.
void CountAllocation(size_t size) {
  vm.bytesAllocated += (uint32_t)size;
  if (size > 0) {
#ifdef ZORV_GC_STRESS
    CollectGarbage();
#else
    if (vm.bytesAllocated > vm.nextGC) CollectGarbage();
#endif
  }
}

// Uncounting never starts a collection.
void UncountBytes(size_t size) { vm.bytesAllocated -= (uint32_t)size; }

// ---- Small-block pool ----

#if defined(__SANITIZE_ADDRESS__)
static constexpr bool kUsePool = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Under AddressSanitizer the pool is off, so every block goes through realloc and free and the
// sanitizer sees each one.
static constexpr bool kUsePool = false;
#else
static constexpr bool kUsePool = true;
#endif
#else
static constexpr bool kUsePool = true;
#endif

namespace {

// 16-byte steps up to 256 bytes, then 512, 1024 and 2048 (list items double).
constexpr size_t kPoolGrain = 16;
constexpr uint16_t kClassBytes[kPoolClasses] = {16,  32,  48,  64,  80,  96,  112, 128, 144, 160,
                                                176, 192, 208, 224, 240, 256, 512, 1024, 2048};
// The last class must equal kPoolLargestBlock, the largest size the pool accepts.
static_assert(kClassBytes[kPoolClasses - 1] == kPoolLargestBlock);


// Size must be 1 to kPoolLargestBlock. Sizes 1–16 map to class 0, 17–32 to 1, 256 to 15, 257–512
// to 16, 513–1024 to 17 and 1025–2048 to 18.
inline int PoolClassOf(size_t size) {
  if (size <= 256) return (int)((size - 1) / kPoolGrain);
  return 16 + (size > 512) + (size > 1024);
}

bool ReservePoolRegion() {
  // Marked as tried first, so a failed mapping is not attempted again.
  vm.pool.reserveTried = true;
  // MAP_NORESERVE reserves address space without committing swap for it.
  void* region = mmap(nullptr, kPoolRegionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                      -1, 0);
  if (region == MAP_FAILED) return false;
  vm.pool.base = (uintptr_t)region;
  vm.pool.end = vm.pool.base + kPoolRegionBytes;
  vm.pool.nextSlab = vm.pool.base;
  return true;
}

__attribute__((noinline)) void* CarveBlock(int sizeClass) {
  size_t blockBytes = kClassBytes[sizeClass];
  // Blocks are handed out by bumping a per-class pointer. When less than one block remains, the
  // next slab of the region becomes the class's current slab.
  if (vm.pool.carveEnd[sizeClass] - vm.pool.carve[sizeClass] < blockBytes) {
    // Returns null when the region cannot be mapped or has no slab left. ResizeBlock then falls
    // back to realloc.
    if (vm.pool.base == 0 && (vm.pool.reserveTried || !ReservePoolRegion())) return nullptr;
    if (vm.pool.end - vm.pool.nextSlab < kSlabBytes) return nullptr;
    uintptr_t slab = vm.pool.nextSlab;
    vm.pool.nextSlab += kSlabBytes;
    // The slab's class is recorded by slab index, so PoolSizeOf and PutPoolBlock can find it from
    // any address inside the slab.
    vm.pool.slabClass[(slab - vm.pool.base) / kSlabBytes] = (uint8_t)sizeClass;
    vm.pool.carve[sizeClass] = slab;
    // Rounded down to whole blocks: with 48-byte blocks, only floor(kSlabBytes / 48) × 48 bytes of
    // the slab are used.
    vm.pool.carveEnd[sizeClass] = slab + kSlabBytes / blockBytes * blockBytes;
  }
  void* block = (void*)vm.pool.carve[sizeClass];
  vm.pool.carve[sizeClass] += blockBytes;
  return block;
}

// One unsigned compare covers both sides: an address below base wraps to a huge offset. Before any
// region exists, base and end are 0, so nothing is in the pool.
inline bool InPool(const void* block) { return (uintptr_t)block - vm.pool.base < vm.pool.end - vm.pool.base; }

inline void* TakePoolBlock(size_t size) {
  int sizeClass = PoolClassOf(size);
  FreeBlock* block = vm.pool.freeBlocks[sizeClass];
  // A freed block of the class is reused first. Otherwise a fresh block is carved.
  if (block == nullptr) return CarveBlock(sizeClass);
  vm.pool.freeBlocks[sizeClass] = block->next;
  return block;
}

// Gives the size of the slab's class, not the size requested: a 20-byte request occupies 32 bytes.
inline size_t PoolSizeOf(const void* block) {
  return kClassBytes[vm.pool.slabClass[((uintptr_t)block - vm.pool.base) / kSlabBytes]];
}

// Freed blocks go on a last-in, first-out list whose link is stored in the block itself. Memory
// returns to the system only in ReleasePool.
inline void PutPoolBlock(void* block) {
  int sizeClass = vm.pool.slabClass[((uintptr_t)block - vm.pool.base) / kSlabBytes];
  FreeBlock* freed = (FreeBlock*)block;
  freed->next = vm.pool.freeBlocks[sizeClass];
  vm.pool.freeBlocks[sizeClass] = freed;
}

}  // namespace

void ReleasePool() {
  // Only the slabs handed out have a class: the rest of the table was never written, and
  // clearing it all would make a short run touch pages it never used.
  const size_t slabsUsed = vm.pool.base != 0 ? (vm.pool.nextSlab - vm.pool.base) / kSlabBytes : 0;
  if (vm.pool.base != 0) munmap((void*)vm.pool.base, kPoolRegionBytes);
  // slabsUsed was taken from nextSlab before this reset, which zeroes the fields laid out before
  // slabClass.
  std::memset(vm.pool.slabClass, 0, slabsUsed);
  std::memset(&vm.pool, 0, offsetof(BlockPool, slabClass));
}

bool PoolInUse() { return kUsePool; }
bool PoolOwns(const void* block) { return InPool(block); }
size_t PoolBlockSize(const void* block) { return PoolSizeOf(block); }
void* PoolAllocate(size_t size) { return size == 0 || size > kPoolLargestBlock ? nullptr : TakePoolBlock(size); }
void PoolRelease(void* block) { PutPoolBlock(block); }

// ---- Blocks ----

static void* ReallocWithRetries(void* pointer, size_t newSize) {
  // Up to three attempts, with a collection before each retry. After the third failure the process
  // exits.
  for (int attempts = 3; attempts > 0;) {
    void* result = std::realloc(pointer, newSize);
    if (result != nullptr) {
      AdviseHugePages(result, newSize);
      return result;
    }
    CollectGarbage();
    attempts--;
    std::printf("Reattempting realloc: %zu. Remaining attempts: %d\n", newSize, attempts);
  }
  std::printf("ReallocAlloc failed : NULL( %zu)\n", newSize);
  std::fflush(stdout);
  std::exit(1);
}

// New small blocks come from the pool, falling back to realloc. Pool blocks move only when they
// must grow. Any other pointer stays with realloc.
static inline void* ResizeBlock(void* pointer, size_t newSize) {
  if (kUsePool) {
    if (pointer == nullptr) {
      if (newSize <= kPoolLargestBlock) {
        void* block = TakePoolBlock(newSize);
        if (block != nullptr) return block;
      }
    } else if (InPool(pointer)) {
      size_t have = PoolSizeOf(pointer);
      // A pool block that is already big enough is kept in place: resizing a 40-byte request to 20
      // keeps its 48-byte block.
      if (newSize <= have) return pointer;
      void* block = newSize <= kPoolLargestBlock ? TakePoolBlock(newSize) : nullptr;
      if (block == nullptr) block = ReallocWithRetries(nullptr, newSize);
      // All `have` bytes of the old class are copied. The new block is larger, since newSize
      // exceeded have.
      std::memcpy(block, pointer, have);
      PutPoolBlock(pointer);
      return block;
    }
  }
  // Blocks first obtained from realloc stay with realloc, even when small.
  return ReallocWithRetries(pointer, newSize);
}

static inline void ReleaseAny(void* block) {
  if (kUsePool && InPool(block)) {
    PutPoolBlock(block);
  } else {
    std::free(block);
  }
}

// Neither allocator changes bytesAllocated itself.
void* AllocateCounted(size_t size) { return ResizeBlock(nullptr, size); }

void* AllocateCountedUnpooled(size_t size) { return ReallocWithRetries(nullptr, size); }

// The size is ignored. The address alone tells whether the block came from the pool.
void ReleaseBlock(void* block, size_t) { ReleaseAny(block); }

// Accounting comes first. A collection runs only when growing, before the block is touched, so
// anything under construction must already be reachable, as PushNewSprite ensures by pushing.
// oldSize must be the size counted earlier, or the count drifts. newSize 0 frees the block and
// returns null.
void* ReallocAlloc(void* pointer, size_t oldSize, size_t newSize) {
  vm.bytesAllocated = vm.bytesAllocated - (uint32_t)oldSize + (uint32_t)newSize;
  if (newSize > oldSize) {
#ifdef ZORV_GC_STRESS
    CollectGarbage();
#else
    if (vm.bytesAllocated > vm.nextGC) CollectGarbage();
#endif
  }
  if (newSize == 0) {
    ReleaseAny(pointer);
    return nullptr;
  }
  return ResizeBlock(pointer, newSize);
}

void MarkObject(Obj* object) {
  if (object == nullptr) return;
  // Natives are marked but never grayed, since BlackenObject has no work for them.
  if (object->kind == OBJ_NATIVE) {
    object->mark = 1;
    return;
  }
  // Already-marked objects stop here, including permanent objects, which keep mark 1.
  if (object->mark) return;
  object->mark = 1;
  if (vm.grayCount >= vm.grayCapacity) {
    int capacity = vm.grayCapacity < 8 ? 8 : vm.grayCapacity * 2;
    // The gray stack uses plain realloc outside the counted allocator, so growing it cannot start
    // a nested collection. Capacity goes 8, 16, 32, and so on.
    Obj** grown = (Obj**)std::realloc(vm.grayStack, sizeof(Obj*) * capacity);
    if (grown == nullptr) std::exit(1);
    vm.grayStack = grown;
    vm.grayCapacity = capacity;
  }
  vm.grayStack[vm.grayCount++] = object;
}

void MarkValue(Value value) {
  if (IsObj(value)) MarkObject(AsObj(value));
}

static void MarkValues(const Value* values, int32_t count) {
  for (int32_t i = 0; i < count; i++) MarkValue(values[i]);
}

void MarkRoots() {
  // Roots are the value stack, each frame's closure and function, open upvalues, globals, operator
  // names, cached modules, then every registered root marker.
  for (Value* slot = vm.stack; slot < vm.stackTop; slot++) MarkValue(*slot);
  for (int i = 0; i < vm.frameCount; i++) {
    ObjClosure* closure = vm.frames[i].closure;
    if (closure == nullptr) continue;
    MarkObject((Obj*)closure);
    MarkObject((Obj*)closure->function);
  }
  for (ObjUpvalue* upvalue = vm.openUpvalues; upvalue != nullptr; upvalue = upvalue->next) {
    MarkObject((Obj*)upvalue);
  }
  MarkTable(&vm.globals);
  for (ObjString* name : vm.operatorNames) MarkObject((Obj*)name);
  for (ObjModule* module : vm.moduleCache) MarkObject((Obj*)module);
  for (int i = 0; i < vm.rootMarkerCount; i++) vm.rootMarkers[i]();
  // The top frame's function and all its enclosing functions are also marked.
  if (vm.frameCount > 0 && vm.frames[vm.frameCount - 1].closure != nullptr) {
    for (ObjFunction* function = vm.frames[vm.frameCount - 1].closure->function; function != nullptr;
         function = function->enclosing) {
      MarkObject((Obj*)function);
    }
  }
}

// Sprite, grid-map and scene payload layouts are owned by the media modules;
// they install a tracer per subtype.
void SetAbstractTracer(int32_t subtype, AbstractTraceFn tracer) {
  // A subtype outside 0 to kAbstractSubtypeLimit − 1 is ignored.
  if (subtype >= 0 && subtype < kAbstractSubtypeLimit) vm.abstractTracers[subtype] = tracer;
}

void BlackenObject(Obj* object) {
  switch (object->kind) {
    case OBJ_BOUND_METHOD: {
      ObjBoundMethod* bound = (ObjBoundMethod*)object;
      MarkValue(bound->receiver);
      MarkObject((Obj*)bound->method);
      break;
    }
    case OBJ_CLASS: {
      ObjClass* klass = (ObjClass*)object;
      MarkObject((Obj*)klass->name);
      MarkTable(&klass->methods);
      MarkTable(&klass->privateMethods);
      break;
    }
    case OBJ_CLOSURE: {
      ObjClosure* closure = (ObjClosure*)object;
      MarkObject((Obj*)closure->function);
      for (int i = 0; i < closure->upvalueCount; i++) MarkObject((Obj*)closure->upvalues[i]);
      break;
    }
    case OBJ_FUNCTION: {
      ObjFunction* function = (ObjFunction*)object;
      MarkObject((Obj*)function->name);
      MarkValues(function->chunk.constants, function->chunk.constantCount);
      break;
    }
    case OBJ_INSTANCE: {
      ObjInstance* instance = (ObjInstance*)object;
      MarkObject((Obj*)instance->klass);
      MarkTable(&instance->fields);
      MarkTable(&instance->privateFields);
      break;
    }
    case OBJ_LIST: {
      ObjList* list = (ObjList*)object;
      MarkValues(list->items, list->count);
      break;
    }
    case OBJ_MAP: MarkTable(&((ObjMap*)object)->entries); break;
    case OBJ_ARRAY: {
      ObjArray* array = (ObjArray*)object;
      // An array without items marks nothing, whatever its count says.
      MarkValues(array->items, array->items ? array->count : 0);
      break;
    }
    case OBJ_MODULE: {
      ObjModule* module = (ObjModule*)object;
      MarkObject((Obj*)module->name);
      MarkTable(&module->members);
      break;
    }
    case OBJ_UPVALUE: MarkValue(((ObjUpvalue*)object)->closed); break;
    case OBJ_ABSTRACT: {
      ObjAbstract* abstract = (ObjAbstract*)object;
      MarkTable(&abstract->properties);
      // A subtype tracer runs only when a payload is attached. Until then the object is traced
      // through its properties table alone.
      if (abstract->payload != nullptr && abstract->subtype >= 0 && abstract->subtype < kAbstractSubtypeLimit &&
          vm.abstractTracers[abstract->subtype] != nullptr) {
        vm.abstractTracers[abstract->subtype](abstract);
      }
      break;
    }
    case OBJ_ITERATOR: MarkObject(((ObjIterator*)object)->target); break;
    case OBJ_ENUM: {
      ObjEnum* enumeration = (ObjEnum*)object;
      MarkObject((Obj*)enumeration->name);
      MarkTable(&enumeration->members);
      break;
    }
    case OBJ_STRUCT: {
      ObjStruct* instance = (ObjStruct*)object;
      MarkObject((Obj*)instance->definition);
      MarkValues(instance->values, instance->count);
      break;
    }
    case OBJ_STRUCT_DEF: {
      ObjStructDef* definition = (ObjStructDef*)object;
      MarkObject((Obj*)definition->name);
      for (int i = 0; i < definition->fieldCount; i++) MarkObject((Obj*)definition->fieldNames[i]);
      MarkValues(definition->defaults, definition->fieldCount);
      break;
    }
    case OBJ_EXCEPTION: {
      ObjException* exception = (ObjException*)object;
      MarkObject((Obj*)exception->name);
      MarkObject((Obj*)exception->message);
      MarkObject((Obj*)exception->trace);
      break;
    }
    case OBJ_NATIVE:
    case OBJ_STRING:
    case OBJ_FILE:
    case OBJ_BITMAP:
    case OBJ_VECTOR3D: break;
  }
}

static void ReleaseArrayDimensions(ObjArray* array) {
  // dims and strides are freed with std::free and are not part of bytesAllocated.
  std::free(array->dims);
  std::free(array->strides);
  array->dims = nullptr;
  array->strides = nullptr;
}

static void CloseFile(ObjFile* file) {
  if (file->handle != nullptr) std::fclose(file->handle);
  std::free(file->path);
  std::free(file->mode);
  file->handle = nullptr;
  file->path = nullptr;
  file->mode = nullptr;
}

// ReallocAlloc(block, size, 0), inline for the sweep: uncounts and releases.
static inline void GiveBack(void* block, size_t size) {
  // size must equal what was counted when the block was allocated.
  vm.bytesAllocated -= (uint32_t)size;
  ReleaseAny(block);
}

static inline void ReleaseObject(Obj* object) {
#ifdef ZORV_LOG_GC
  std::printf("%p free kind %d\n", (void*)object, (int)object->kind);
#endif
  switch (object->kind) {
    case OBJ_BOUND_METHOD: GiveBack(object, sizeof(ObjBoundMethod)); break;
    case OBJ_NATIVE: GiveBack(object, sizeof(ObjNative)); break;
    case OBJ_UPVALUE: GiveBack(object, sizeof(ObjUpvalue)); break;
    case OBJ_ITERATOR: GiveBack(object, sizeof(ObjIterator)); break;
    case OBJ_EXCEPTION: GiveBack(object, sizeof(ObjException)); break;
    case OBJ_CLASS: {
      ObjClass* klass = (ObjClass*)object;
      FreeTable(&klass->methods);
      FreeTable(&klass->privateMethods);
      GiveBack(object, sizeof(ObjClass));
      break;
    }
    case OBJ_CLOSURE: {
      ObjClosure* closure = (ObjClosure*)object;
      if (closure->upvalues != nullptr) GiveBack(closure->upvalues, sizeof(ObjUpvalue*) * closure->upvalueCount);
      GiveBack(object, sizeof(ObjClosure));
      break;
    }
    case OBJ_FUNCTION: {
      ObjFunction* function = (ObjFunction*)object;
      Chunk* chunk = &function->chunk;
      if (chunk->code != nullptr) GiveBack(chunk->code, (size_t)chunk->capacity);
      if (chunk->lines != nullptr) GiveBack(chunk->lines, sizeof(LineRun) * chunk->lineCapacity);
      if (chunk->constants != nullptr) GiveBack(chunk->constants, sizeof(Value) * chunk->constantCapacity);
      GiveBack(object, sizeof(ObjFunction));
      break;
    }
    case OBJ_INSTANCE: {
      ObjInstance* instance = (ObjInstance*)object;
      FreeTable(&instance->fields);
      FreeTable(&instance->privateFields);
      GiveBack(object, sizeof(ObjInstance));
      break;
    }
    case OBJ_STRING: {
      ObjString* string = (ObjString*)object;
      // One extra byte for the terminator.
      GiveBack(string->chars, (size_t)string->length + 1);
      GiveBack(object, sizeof(ObjString));
      break;
    }
    case OBJ_LIST: {
      ObjList* list = (ObjList*)object;
      if (list->items != nullptr) GiveBack(list->items, sizeof(Value) * list->capacity);
      GiveBack(object, sizeof(ObjList));
      break;
    }
    case OBJ_MAP:
      FreeTable(&((ObjMap*)object)->entries);
      GiveBack(object, sizeof(ObjMap));
      break;
    case OBJ_MODULE:
      FreeTable(&((ObjModule*)object)->members);
      GiveBack(object, sizeof(ObjModule));
      break;
    case OBJ_ENUM:
      FreeTable(&((ObjEnum*)object)->members);
      GiveBack(object, sizeof(ObjEnum));
      break;
    case OBJ_ARRAY: {
      ObjArray* array = (ObjArray*)object;
      ReleaseArrayDimensions(array);
      if (array->items != nullptr) GiveBack(array->items, sizeof(Value) * array->count);
      GiveBack(object, sizeof(ObjArray));
      break;
    }
    case OBJ_FILE:
      CloseFile((ObjFile*)object);
      GiveBack(object, sizeof(ObjFile));
      break;
    case OBJ_BITMAP: {
      ObjBitmap* bitmap = (ObjBitmap*)object;
      if (bitmap->image != 0) {
        // Only a bitmap with a nonzero image changes nativeBytes: pixelBytes plus 60 are taken
        // off, then the release hook runs if one is set.
        vm.nativeBytes -= bitmap->pixelBytes + 60;
        if (vm.bitmapRelease != nullptr) vm.bitmapRelease(bitmap);
      }
      GiveBack(object, sizeof(ObjBitmap));
      break;
    }
    case OBJ_ABSTRACT: {
      ObjAbstract* abstract = (ObjAbstract*)object;
      // The subtype's finalizer runs before the object block is given back. For sprites this is
      // FreeSprite.
      if (abstract->free != nullptr) abstract->free(abstract);
      GiveBack(object, sizeof(ObjAbstract));
      break;
    }
    case OBJ_STRUCT: {
      ObjStruct* instance = (ObjStruct*)object;
      // A struct is one block: the header followed by its count of values.
      GiveBack(object, sizeof(ObjStruct) + sizeof(Value) * instance->count);
      break;
    }
    case OBJ_STRUCT_DEF: {
      ObjStructDef* definition = (ObjStructDef*)object;
      if (definition->fieldNames != nullptr) GiveBack(definition->fieldNames, sizeof(ObjString*) * definition->fieldCount);
      if (definition->defaults != nullptr) GiveBack(definition->defaults, sizeof(Value) * definition->fieldCount);
      GiveBack(object, sizeof(ObjStructDef));
      break;
    }
    case OBJ_VECTOR3D: break;
  }
}

void FreeObject(Obj* object) { ReleaseObject(object); }

// Empties an object in place without freeing it. Its buffers are released and its counts set to 0,
// but the object stays linked and usable. Kinds not listed are left unchanged.
void ClearObjectContents(Obj* object) {
  switch (object->kind) {
    case OBJ_LIST: {
      ObjList* list = (ObjList*)object;
      if (list->items != nullptr) FreeArray(list->items, list->capacity);
      list->count = 0;
      list->capacity = 0;
      list->items = nullptr;
      break;
    }
    case OBJ_MAP: FreeTable(&((ObjMap*)object)->entries); break;
    case OBJ_ARRAY: {
      ObjArray* array = (ObjArray*)object;
      ReleaseArrayDimensions(array);
      if (array->items != nullptr) FreeArray(array->items, array->count);
      array->dimCount = 0;
      array->count = 0;
      array->items = nullptr;
      break;
    }
    case OBJ_FILE: CloseFile((ObjFile*)object); break;
    case OBJ_ABSTRACT: {
      ObjAbstract* abstract = (ObjAbstract*)object;
      if (abstract->free != nullptr) abstract->free(abstract);
      // Cleared after the finalizer, so the object no longer refers to the freed payload.
      abstract->payload = nullptr;
      // The entries belong to the subtype's method table: dropped, never freed.
      abstract->properties.count = 0;
      abstract->properties.capacity = 0;
      abstract->properties.tombstones = 0;
      abstract->properties.entries = nullptr;
      break;
    }
    case OBJ_STRUCT_DEF: {
      ObjStructDef* definition = (ObjStructDef*)object;
      if (definition->fieldNames != nullptr) FreeArray(definition->fieldNames, definition->fieldCount);
      if (definition->defaults != nullptr) FreeArray(definition->defaults, definition->fieldCount);
      definition->fieldNames = nullptr;
      definition->defaults = nullptr;
      definition->fieldCount = 0;
      break;
    }
    default: break;
  }
}

static void Sweep() {
  Obj* previous = nullptr;
  Obj* object = vm.objects;
  while (object != nullptr) {
    if (object->mark) {
      // Survivors go back to white for the next collection. Permanent objects are on another list
      // and keep mark 1.
      object->mark = 0;
      previous = object;
      object = object->next;
      continue;
    }
    Obj* unreached = object;
    object = object->next;
    // Unreached objects are unlinked before being freed, so the list never holds a freed object.
    if (previous != nullptr) {
      previous->next = object;
    } else {
      vm.objects = object;
    }
    ReleaseObject(unreached);
  }
}

void CollectGarbage() {
  // While collection is disabled, this call does nothing, including allocation-triggered calls.
  if (!vm.gcEnabled) return;
#ifdef ZORV_LOG_GC
  uint32_t before = vm.bytesAllocated;
  std::printf("-- gc begin\n");
#endif
  vm.collections++;
  MarkRoots();
  // The method tables are marked only while no permanent list exists.
  if (vm.permanentObjects == nullptr) {
    for (int i = 0; i < kMethodTableCount; i++) MarkTable(MethodTable(i));
  }
  // Module members are marked for each cached module, then the module table itself.
  for (int32_t i = 0; i < vm.modules.capacity; i++) {
    Entry* entry = &vm.modules.entries[i];
    if (entry->key != EMPTY_VAL && IsObjKind(OBJ_MODULE, entry->value)) MarkTable(&AsModule(entry->value)->members);
  }
  MarkTable(&vm.modules);

  while (vm.grayCount > 0) BlackenObject(vm.grayStack[--vm.grayCount]);

  // Unmarked strings leave the intern table before the sweep frees them. After promotion the table
  // is scanned only while collectable strings remain, and the count drops by the number removed,
  // never below 0.
  if (vm.permanentObjects == nullptr) {
    TableRemoveWhite(&vm.strings);
  } else if (vm.collectableStrings > 0) {
    vm.collectableStrings -= TableRemoveWhite(&vm.strings);
    if (vm.collectableStrings < 0) vm.collectableStrings = 0;
  }
  Sweep();
  // Saturated: the product may leave the 32-bit range of the count.
  const double nextGC = (double)vm.bytesAllocated * vm.growthFactor;
  // 1,000,000 live bytes with growthFactor 2 sets the next threshold at 2,000,000. Products at or
  // above UINT32_MAX are capped there.
  vm.nextGC = nextGC >= (double)UINT32_MAX ? UINT32_MAX : (uint32_t)nextGC;
#ifdef ZORV_LOG_GC
  std::printf("-- gc end: collected %u bytes (from %u to %u) next at %u\n", before - vm.bytesAllocated, before,
              vm.bytesAllocated, vm.nextGC);
#endif
}

static void FreeList(Obj* object) {
  while (object != nullptr) {
    // next is read before the object is freed.
    Obj* next = object->next;
    FreeObject(object);
    object = next;
  }
}

void FreeAllObjects() {
  FreeList(vm.objects);
  vm.objects = nullptr;
  FreeList(vm.permanentObjects);
  vm.permanentObjects = nullptr;
}

void PromoteToPermanent() {
  // Runs at most once, and only when there are objects to promote.
  if (vm.permanentObjects != nullptr || vm.objects == nullptr) return;
  // Collects first, so only reachable objects become permanent.
  CollectGarbage();
  Obj* last = nullptr;
  for (Obj* object = vm.objects; object != nullptr; object = object->next) {
    // Mark 1 keeps these objects black: MarkObject stops at them, and Sweep never walks this list.
    object->mark = 1;
    last = object;
  }
  if (last == nullptr) return;
  vm.permanentObjects = vm.objects;
  vm.objects = nullptr;
}

void MakePermanentSince(Obj* before) {
  // Objects created since `before` sit at the head of the objects list.
  Obj* first = vm.objects;
  // Nothing was created since `before`, so nothing moves.
  if (first == before) return;
  Obj* last = nullptr;
  for (Obj* object = first; object != before && object != nullptr; object = object->next) {
    object->mark = 1;
    // A string leaves the collectable count only once a permanent list exists and the count is
    // positive.
    if (object->kind == OBJ_STRING && vm.permanentObjects != nullptr && vm.collectableStrings > 0) {
      vm.collectableStrings--;
    }
    last = object;
  }
  vm.objects = before;
  // The new permanent objects are spliced in ahead of the older ones, and the ordinary list
  // resumes at `before`.
  last->next = vm.permanentObjects;
  vm.permanentObjects = first;
}
