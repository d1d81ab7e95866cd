/*
 * Loads 16-, 24- and 32-bit BMP files, uncompressed or with bit-field masks, into RGB565 SDL
 * surfaces, and writes the header of a top-down 24-bit BMP. ReadBmpFile opens the file.
 * ReadBmpLayout checks the header and that the pixel rows fit inside the file before anything is
 * allocated. DecodeBmpRows then seeks to the pixel data and converts each padded row through
 * ConvertRow into the locked surface, flipping files stored bottom-up. Each refusal prints an
 * "[ERROR] " line and leaves the same text as SDL's error, and the status byte tells a lack of
 * memory apart from other failures.
 */
#include "vm/media/engine/bmp.h"

#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vm/media/engine/media_files.h"

namespace {

// Little-endian reads; the top byte is widened to uint32 before the 24-bit shift so that it does
// not shift into an int's sign bit.
uint32_t ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t ReadU16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
void WriteU32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}

// Keeps the top 5 bits of red, 6 of green and 5 of blue: (255, 128, 0) packs as 0xF800 | 0x0400 =
// 0xFC00.
uint16_t Pack565(uint32_t red, uint32_t green, uint32_t blue) {
  return (uint16_t)((red & 0xF8) << 8 | (green & 0xFC) << 3 | blue >> 3);
}

// An 8-bit channel from a bit-field mask: the masked bits, widened or narrowed to 8.
struct MaskChannel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  // shift is the position of the mask's lowest set bit and bits the count of set bits above it;
  // 0x7C00 gives shift 10 and bits 5.
  explicit MaskChannel(uint32_t m) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    bits = std::popcount(m >> shift);
  }
  // Narrow fields are widened by shifting left (5-bit 31 becomes 248), and wide ones are narrowed
  // by dropping low bits (10-bit 1023 becomes 255); a zero mask gives 0.
  uint32_t From(uint32_t word) const {
    if (mask == 0) return 0;
    uint32_t value = (word & mask) >> shift;
    if (bits < 8) return value << (8 - bits);
    if (bits > 8) return value >> (bits - 8);
    return value;
  }
};

struct Masks {
  MaskChannel red, green, blue;
  uint16_t Pack(uint32_t word) const { return Pack565(red.From(word), green.From(word), blue.From(word)); }
};

enum class RowFormat { Bgr24, Bgrx32, Masked32, Rgb555, Rgb565, Masked16 };

// in points at one stored row, and out receives width RGB565 pixels; the 24- and 32-bit forms
// store blue first.
void ConvertRow(RowFormat format, const Masks& masks, const uint8_t* in, uint16_t* out, int width) {
  switch (format) {
    case RowFormat::Bgr24:
      for (int x = 0; x < width; x++, in += 3) out[x] = Pack565(in[2], in[1], in[0]);
      break;
    case RowFormat::Bgrx32:
      for (int x = 0; x < width; x++, in += 4) out[x] = Pack565(in[2], in[1], in[0]);
      break;
    case RowFormat::Masked32:
      for (int x = 0; x < width; x++, in += 4) out[x] = masks.Pack(ReadU32(in));
      break;
    case RowFormat::Rgb555:
      for (int x = 0; x < width; x++, in += 2) {
        uint16_t v = ReadU16(in);
        uint16_t green5 = (v >> 5) & 31;
        // The 5-bit green becomes 6 bits by repeating its top bit at the bottom: 31 becomes 63 and
        // 16 becomes 33, while red and blue already fit their 5-bit fields.
        uint16_t green6 = (uint16_t)(green5 << 1 | green5 >> 4);
        out[x] = (uint16_t)(((v >> 10) & 31) << 11 | green6 << 5 | (v & 31));
      }
      break;
    case RowFormat::Rgb565:
      // Rows already in 565 are copied unchanged.
      for (int x = 0; x < width; x++, in += 2) out[x] = ReadU16(in);
      break;
    case RowFormat::Masked16:
      for (int x = 0; x < width; x++, in += 2) out[x] = masks.Pack(ReadU16(in));
      break;
  }
}

// Prints one "[ERROR] " line and leaves its text as SDL's error, which the
// callers print after it.
__attribute__((format(printf, 1, 2))) void Refuse(const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  // Longer messages are cut to fit the 1024-byte buffer.
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  std::printf("[ERROR] %s\n", text);
  SDL_SetError("%s", text);
}

