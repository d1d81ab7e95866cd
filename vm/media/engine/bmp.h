// BMP files: the reader that decodes every image of the VM into a 16-bit RGB565
// surface, and the pieces of the 24-bit writer (header and padded rows).
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

enum BmpStatus : uint8_t {
  BMP_OK = 0,
  BMP_FAILED = 1,     // the file could not be opened or is no BMP we read
  BMP_NO_MEMORY = 2,  // the image or its row buffer could not be had
};

// Reads a BMP file (16, 24 or 32 bits, plain or bit fields, rows bottom-up or
// top-down) into a new RGB565 surface. On failure prints one "[ERROR] " line
// and returns null. The status, when asked for, tells the two kinds of failure
// apart. The pixel data must lie inside the file: a header that promises more
// rows than the file holds is refused before anything is allocated.
SDL_Surface* ReadBmpFile(const char* path, uint8_t* status = nullptr);

// 0xRRGGBB as the surface's RGB565 value.
uint16_t ToRgb565(uint32_t colour);

constexpr size_t kBmpHeaderSize = 54;

// Bytes of one 24-bit row of `width` pixels, padded to a multiple of 4.
inline size_t BmpRowSize(uint32_t width) { return ((size_t)width * 3 + 3) & ~(size_t)3; }

// The 54-byte header of a 24-bit top-down file of width x height pixels.
void EncodeBmpHeader(uint8_t header[kBmpHeaderSize], uint32_t width, uint32_t height);

// One pixel of a 24-bit row: blue, green, red of a colour 0xRRGGBB. A row is
// its pixels followed by zero bytes up to BmpRowSize.
inline void PutBmpPixel(uint8_t* out, uint32_t colour) {
  out[0] = (uint8_t)colour;
  out[1] = (uint8_t)(colour >> 8);
  out[2] = (uint8_t)(colour >> 16);
}
