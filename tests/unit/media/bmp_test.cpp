// The BMP reader (every refusal with its line, every pixel format) and the
// pieces of the 24-bit writer.
#include "media_fixture.h"
#include "vm/media/engine/bmp.h"

using namespace media_test;

namespace {

// A malformed file together with the exact line the reader must print for it.
struct Refusal {
  const char* name;
  Bytes file;
  const char* line;  // printed with %s = the file's path
};

// A valid 1x1 24-bit BMP that each refusal case copies and damages.
Bytes Valid24() { return MakeBmp24(1, 1, {0xFFFFFF}); }

// Overwrites a field at offset at in a copy of b: 2 bytes when size is 2, otherwise 4 bytes.
Bytes With(Bytes b, size_t at, uint32_t value, int size) {
  if (size == 2) PutU16(b, at, value);
  else PutU32(b, at, value);
  return b;
}

TEST(BmpReader, RefusesBadFilesWithTheirLine) {
  Bytes truncated = Valid24();
  truncated.resize(truncated.size() - 1);
  // A header that promises 60000 x 60000 pixels in a file of 58 bytes.
  Bytes absurd = With(With(Valid24(), 18, 60000, 4), 22, 60000, 4);
  // The offsets patched below are the standard BMP header fields: 18 width, 22 height, 26 planes,
  // 28 bits per pixel, 30 compression.
  const Refusal cases[] = {
      {"signature", With(Valid24(), 0, 'B' | 'X' << 8, 2), "[ERROR] File %s is not a valid BMP\n"},
      {"short header", Bytes{'B', 'M', 0, 0}, "[ERROR] File %s is not a valid BMP\n"},
      {"zero width", With(Valid24(), 18, 0, 4), "[ERROR] Invalid dimensions 0x1 in %s\n"},
      {"zero height", With(Valid24(), 22, 0, 4), "[ERROR] Invalid dimensions 1x0 in %s\n"},
      {"negative width", With(Valid24(), 18, (uint32_t)-3, 4), "[ERROR] Invalid dimensions -3x1 in %s\n"},
      // Dimensions are checked before planes, planes before the bit depth.
      {"zero size and planes", With(With(Valid24(), 18, 0, 4), 26, 2, 2), "[ERROR] Invalid dimensions 0x1 in %s\n"},
      {"planes", With(Valid24(), 26, 2, 2), "[ERROR] Invalid planes in %s\n"},
      {"planes and depth", With(With(Valid24(), 26, 0, 2), 28, 8, 2), "[ERROR] Invalid planes in %s\n"},
      {"8 bits", With(Valid24(), 28, 8, 2), "[ERROR] Unsupported BMP format: 8 bpp in %s\n"},
      {"depth and compression", With(With(Valid24(), 28, 1, 2), 30, 1, 4), "[ERROR] Unsupported BMP format: 1 bpp in %s\n"},
      {"compression", With(Valid24(), 30, 1, 4), "[ERROR] Unsupported compression 1 in %s\n"},
      {"truncated rows", truncated, "[ERROR] Pixel data truncated in %s\n"},
      {"absurd size", absurd, "[ERROR] Pixel data truncated in %s\n"},
  };
  for (const Refusal& c : cases) {
    std::string path = WriteFile("refused.bmp", c.file);
    // status starts at 99, so the test sees the reader set BMP_FAILED itself.
    uint8_t status = 99;
    testing::internal::CaptureStdout();
    SDL_Surface* surface = ReadBmpFile(path.c_str(), &status);
    std::string printed = testing::internal::GetCapturedStdout();
    char expected[512];
    // Each line holds one %s, which is filled with the path the reader was given.
    std::snprintf(expected, sizeof expected, c.line, path.c_str());
    EXPECT_EQ(surface, nullptr) << c.name;
    EXPECT_EQ(status, BMP_FAILED) << c.name;
    EXPECT_EQ(printed, expected) << c.name;
  }
  testing::internal::CaptureStdout();
  // The status argument can be left out, and the failure is still printed.
  EXPECT_EQ(ReadBmpFile("/nonexistent/zorv.bmp"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ERROR] File /nonexistent/zorv.bmp could not be opened.\n");
}

TEST(BmpReader, RowOrderFollowsTheHeightSign) {
  BmpSpec spec;
  spec.width = 2;
  spec.height = 2;  // bottom-up: the first file row is the image's bottom row
  spec.rows = {{0, 0, 0xFF, 0, 0, 0xFF}, {0xFF, 0, 0, 0xFF, 0, 0}};  // red row, then blue row
  SDL_Surface* bottomUp = ReadBmpFile(WriteFile("up.bmp", MakeBmp(spec)).c_str());
  ASSERT_NE(bottomUp, nullptr);
  // With a positive height, the first file row (red) lands at y = 1. 0xF800 is pure red in RGB565
  // and 0x001F is pure blue.
  EXPECT_EQ(PixelOf(bottomUp, 0, 1), 0xF800);
  EXPECT_EQ(PixelOf(bottomUp, 1, 0), 0x001F);
  // A negative height marks top-down rows, so the same bytes put red at y = 0.
  spec.height = -2;
  uint8_t status = 99;
  SDL_Surface* topDown = ReadBmpFile(WriteFile("down.bmp", MakeBmp(spec)).c_str(), &status);
  ASSERT_NE(topDown, nullptr);
  EXPECT_EQ(status, BMP_OK);
  EXPECT_EQ(PixelOf(topDown, 0, 0), 0xF800);
  EXPECT_EQ(PixelOf(topDown, 1, 1), 0x001F);
  EXPECT_EQ(topDown->format->format, (uint32_t)SDL_PIXELFORMAT_RGB565);
  SDL_FreeSurface(bottomUp);
  SDL_FreeSurface(topDown);
}

struct PixelCase {
  const char* name;
  uint16_t bitsPerPixel;
  uint32_t compression;
  uint32_t masks[3];
  Bytes pixel;
  uint16_t expected;
};

TEST(BmpReader, ConvertsEveryFormatToRgb565) {
  // Worked case: 24-bit bytes are stored blue, green, red, so R=0x30, G=0x20, B=0x10. That gives
  // (0x30>>3)<<11 = 0x3000, plus (0x20>>2)<<5 = 0x100, plus 0x10>>3 = 2, for 0x3102. In the 4-4-4
  // case the red 0xF shifts to 0x1E, giving 0xF000.
  const PixelCase cases[] = {
      {"24 bits", 24, 0, {}, {0x10, 0x20, 0x30}, 0x3102},
      {"32 bits plain, alpha ignored", 32, 0, {}, {0x10, 0x20, 0x30, 0xFF}, 0x3102},
      {"32 bits, fields without a red mask read as plain", 32, 3, {0, 0, 0}, {0x10, 0x20, 0x30, 0xFF}, 0x3102},
      {"32 bits bit fields RGBA order", 32, 3, {0xFF000000, 0x00FF0000, 0x0000FF00}, {0x00, 0x10, 0x20, 0x30}, 0x3102},
      {"16 bits 5-5-5 white", 16, 0, {}, {0xFF, 0x7F}, 0xFFFF},
      {"16 bits 5-5-5 pure green", 16, 0, {}, {0xE0, 0x03}, 0x07E0},
      {"16 bits 5-6-5 fields kept", 16, 3, {0xF800, 0x07E0, 0x001F}, {0x34, 0x12}, 0x1234},
      {"16 bits 5-5-5 fields", 16, 3, {0x7C00, 0x03E0, 0x001F}, {0x00, 0x7C}, 0xF800},
      {"16 bits 4-4-4 fields, no blue", 16, 3, {0x0F00, 0x00F0, 0}, {0x00, 0x0F}, 0xF000},
  };
  for (const PixelCase& c : cases) {
    BmpSpec spec;
    spec.bitsPerPixel = c.bitsPerPixel;
    spec.compression = c.compression;
    for (int i = 0; i < 3; i++) spec.masks[i] = c.masks[i];
    spec.rows = {c.pixel};
    testing::internal::CaptureStdout();
    SDL_Surface* surface = ReadBmpFile(WriteFile("pixel.bmp", MakeBmp(spec)).c_str());
    std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_NE(surface, nullptr) << c.name;
    EXPECT_EQ(PixelOf(surface, 0, 0), c.expected) << c.name;
    // Only bit-field files (compression 3) print the mask line, even when all the masks are zero.
    if (c.compression == 3) {
      char line[128];
      std::snprintf(line, sizeof line, "[DEBUG] Masks: R=0x%08X G=0x%08X B=0x%08X\n", c.masks[0], c.masks[1], c.masks[2]);
      EXPECT_EQ(printed, line) << c.name;
    } else {
      EXPECT_EQ(printed, "") << c.name;
    }
    SDL_FreeSurface(surface);
  }
}

TEST(BmpWriter, FiveByTwoFileIsByteExactAndReadsBack) {
  uint8_t header[kBmpHeaderSize];
  // Writes the 54-byte header for a 5 x 2 image.
  EncodeBmpHeader(header, 5, 2);
  Bytes file(header, header + kBmpHeaderSize);
  const uint32_t rows[2][5] = {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000},
                               {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0}};
  for (const auto& row : rows) {
    // 16 bytes hold the 15 pixel bytes plus one zeroed pad byte.
    uint8_t bytes[16] = {};
    for (int i = 0; i < 5; i++) PutBmpPixel(bytes + 3 * i, row[i]);
    // BmpRowSize(5) is 16: 5 x 3 = 15 bytes rounded up to a multiple of four.
    file.insert(file.end(), bytes, bytes + BmpRowSize(5));
  }
  Bytes expected = {'B', 'M', 86, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 5, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,
                    1, 0, 24, 0, 0, 0, 0, 0, 32, 0, 0, 0};
  expected.resize(54, 0);
  // Each color is stored in reverse byte order, so 0x102030 becomes 0x30, 0x20, 0x10. Each row
  // ends with one zero pad byte.
  Bytes pixels = {0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,
                  0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x90, 0x80, 0x70, 0xC0, 0xB0, 0xA0, 0xF0, 0xE0, 0xD0, 0};
  expected.insert(expected.end(), pixels.begin(), pixels.end());
  // 86 = the 54-byte header plus two 16-byte rows.
  ASSERT_EQ(file.size(), 86u);
  EXPECT_EQ(file, expected);

  SDL_Surface* surface = ReadBmpFile(WriteFile("written.bmp", file).c_str());
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->w, 5);
  EXPECT_EQ(surface->h, 2);
  // The first row written reads back as the top row, y = 0.
  EXPECT_EQ(PixelOf(surface, 0, 0), ToRgb565(0xFF0000));
  EXPECT_EQ(PixelOf(surface, 4, 1), ToRgb565(0xD0E0F0));
  SDL_FreeSurface(surface);
}

TEST(BmpWriter, RowSizesPadToFourBytes) {
  // Width 4 needs 12 bytes with no padding, while widths 1 and 5 round 3 and 15 bytes up to 4 and
  // 16.
  const std::pair<uint32_t, size_t> cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {6, 20}, {7, 24}, {8, 24}};
  for (auto [width, size] : cases) EXPECT_EQ(BmpRowSize(width), size) << width;
}

}  // namespace
