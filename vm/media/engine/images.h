// What the media engine draws from and owns: images (the pixels of a bitmap,
// an SDL surface, and the texture made from them for the display's renderer)
// and the baked textures of tile maps. Scripts reach an image through a bitmap
// object that holds its handle. Every texture is in one of these two tables,
// so all can be dropped before the renderer goes. Interpreter thread only.
#pragma once

#include <SDL.h>

#include <cstdint>

// generation << 32 | (slot + 1); 0 is no image. A freed slot's next image has
// another generation, so an old handle finds nothing.
using ImageId = uint64_t;

struct Image {
  SDL_Surface* surface;
  SDL_Texture* texture;  // made on first draw; null without a renderer
  uint16_t width;
  uint16_t height;
};

// Plain arrays (realloc), so that the tables need no destructor: what they
// hold stays reachable until the process ends.
struct ImageTable {
  struct Slot {
    Image image;
    uint32_t generation;
    uint32_t nextFree;  // slot + 1 of the next free slot; 0 ends the list
  };
  Slot* slots = nullptr;
  uint32_t slotCount = 0;
  uint32_t capacity = 0;
  uint32_t firstFree = 0;
  uint32_t count = 0;  // images held
};

// Takes the surface (at most 65535 pixels a side) into the table; 0 when the
// table cannot grow (the surface is then still the caller's).
ImageId AddImage(SDL_Surface* surface);
// The image of a handle, or null for 0 or a released image.
Image* FindImage(ImageId id);
// Frees the image's surface and texture; the handle finds nothing from then on.
void ReleaseImage(ImageId id);
// The image's texture, made from its surface on first use; null without a
// renderer or an image.
SDL_Texture* ImageTexture(ImageId id);
// Destroys every image texture (the surfaces stay): before the renderer goes.
void ReleaseImageTextures();
// Images held, for tests.
uint32_t ImageCount();

// A tile map baked into one texture, and what it was baked from.
struct TileCache {
  SDL_Texture* texture;
  ImageId tileset;
  uint32_t revision;  // of the grid's cells
  uint8_t emptyTile;
};

struct TileCacheTable {
  TileCache* caches = nullptr;
  uint32_t* free = nullptr;  // indexes of free entries (room for every entry)
  uint32_t cacheCount = 0;
  uint32_t freeCount = 0;
  uint32_t capacity = 0;
};

// A new empty cache; its number (index + 1), or 0 when the table cannot grow.
uint32_t AddTileCache();
// The cache of a number, or null for 0.
TileCache* FindTileCache(uint32_t number);
// Destroys the cache's texture and frees its number.
void ReleaseTileCache(uint32_t number);
