// The BMP reader on arbitrary bytes: it refuses the file or returns an RGB565
// surface of at least one pixel whose every row can be read.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_media_input.h"
#include "fuzz/fuzz_support.h"
#include "vm/media/engine/bmp.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UseMediaInput(data, size);
  uint8_t status = 0xFF;
  SDL_Surface* surface = ReadBmpFile("input.bmp", &status);
  if (surface == nullptr) {
    if (status != BMP_FAILED && status != BMP_NO_MEMORY) std::abort();
    return 0;
  }
  if (status != BMP_OK || surface->w < 1 || surface->h < 1) std::abort();
  if (surface->format->format != SDL_PIXELFORMAT_RGB565) std::abort();
  // Pixels the file cannot hold (more than 3 per byte of the whole file).
  if ((uint64_t)surface->w * (uint64_t)surface->h > (uint64_t)size * 3) std::abort();
  uint32_t sum = 0;
  for (int y = 0; y < surface->h; y++) {
    const uint16_t* row = (const uint16_t*)((const uint8_t*)surface->pixels + (size_t)y * surface->pitch);
    for (int x = 0; x < surface->w; x++) sum += row[x];
  }
  SDL_FreeSurface(surface);
  return sum == 0xFFFFFFFFu ? 1 : 0;
}
