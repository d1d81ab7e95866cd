// Helpers of the media engine tests: files in a private folder, BMP images
// built byte by byte, and a window on SDL's dummy video driver whose software
// renderer can be read back pixel by pixel.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "vm/media/engine/bmp.h"
#include "vm/media/engine/display.h"
#include "vm/media/engine/images.h"
#include "vm/media/engine/render.h"

namespace media_test {

using Bytes = std::vector<uint8_t>;

// A folder of this test process's own, emptied at the start of each test.
inline std::string TempFolder() {
  static const TestTempFolder folder("zorv-media");
  return folder.str();
}

inline std::string WriteFile(const std::string& name, const Bytes& bytes) {
  std::filesystem::create_directories(TempFolder());
  std::string path = TempFolder() + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return path;
}

inline Bytes ReadFile(const std::string& path) {
  Bytes bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  int c;
  while ((c = std::fgetc(file)) != EOF) bytes.push_back((uint8_t)c);
  std::fclose(file);
  return bytes;
}

inline void PutU16(Bytes& b, size_t at, uint32_t v) {
  b[at] = (uint8_t)v;
  b[at + 1] = (uint8_t)(v >> 8);
}
inline void PutU32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}

// A BMP file: 54-byte header (plus 12 mask bytes with compression 3), then
// the rows given as raw bytes, each padded to 4 bytes.
struct BmpSpec {
  int32_t width = 1;
  int32_t height = 1;  // negative: top-down
  uint16_t planes = 1;
  uint16_t bitsPerPixel = 24;
  uint32_t compression = 0;
  uint32_t masks[3] = {0, 0, 0};
  std::vector<Bytes> rows;  // file order, unpadded
};

inline Bytes MakeBmp(const BmpSpec& spec) {
  size_t headerSize = spec.compression == 3 ? 66 : 54;
  Bytes b(headerSize, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutU32(b, 10, (uint32_t)headerSize);
  PutU32(b, 14, 40);
  PutU32(b, 18, (uint32_t)spec.width);
  PutU32(b, 22, (uint32_t)spec.height);
  PutU16(b, 26, spec.planes);
  PutU16(b, 28, spec.bitsPerPixel);
  PutU32(b, 30, spec.compression);
  if (spec.compression == 3) {
    for (int i = 0; i < 3; i++) PutU32(b, 54 + 4 * i, spec.masks[i]);
  }
  for (const Bytes& row : spec.rows) {
    b.insert(b.end(), row.begin(), row.end());
    while ((b.size() - headerSize) % 4 != 0) b.push_back(0);
  }
  PutU32(b, 2, (uint32_t)b.size());
  return b;
}

// A 24-bit top-down BMP whose pixels are the given colours 0xRRGGBB, row by row.
inline Bytes MakeBmp24(int32_t width, int32_t height, const std::vector<uint32_t>& colours) {
  BmpSpec spec;
  spec.width = width;
  spec.height = -height;
  for (int32_t r = 0; r < height; r++) {
    Bytes row((size_t)width * 3);
    for (int32_t c = 0; c < width; c++) {
      uint32_t colour = colours[(size_t)r * width + c];
      row[(size_t)c * 3] = (uint8_t)colour;
      row[(size_t)c * 3 + 1] = (uint8_t)(colour >> 8);
      row[(size_t)c * 3 + 2] = (uint8_t)(colour >> 16);
    }
    spec.rows.push_back(row);
  }
  return MakeBmp(spec);
}

inline uint16_t PixelOf(SDL_Surface* surface, int x, int y) {
  return ((uint16_t*)((uint8_t*)surface->pixels + y * surface->pitch))[x];
}

// The window's pixel at (x, y) as 0xRRGGBB, brought to the precision of the
// RGB565 images (5, 6 and 5 bits widened again), so that pure colours read
// back exactly whatever way the renderer widens them.
inline uint32_t ReadPixel(int x, int y) {
  SDL_Rect rect{x, y, 1, 1};
  uint32_t pixel = 0;
  SDL_RenderReadPixels(g_display.renderer, &rect, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
  uint32_t red = (pixel >> 19) & 31, green = (pixel >> 10) & 63, blue = (pixel >> 3) & 31;
  return (red << 3 | red >> 2) << 16 | (green << 2 | green >> 4) << 8 | (blue << 3 | blue >> 2);
}

inline bool UsableBounds1280x1010(int* width, int* height) {
  *width = 1280;
  *height = 1010;
  return true;
}

// An open 320 x 240 window on the dummy driver.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_display = DisplayState{};
    SetUsableBoundsQuery(UsableBounds1280x1010);
    DisplayConfigure(320, 240);
    ASSERT_EQ(DisplayStart(), DisplayStartResult::Ok) << SDL_GetError();
  }
  void TearDown() override {
    ReleaseRendererTextures();
    DisplayClose();
    SetUsableBoundsQuery(nullptr);
    for (ImageId image : images_) ReleaseImage(image);
    EXPECT_EQ(ImageCount(), 0u);
  }

  static void Clear(uint32_t colour) {
    SDL_SetRenderDrawColor(g_display.renderer, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, 255);
    SDL_RenderClear(g_display.renderer);
  }

  // An image of a BMP of the given colours, keyed on the colour given (none
  // when negative); released at the end of the test.
  ImageId MakeImage(int32_t width, int32_t height, const std::vector<uint32_t>& colours, int64_t key = -1) {
    std::string path = WriteFile("bitmap.bmp", MakeBmp24(width, height, colours));
    SDL_Surface* surface = ReadBmpFile(path.c_str());
    EXPECT_NE(surface, nullptr);
    if (key >= 0) SDL_SetColorKey(surface, SDL_TRUE, ToRgb565((uint32_t)key));
    ImageId image = AddImage(surface);
    images_.push_back(image);
    return image;
  }

 private:
  std::vector<ImageId> images_;
};

}  // namespace media_test
