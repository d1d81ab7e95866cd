// The Bitmap module: loading with its image memory, and the 24-bit writer
// with every failure in its order.
#include "media_modules_fixture.h"

namespace {

// Each test opens the Bitmap module. Self passes the module value as the receiver; the case tables
// put it first, and the argument counts in the messages leave it out.
class BitmapModuleTest : public MediaModulesTest {
 protected:
  void SetUp() override {
    MediaModulesTest::SetUp();
    bitmap = Open(NativeModuleIndexOf_Bitmap);
  }
  Arg Self() { return Arg::Of(ObjValue(bitmap)); }
  ObjModule* bitmap = nullptr;
};

TEST_F(BitmapModuleTest, LoadCountsImageMemoryAndRaisesItsFailures) {
  // Three 16-bit pixels take 6 bytes, padded to a pitch of 8, so two rows hold 16 pixel bytes.
  WriteBmp("three.bmp", 3, 2, {1, 2, 3, 4, 5, 6});
  uint32_t before = vm.nativeBytes;
  Value image = Hold(Call(bitmap, "load", {"three.bmp"}));
  ASSERT_TRUE(IsObjKind(OBJ_BITMAP, image)) << Show(image);
  ObjBitmap* loaded = AsBitmap(image);
  EXPECT_EQ(loaded->width, 3);
  EXPECT_EQ(loaded->height, 2);
  EXPECT_EQ(loaded->bitsPerPixel, 16);
  EXPECT_EQ(loaded->pixelBytes, 2u * 8);  // two rows of a pitch of 8 bytes
  // Each loaded bitmap adds its pixel bytes plus 60 to nativeBytes.
  EXPECT_EQ(vm.nativeBytes - before, loaded->pixelBytes + 60);
  // Emptying the VM stack leaves the bitmap unreachable, so the collection must bring nativeBytes
  // back to where it was.
  vm.stackTop = vm.stack;
  CollectGarbage();
  EXPECT_EQ(vm.nativeBytes, before);

  // An 8-bit file: the reader's line, then the not-found error.
  std::vector<uint8_t> eightBits(58, 0);
  // A minimal header: the signature, then width, height and planes of 1 at offsets 18, 22 and 26,
  // and 8 bits per pixel at offset 28.
  eightBits[0] = 'B';
  eightBits[1] = 'M';
  eightBits[18] = eightBits[22] = eightBits[26] = 1;
  eightBits[28] = 8;
  FILE* file = std::fopen(PathOf("eight.bmp").c_str(), "wb");
  std::fwrite(eightBits.data(), 1, eightBits.size(), file);
  std::fclose(file);
  // The loader's errors come in order: argument count, name type, colour type, a missing file,
  // then the unsupported depth, which is reported as not found. new() checks its count and its
  // second argument, and with three strings it gives nil.
  const CallCase cases[] = {
      {"load", {Self()}, "ERR_INVALID_ARG_NUMBER: load() expects 1 or 2 arguments, got 0."},
      {"load", {Self(), "a", 1, 2}, "ERR_INVALID_ARG_NUMBER: load() expects 1 or 2 arguments, got 3."},
      {"load", {Self(), 5}, "ERR_TYPE_MISMATCH: Argument 1 of load() must be a string (file name)."},
      {"load", {Self(), "three.bmp", 1.0}, "ERR_TYPE_MISMATCH: Argument 2 of load() must be an integer (color)."},
      {"load", {Self(), "missing.bmp"}, "ERR_FILE_NOT_FOUND: Cannot load bitmap file: 'missing.bmp'."},
      {"load", {Self(), "eight.bmp", 0xFF00FF}, "ERR_FILE_NOT_FOUND: Cannot load bitmap file: 'eight.bmp'."},
      {"new", {Self(), "a", "b"}, "ERR_INVALID_ARG_NUMBER: new() expects 3 arguments, got 2."},
      {"new", {Self(), "a", 2, "c"}, "ERR_TYPE_MISMATCH: Argument 2 of new() is invalid."},
      {"new", {Self(), "a", "b", "c"}, "nil"},
  };
  // The loader also prints its reasons to stdout, which is captured here so both lines can be
  // checked.
  testing::internal::CaptureStdout();
  ExpectMethods(bitmap->members, cases);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("[ERROR] Unsupported BMP format: 8 bpp in "), std::string::npos) << printed;
  EXPECT_NE(printed.find("Failed to load image '"), std::string::npos) << printed;
}

