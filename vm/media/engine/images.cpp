#include "vm/media/engine/images.h"

#include <new>

#include "vm/media/engine/display.h"

namespace {

ImageTable& Table() { return g_display.images; }

uint32_t SlotOf(ImageId id) { return (uint32_t)id; }
uint32_t GenerationOf(ImageId id) { return (uint32_t)(id >> 32); }

}  // namespace

ImageId AddImage(SDL_Surface* surface) {
  ImageTable& table = Table();
  uint32_t slot = table.firstFree;
  if (slot == 0) {
    try {
      table.slots.push_back({});
    } catch (const std::bad_alloc&) {
      return 0;
    }
    slot = (uint32_t)table.slots.size();
  } else {
    table.firstFree = table.slots[slot - 1].nextFree;
  }
  ImageTable::Slot& entry = table.slots[slot - 1];
  entry.image = {surface, nullptr, (uint16_t)surface->w, (uint16_t)surface->h};
  entry.nextFree = 0;
  table.count++;
  return (ImageId)entry.generation << 32 | slot;
}

Image* FindImage(ImageId id) {
  ImageTable& table = Table();
  uint32_t slot = SlotOf(id);
  if (slot == 0 || slot > table.slots.size()) return nullptr;
  ImageTable::Slot& entry = table.slots[slot - 1];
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
  entry.generation++;
  entry.nextFree = table.firstFree;
  table.firstFree = SlotOf(id);
  table.count--;
}

SDL_Texture* ImageTexture(ImageId id) {
  Image* image = FindImage(id);
  if (image == nullptr) return nullptr;
  if (image->texture == nullptr && g_display.renderer != nullptr) {
    image->texture = SDL_CreateTextureFromSurface(g_display.renderer, image->surface);
  }
  return image->texture;
}

void ReleaseImageTextures() {
  for (ImageTable::Slot& entry : Table().slots) {
    if (entry.image.texture != nullptr) SDL_DestroyTexture(entry.image.texture);
    entry.image.texture = nullptr;
  }
  for (TileCache& cache : g_display.tileCaches.caches) {
    if (cache.texture != nullptr) SDL_DestroyTexture(cache.texture);
    cache.texture = nullptr;
  }
}

uint32_t ImageCount() { return Table().count; }

uint32_t AddTileCache() {
  TileCacheTable& table = g_display.tileCaches;
  if (!table.free.empty()) {
    uint32_t index = table.free.back();
    table.free.pop_back();
    return index + 1;
  }
  try {
    table.caches.push_back({});
    table.free.reserve(table.caches.size());  // so that a release never allocates
  } catch (const std::bad_alloc&) {
    if (table.caches.size() > table.free.capacity()) table.caches.pop_back();
    return 0;
  }
  return (uint32_t)table.caches.size();
}

TileCache* FindTileCache(uint32_t number) {
  TileCacheTable& table = g_display.tileCaches;
  return number == 0 || number > table.caches.size() ? nullptr : &table.caches[number - 1];
}

void ReleaseTileCache(uint32_t number) {
  TileCache* cache = FindTileCache(number);
  if (cache == nullptr) return;
  if (cache->texture != nullptr) SDL_DestroyTexture(cache->texture);
  *cache = {};
  g_display.tileCaches.free.push_back(number - 1);
}