// Closes the file on every return path of ReadBmpFile.
struct FileCloser {
  FILE* file;
  ~FileCloser() {
    if (file != nullptr) std::fclose(file);
  }
};

}  // namespace

// The top byte of colour is ignored, as with the other 0xRRGGBB colours.
uint16_t ToRgb565(uint32_t colour) { return Pack565((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF); }

namespace {

// What the reader takes from a BMP header.
struct BmpLayout {
  uint32_t dataOffset;
  int32_t width;
  // rows is 64-bit so that the magnitude of a height of INT32_MIN, 2147483648, fits.
  int64_t rows;
  bool topDown;
  uint16_t bitsPerPixel;
  uint32_t compression;
  uint32_t redMask, greenMask, blueMask;  // compression 3 only
  size_t rowBytes;  // a stored row, padded to 4 bytes
};

// Reads and checks the header (and the masks of compression 3), and that the
// rows lie inside the file: nothing is allocated on the word of a header
// alone. False after the printed refusal.
bool ReadBmpLayout(FILE* file, const char* path, BmpLayout* layout) {
  // The buffer is zeroed, so fields past a short read are zero.
  uint8_t header[kBmpHeaderSize] = {};
  size_t headerBytes = std::fread(header, 1, sizeof header, file);
  // Everything up to the compression field must be there to be a BMP at all.
  if (headerBytes < 34 || header[0] != 'B' || header[1] != 'M') {
    Refuse("File %s is not a valid BMP", path);
    return false;
  }
  layout->dataOffset = ReadU32(header + 10);
  layout->width = (int32_t)ReadU32(header + 18);
  int32_t height = (int32_t)ReadU32(header + 22);
  uint16_t planes = ReadU16(header + 26);
  layout->bitsPerPixel = ReadU16(header + 28);
  layout->compression = ReadU32(header + 30);
  // A negative height marks rows stored top-down.
  layout->topDown = height < 0;
  layout->rows = height < 0 ? -(int64_t)height : height;
  if (layout->width <= 0 || layout->rows <= 0) {
    Refuse("Invalid dimensions %dx%lld in %s", layout->width, (long long)layout->rows, path);
    return false;
  }
  if (planes != 1) {
    Refuse("Invalid planes in %s", path);
    return false;
  }
  if (layout->bitsPerPixel != 16 && layout->bitsPerPixel != 24 && layout->bitsPerPixel != 32) {
    Refuse("Unsupported BMP format: %d bpp in %s", layout->bitsPerPixel, path);
    return false;
  }
  if (layout->compression != 0 && layout->compression != 3) {
    Refuse("Unsupported compression %d in %s", (int)layout->compression, path);
    return false;
  }
  layout->redMask = layout->greenMask = layout->blueMask = 0;
  if (layout->compression == 3) {
    uint8_t masks[12] = {};
    // The masks are read from byte 54, right after a 40-byte info header.
    if (std::fseek(file, 54, SEEK_SET) != 0 || std::fread(masks, 1, sizeof masks, file) != sizeof masks) {
      Refuse("Pixel data truncated in %s", path);
      return false;
    }
    layout->redMask = ReadU32(masks);
    layout->greenMask = ReadU32(masks + 4);
    layout->blueMask = ReadU32(masks + 8);
    std::printf("[DEBUG] Masks: R=0x%08X G=0x%08X B=0x%08X\n", layout->redMask, layout->greenMask, layout->blueMask);
  }

  // Stored rows are rounded up to 4 bytes: 3 pixels at 24 bpp take 9 bytes, stored as 12.
  layout->rowBytes = (((size_t)layout->bitsPerPixel / 8) * (size_t)layout->width + 3) & ~(size_t)3;
  if (std::fseek(file, 0, SEEK_END) != 0) {
    Refuse("File %s could not be opened.", path);
    return false;
  }
  long fileSize = std::ftell(file);
  // The rows must fit between dataOffset and the end of the file, computed in 64 bits; 100 rows of
  // 12 bytes need 1200 bytes after the offset.
  if (fileSize < 0 || layout->dataOffset > (uint64_t)fileSize ||
      (uint64_t)layout->rowBytes * (uint64_t)layout->rows > (uint64_t)fileSize - layout->dataOffset) {
    Refuse("Pixel data truncated in %s", path);
    return false;
  }
  return true;
}

// 32-bit files use masks only under compression 3 with a nonzero red mask; a 16-bit file is 555
// when uncompressed, and is copied as 565 when its red mask is 0xF800.
RowFormat RowFormatOf(const BmpLayout& layout) {
  if (layout.bitsPerPixel == 24) return RowFormat::Bgr24;
  if (layout.bitsPerPixel == 32) {
    return layout.compression == 3 && layout.redMask != 0 ? RowFormat::Masked32 : RowFormat::Bgrx32;
  }
  if (layout.compression == 0) return RowFormat::Rgb555;
  return layout.redMask == 0xF800 ? RowFormat::Rgb565 : RowFormat::Masked16;
}

// Converts the stored rows into the locked surface through the row buffer;
// false when the file ended early (it changed since its size was checked).
bool DecodeBmpRows(FILE* file, const BmpLayout& layout, SDL_Surface* surface, uint8_t* row) {
  const RowFormat format = RowFormatOf(layout);
  const Masks masks{MaskChannel(layout.redMask), MaskChannel(layout.greenMask), MaskChannel(layout.blueMask)};
  if (std::fseek(file, layout.dataOffset, SEEK_SET) != 0) return false;
  for (int64_t r = 0; r < layout.rows; r++) {
    if (std::fread(row, 1, layout.rowBytes, file) != layout.rowBytes) return false;
    // Files stored bottom-up hold the last row first, so with 3 rows stored row 0 goes to surface
    // row 2.
    int64_t target = layout.topDown ? r : layout.rows - 1 - r;
    uint16_t* out = (uint16_t*)((uint8_t*)surface->pixels + target * surface->pitch);
    ConvertRow(format, masks, row, out, layout.width);
  }
  return true;
}

}  // namespace

// status is optional; it starts as BMP_FAILED and becomes BMP_OK only after every row was decoded.
SDL_Surface* ReadBmpFile(const char* path, uint8_t* status) {
  uint8_t ignored;
  if (status == nullptr) status = &ignored;
  *status = BMP_FAILED;
  FileCloser file{OpenMediaFile(path)};
  if (file.file == nullptr) {
    if (const char* problem = MediaFileProblem(errno)) {
      Refuse("File %s could not be opened: %s.", path, problem);
    } else {
      Refuse("File %s could not be opened.", path);
    }
    return nullptr;
  }
  BmpLayout layout;
  if (!ReadBmpLayout(file.file, path, &layout)) return nullptr;

  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, layout.width, (int)layout.rows, 16, SDL_PIXELFORMAT_RGB565);
  if (surface == nullptr) {
    Refuse("Failed to create RGB565 surface: %s", SDL_GetError());
    *status = BMP_NO_MEMORY;
    return nullptr;
  }
  // The surface is cleared before decoding.
  SDL_FillRect(surface, nullptr, 0);
  uint8_t* row = (uint8_t*)std::malloc(layout.rowBytes);
  if (row == nullptr) {
    Refuse("Failed to allocate line buffer");
    *status = BMP_NO_MEMORY;
    SDL_FreeSurface(surface);
    return nullptr;
  }
  // The surface is locked only when SDL requires it; a lock failure leaves the status at
  // BMP_FAILED.
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    Refuse("Failed to lock RGB565 surface: %s", SDL_GetError());
    std::free(row);
    SDL_FreeSurface(surface);
    return nullptr;
  }
  bool complete = DecodeBmpRows(file.file, layout, surface, row);
  // The surface is unlocked and the buffer freed before the outcome is checked, so both paths
  // release them.
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  std::free(row);
  if (!complete) {  // the file changed under us
    Refuse("Pixel data truncated in %s", path);
    SDL_FreeSurface(surface);
    return nullptr;
  }
  *status = BMP_OK;
  return surface;
}

void EncodeBmpHeader(uint8_t header[kBmpHeaderSize], uint32_t width, uint32_t height) {
  // The image size is BmpRowSize(width) * height, stored in a 32-bit field; the total file size
  // adds the header.
  uint32_t imageBytes = (uint32_t)(BmpRowSize(width) * height);
  std::memset(header, 0, kBmpHeaderSize);
  header[0] = 'B';
  header[1] = 'M';
  WriteU32(header + 2, (uint32_t)kBmpHeaderSize + imageBytes);
  WriteU32(header + 10, (uint32_t)kBmpHeaderSize);
  WriteU32(header + 14, 40);
  WriteU32(header + 18, width);
  // Compression stays 0 from the memset, so only size, offset, info size, planes and 24 bpp are
  // written.
  WriteU32(header + 22, 0u - height);  // negative: rows top-down
  header[26] = 1;
  header[28] = 24;
  WriteU32(header + 34, imageBytes);
}