// 5 pixels of 3 bytes make 15 bytes per row, padded to 16, so two rows give 32 pixel bytes and a
// file of 54 + 32 = 86. Each colour is written blue, green, red, so 0xFF0000 becomes 0, 0, 0xFF.
// The empty list adds no row.
TEST_F(BitmapModuleTest, WritesFiveByTwoAndReadsItBack) {
  Value file = OpenFile(PathOf("written.bmp"), "wb");
  EXPECT_EQ(Shown(bitmap, "writeHeader", {Arg::Of(file), 5, 2, 24}), "nil");
  EXPECT_EQ(Shown(bitmap, "writeLine", {Arg::Of(file), Arg::Of(List({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0}))}), "nil");
  EXPECT_EQ(Shown(bitmap, "writeLine", {Arg::Of(file), Arg::Of(List({}))}), "nil");  // writes nothing
  EXPECT_EQ(Shown(bitmap, "writeLine", {Arg::Of(file), Arg::Of(List({1, 2, 3, 4, 5}))}), "nil");
  // The stream is closed here so its bytes reach the disk before they are read, and the handle is
  // cleared so the file object no longer points at it.
  std::fclose(AsFile(file)->handle);
  AsFile(file)->handle = nullptr;
  FILE* in = std::fopen(PathOf("written.bmp").c_str(), "rb");
  std::vector<uint8_t> bytes(200);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
  std::fclose(in);
  // The whole file: header (size 86, height -2 for top-down rows, 32 pixel
  // bytes), then two rows of 15 bytes and one zero byte of padding.
  std::vector<uint8_t> expected = {'B', 'M', 86, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 5, 0, 0, 0,
                                   0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 24, 0, 0, 0, 0, 0, 32, 0, 0, 0};
  expected.resize(54, 0);
  const std::vector<uint8_t> rows = {0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,
                                     1, 0, 0,    2, 0,    0, 3,    0, 0, 4,    0,    0,    5, 0, 0, 0};
  expected.insert(expected.end(), rows.begin(), rows.end());
  ASSERT_EQ(bytes.size(), 86u);
  EXPECT_EQ(bytes, expected);
  // The written file loads back with its width of 5.
  Value image = Hold(Call(bitmap, "load", {"written.bmp"}));
  ASSERT_TRUE(IsObjKind(OBJ_BITMAP, image)) << Show(image);
  EXPECT_EQ(AsBitmap(image)->width, 5);
}

// Checks run in a fixed order: argument count, file type, integer types, then bpp before size, so
// width 0 with 32 bpp reports the depth. Only after all of these is the file checked for being
// open.
TEST_F(BitmapModuleTest, WriterFailuresInTheirOrder) {
  Value file = OpenFile(PathOf("errors.bmp"), "wb");
  // A file object that was never opened, used for the not-open errors.
  ObjFile* closed = NewFile();
  Value shut = Hold(ObjValue(closed));
  const CallCase cases[] = {
      {"writeHeader", {Self(), Arg::Of(file), 5, 2},
       "ERR_INVALID_ARG_NUMBER: writeHeader() expects 4 arguments (file, width, height, bpp), but got 3."},
      {"writeHeader", {Self(), "file", 5, 2, 24}, "ERR_TYPE_MISMATCH: First argument for writeHeader() must be a file object."},
      {"writeHeader", {Self(), Arg::Of(file), 5, 2.0, 24},
       "ERR_TYPE_MISMATCH: Arguments width, height, and bpp for writeHeader() must be integers."},
      {"writeHeader", {Self(), Arg::Of(file), 0, 2, 32}, "ERR_INVALID_VALUE: writeHeader() only supports 24 bpp, got 32."},
      {"writeHeader", {Self(), Arg::Of(file), 0, 2, 24}, "ERR_INVALID_VALUE: writeHeader() width and height must be positive."},
      {"writeHeader", {Self(), Arg::Of(shut), 5, 2, 24}, "ERR_FILE_WRITE_FAIL: File is not open."},
      {"writeLine", {Self(), Arg::Of(file)}, "ERR_INVALID_ARG_NUMBER: writeLine() expects 2 arguments (file, list), but got 1."},
      {"writeLine", {Self(), 1, Arg::Of(List({1}))}, "ERR_TYPE_MISMATCH: First argument for writeLine() must be a file object."},
      {"writeLine", {Self(), Arg::Of(file), 1}, "ERR_TYPE_MISMATCH: Second argument for writeLine() must be a list of colors."},
      {"writeLine", {Self(), Arg::Of(file), Arg::Of(List({1, 2.5}))},
       "ERR_TYPE_MISMATCH: writeLine() list element at index 1 is not an integer."},
      {"writeLine", {Self(), Arg::Of(shut), Arg::Of(List({1}))}, "ERR_FILE_WRITE_FAIL: File is not open."},
  };
  ExpectMethods(bitmap->members, cases);
  // Every call above failed before writing, so the position is still 0.
  EXPECT_EQ(std::ftell(AsFile(file)->handle), 0);  // nothing was written
  std::fclose(AsFile(file)->handle);
  AsFile(file)->handle = nullptr;

  // Every write to /dev/full fails. Without buffering the failure shows at the write itself rather
  // than at a later flush.
  Value full = OpenFile("/dev/full", "wb");
  std::setvbuf(AsFile(full)->handle, nullptr, _IONBF, 0);
  EXPECT_EQ(Shown(bitmap, "writeHeader", {Arg::Of(full), 5, 2, 24}), "ERR_FILE_WRITE_FAIL: Failed to write BMP header.");
  EXPECT_EQ(Shown(bitmap, "writeLine", {Arg::Of(full), Arg::Of(List({1}))}),
            "ERR_FILE_WRITE_FAIL: Failed to write pixel row to BMP file.");
  std::fclose(AsFile(full)->handle);
  AsFile(full)->handle = nullptr;
}

}  // namespace
