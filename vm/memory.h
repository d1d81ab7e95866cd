// The one counting reallocation function and the mark-and-sweep collector.
#pragma once

#include <cstddef>

#include "object.h"

// All heap memory of the runtime goes through here: counts bytes, may collect,
// retries three times, then ends the process with exit code 1.
void* ReallocAlloc(void* pointer, size_t oldSize, size_t newSize);

template <typename T>
inline T* AllocateArray(size_t count) {
  return (T*)ReallocAlloc(nullptr, 0, sizeof(T) * count);
}
template <typename T>
inline T* GrowArray(T* pointer, size_t oldCount, size_t newCount) {
  return (T*)ReallocAlloc(pointer, sizeof(T) * oldCount, sizeof(T) * newCount);
}
template <typename T>
inline void FreeArray(T* pointer, size_t count) {
  ReallocAlloc(pointer, sizeof(T) * count, 0);
}
inline int GrowCapacity(int capacity) { return capacity < 8 ? 8 : capacity * 2; }

void MarkObject(Obj* object);
void MarkValue(Value value);
void MarkRoots();
void BlackenObject(Obj* object);
void CollectGarbage();
void FreeObject(Obj* object);
void ClearObjectContents(Obj* object);
// Frees every object on the objects list, then on the permanent list.
void FreeAllObjects();

// First run: collect once, mark every remaining object and move the objects
// list onto the permanent list.
void PromoteToPermanent();
// Objects created since `before` (the objects-list head at that time) get mark 1
// and are spliced onto the front of the permanent list (module registration).
void MakePermanentSince(Obj* before);

// Extra roots (timer, GPIO and MQTT callbacks, collision pool): modules register
// a marker instead of editing the collector. Markers run in registration order.
typedef void (*RootMarker)();
constexpr int kMaxRootMarkers = 32;
void AddRootMarker(RootMarker marker);
void RemoveRootMarker(RootMarker marker);

// Sprite, grid-map and scene payloads hold references: the media modules install
// a tracer per abstract subtype that marks them.
typedef void (*AbstractTraceFn)(ObjAbstract* object);
constexpr int kAbstractSubtypeLimit = 16;
void SetAbstractTracer(int32_t subtype, AbstractTraceFn tracer);

// Bitmaps hold SDL resources; the media layer installs the release function so
// the runtime does not link SDL.
typedef void (*BitmapReleaseFn)(ObjBitmap* bitmap);
void SetBitmapReleaseFn(BitmapReleaseFn release);
