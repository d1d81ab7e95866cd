/*
 * Shared runtime support for the media modules. PrepareMediaRuntime installs the per-VM hooks the
 * collector uses for media objects: the bitmap release and the tracers for sprite and grid-map
 * payloads. It also sets a file opener once per process. The rest maps script paths to host paths,
 * builds abstract objects whose properties share a method table, and makes integer lists.
 * LoadBitmap takes a script path through MapScriptPath, the BMP reader and the engine's image
 * store to a new ObjBitmap, printing one line on each failure.
 */
#include "vm/media/media_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "vm/media/debug_properties.h"
#include "vm/media/engine/bmp.h"
#include "vm/media/engine/display.h"
#include "vm/media/engine/images.h"
#include "vm/media/engine/media_files.h"
#include "vm/media/engine/render.h"
#include "vm/memory.h"
#include "vm/storage_paths.h"
#include "vm/vm.h"

namespace {

// Keeps the collision handler and each frame bitmap alive as long as the sprite. A freed payload
// (null) has nothing to mark. The loop reads imageCount entries of bitmaps, so that array must
// hold at least imageCount slots.
void TraceSprite(ObjAbstract* object) {
  SpriteObject* sprite = SpriteObjectOf(object);
  if (sprite == nullptr) return;
  MarkValue(sprite->onCollision);
  for (uint16_t i = 0; i < sprite->sprite.imageCount; i++) {
    if (sprite->bitmaps[i] != nullptr) MarkObject((Obj*)sprite->bitmaps[i]);
  }
}

// Keeps the tileset and the solid and platform lists alive with the grid map; each of them may be
// null.
void TraceGridMap(ObjAbstract* object) {
  GridMapObject* grid = GridMapObjectOf(object);
  if (grid == nullptr) return;
  if (grid->tileset != nullptr) MarkObject((Obj*)grid->tileset);
  if (grid->solids != nullptr) MarkObject((Obj*)grid->solids);
  if (grid->platforms != nullptr) MarkObject((Obj*)grid->platforms);
}

// The collector's bitmap release: the engine frees the image and its texture.
void ReleaseBitmap(ObjBitmap* bitmap) {
  ReleaseImage(bitmap->image);
  // Zeroing the id after the release leaves the bitmap holding no id of a released image.
  bitmap->image = 0;
}

}  // namespace

// Splits the script path into a storage unit and a path relative to it, then resolves those to a
// host path; false as soon as either step fails.
bool MapScriptPath(const char* scriptPath, char hostPath[kMediaPathBuffer]) {
  int32_t unit = 0;
  char relative[kMediaPathBuffer];
  return SplitUnitPath(scriptPath, &unit, relative, sizeof relative) &&
         ResolveHostPath(hostPath, kMediaPathBuffer, unit, relative);
}

void PrepareMediaRuntime() {
  // Hooks in the VM state: InitVM clears them, so every new VM gets them again.
  SetBitmapReleaseFn(ReleaseBitmap);
  SetAbstractTracer(ABSTRACT_SPRITE, TraceSprite);
  SetAbstractTracer(ABSTRACT_GRIDMAP, TraceGridMap);
  RegisterMediaDebugViews();
  // The file opener is set only the first time any VM is prepared; the hooks above are set again
  // for every VM.
  static std::once_flag once;
  // Image and map files stay beneath their unit.
  std::call_once(once, [] { SetMediaFileOpener(OpenUnitFile); });
}

ObjAbstract* NewMediaObject(int32_t subtype, void* payload, AbstractFreeFn free, AbstractDescribeFn describe,
                            const Table& methods) {
  ObjAbstract* object = NewAbstract(subtype, payload, free, describe);
  // Copies the table's header, so the object's properties point at the same entries as the
  // subtype's method table.
  object->properties = methods;
  object->properties.inlineEntries = 1;  // the entries belong to the method table
  return object;
}

Value NewIntList(const int32_t* values, size_t count) {
  ObjList* list = NewList();
  // An empty list allocates no items array.
  if (count == 0) return ObjValue(list);
  Push(ObjValue(list));  // reachable across the items' allocation
  // Allocated at the exact count, so capacity equals count: for 3 values, one allocation of 3 and
  // no growth.
  list->items = AllocateArray<Value>(count);
  list->capacity = (int32_t)count;
  for (size_t i = 0; i < count; i++) list->items[i] = IntValue(values[i]);
  list->count = (int32_t)count;
  return Pop();
}

char* CopyTypeName(const char* name) {
  // Copies the terminator too (strlen + 1 bytes); null when malloc fails.
  size_t length = std::strlen(name) + 1;
  char* copy = (char*)std::malloc(length);
  if (copy != nullptr) std::memcpy(copy, name, length);
  return copy;
}

// Each failure returns null after printing one line. status starts as BMP_OK and is set on path,
// size and memory failures; when ReadBmpFile returns null, the status it wrote is left as it is.
ObjBitmap* LoadBitmap(const char* scriptPath, bool keyed, uint32_t key, uint8_t* status) {
  *status = BMP_OK;
  char hostPath[kMediaPathBuffer];
  if (!MapScriptPath(scriptPath, hostPath)) {
    *status = BMP_FAILED;
    std::printf("Failed to load image '%s': %s\n", scriptPath, "invalid or too long path");
    return nullptr;
  }
  SDL_Surface* image = ReadBmpFile(hostPath, status);
  if (image == nullptr) {
    std::printf("Failed to load image '%s': %s\n", hostPath, SDL_GetError());
    return nullptr;
  }
  if (image->w > 65535 || image->h > 65535) {  // sizes are 16-bit fields
    std::printf("Failed to load image '%s': %s\n", hostPath, "image larger than 65535 pixels");
    SDL_FreeSurface(image);
    *status = BMP_FAILED;
    return nullptr;
  }
  // The key arrives as 0xRRGGBB and is converted with ToRgb565 before it becomes the surface's
  // colour key.
  if (keyed) SDL_SetColorKey(image, SDL_TRUE, ToRgb565(key));
  // Counts whole rows with their pitch: a 100×50 image with a pitch of 200 bytes counts 10,000
  // bytes.
  uint32_t pixelBytes = (uint32_t)image->h * (uint32_t)image->pitch;
  ImageId id = AddImage(image);
  // An id of 0 means the image store did not take the surface, so it is still this function's to
  // free.
  if (id == 0) {
    SDL_FreeSurface(image);
    *status = BMP_NO_MEMORY;
    std::printf("Failed to load image '%s': %s\n", hostPath, "out of memory");
    return nullptr;
  }
  // The pixels plus 60 bytes go into the native-memory count.
  vm.nativeBytes += pixelBytes + 60;
  // Until the object holds it, the image belongs to no object: a collection
  // in the allocation below cannot see it, and none needs to.
  ObjBitmap* bitmap = NewBitmap();
  bitmap->width = (uint16_t)image->w;
  bitmap->height = (uint16_t)image->h;
  bitmap->bitsPerPixel = image->format->BitsPerPixel;
  bitmap->pixelBytes = pixelBytes;
  bitmap->transparentColour = key;
  bitmap->image = id;
  // Makes the image's texture now; the header notes this happens only when a window is open.
  ImageTexture(id);
  return bitmap;
}
