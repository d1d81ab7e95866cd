/*
 * Keeps the display's image table and tile-cache table. Image slots live in one array grown with
 * realloc; released slots are chained into a free list through nextFree and reused before the
 * array grows. A handle packs slot + 1 in its low 32 bits and the slot's generation in its high
 * bits, and each release bumps the generation, so an old handle no longer matches in FindImage.
 * Textures are made lazily from surfaces by ImageTexture. ReleaseImageTextures drops them, with
 * every tile-cache texture, while the surfaces stay.
 */
#include "vm/media/engine/images.h"

#include <cstdlib>

#include "vm/media/engine/display.h"

namespace {

ImageTable& Table() { return g_display.images; }

uint32_t SlotOf(ImageId id) { return (uint32_t)id; }
uint32_t GenerationOf(ImageId id) { return (uint32_t)(id >> 32); }

// Room for one more entry in an array of `count` of `capacity`: grows to 16,
// then doubles. False when memory is short (nothing changed).
template <typename T>
bool Reserve(T** items, uint32_t count, uint32_t* capacity) {
  if (count < *capacity) return true;
  // Stops growth before doubling could pass the uint32 range (0x7FFFFFFF * 2 still fits).
  if (*capacity >= 0x7FFFFFFFu) return false;
  uint32_t grown = *capacity == 0 ? 16 : *capacity * 2;
  // The byte count is computed in size_t. On failure realloc leaves the old block in place, so
  // *items and *capacity stay as they were.
  void* more = std::realloc(*items, (size_t)grown * sizeof(T));
  if (more == nullptr) return false;
  *items = (T*)more;
  *capacity = grown;
  return true;
}

}  // namespace

ImageId AddImage(SDL_Surface* surface) {
  ImageTable& table = Table();
  // Slot numbers count from 1, so firstFree 0 means the free list is empty and the array must
  // grow.
  uint32_t slot = table.firstFree;
  if (slot == 0) {
    if (!Reserve(&table.slots, table.slotCount, &table.capacity)) return 0;
    // Zeroes the new slot, so its generation starts at 0: the first image gets slot 1, generation
    // 0, handle 1.
    table.slots[table.slotCount] = {};
    slot = ++table.slotCount;
  } else {
    // Pops the head of the free list.
    table.firstFree = table.slots[slot - 1].nextFree;
  }
  ImageTable::Slot& entry = table.slots[slot - 1];
  // Width and height are cut to 16 bits, hence the limit of 65535 a side.
  entry.image = {surface, nullptr, (uint16_t)surface->w, (uint16_t)surface->h};
  entry.nextFree = 0;
  table.count++;
  // For example, slot 3 at generation 2 gives the handle 0x0000000200000003.
  return (ImageId)entry.generation << 32 | slot;
}

Image* FindImage(ImageId id) {
  ImageTable& table = Table();
  uint32_t slot = SlotOf(id);
  // Rejects handle 0, any handle whose low half is 0, and slots never made.
  if (slot == 0 || slot > table.slotCount) return nullptr;
  ImageTable::Slot& entry = table.slots[slot - 1];
  // A generation mismatch means the slot was released (and maybe reused). A null surface marks a
  // released slot, since ReleaseImage clears the entry.
  if (entry.generation != GenerationOf(id) || entry.image.surface == nullptr) return nullptr;
  return &entry.image;
}

void ReleaseImage(ImageId id) {
  Image* image = FindImage(id);
  if (image == nullptr) return;
  if (image->texture != nullptr) SDL_DestroyTexture(image->texture);
  SDL_FreeSurface(image->surface);
  ImageTable& table = Table();
  ImageTable::Slot& entry = table.slots[SlotOf(id) - 1];
  entry.image = {};
  // Makes every earlier handle to this slot fail FindImage's generation check.
  entry.generation++;
  // Pushes the slot onto the head of the free list, so the next AddImage reuses it first.
  entry.nextFree = table.firstFree;
  table.firstFree = SlotOf(id);
  table.count--;
}

SDL_Texture* ImageTexture(ImageId id) {
  Image* image = FindImage(id);
  if (image == nullptr) return nullptr;
  // Without a renderer, or when SDL fails, the texture stays null and creation is tried again on
  // the next call.
  if (image->texture == nullptr && g_display.renderer != nullptr) {
    image->texture = SDL_CreateTextureFromSurface(g_display.renderer, image->surface);
  }
  return image->texture;
}

void ReleaseImageTextures() {
  ImageTable& images = Table();
  // Also walks free slots, whose texture is already null.
  for (uint32_t i = 0; i < images.slotCount; i++) {
    Image& image = images.slots[i].image;
    if (image.texture != nullptr) SDL_DestroyTexture(image.texture);
    image.texture = nullptr;
  }
  TileCacheTable& caches = g_display.tileCaches;
  for (uint32_t i = 0; i < caches.cacheCount; i++) {
    if (caches.caches[i].texture != nullptr) SDL_DestroyTexture(caches.caches[i].texture);
    caches.caches[i].texture = nullptr;
  }
}

uint32_t ImageCount() { return Table().count; }

uint32_t AddTileCache() {
  TileCacheTable& table = g_display.tileCaches;
  // Reuses the most recently freed index; the number handed out is index + 1.
  if (table.freeCount > 0) return table.free[--table.freeCount] + 1;
  // Both arrays grow from copies of the same capacity. The table records the smaller result, so
  // table.capacity never exceeds either array's real size. For example, at 16 entries both grow to
  // 32.
  uint32_t capacity = table.capacity;
  if (!Reserve(&table.caches, table.cacheCount, &capacity)) return 0;
  // The free list has room for every entry, so that a release never fails.
  uint32_t freeCapacity = table.capacity;
  if (!Reserve(&table.free, table.cacheCount, &freeCapacity)) return 0;
  table.capacity = capacity < freeCapacity ? capacity : freeCapacity;
  table.caches[table.cacheCount] = {};
  return ++table.cacheCount;
}

TileCache* FindTileCache(uint32_t number) {
  TileCacheTable& table = g_display.tileCaches;
  return number == 0 || number > table.cacheCount ? nullptr : &table.caches[number - 1];
}

void ReleaseTileCache(uint32_t number) {
  TileCache* cache = FindTileCache(number);
  if (cache == nullptr) return;
  if (cache->texture != nullptr) SDL_DestroyTexture(cache->texture);
  *cache = {};
  TileCacheTable& table = g_display.tileCaches;
  // free was reserved alongside caches, so this push has room.
  table.free[table.freeCount++] = number - 1;
}
