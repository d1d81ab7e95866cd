// The Bitmap module: loads BMP files into bitmap objects and writes 24-bit BMP
// files row by row through File objects. Every failure raises.
#include <cstdio>
#include <cstring>

#include "vm/errors.h"
#include "vm/media/engine/bmp.h"
#include "vm/media/media_modules.h"
#include "vm/media/media_support.h"
#include "vm/memory.h"
#include "vm/native_args.h"

namespace {

Value Load(int argCount, Value* args) {
  if (argCount != 1 && argCount != 2) return ArgCountError("load() expects 1 or 2 arguments, got %d.", argCount);
  const char* name;
  if (!CheckString(args[1], &name)) return ArgTypeError("Argument 1 of load() must be a string (file name).");
  // The optional second argument is a color key, 0 when omitted. It reaches LoadBitmap as an
  // unsigned value, so a negative integer arrives as a large unsigned color.
  int32_t key = 0;
  if (!OptInt(argCount, args, 2, 0, &key)) return ArgTypeError("Argument 2 of load() must be an integer (color).");
  uint8_t status;
  ObjBitmap* bitmap = LoadBitmap(name, true, (uint32_t)key, &status);
  if (bitmap != nullptr) return ObjValue(bitmap);
  // LoadBitmap's status is read only when no bitmap comes back. A null result with any status
  // other than BMP_NO_MEMORY is reported as a missing file.
  if (status == BMP_NO_MEMORY) return ThrowRuntimeError(ERR_OUT_OF_MEMORY, "Out of memory loading bitmap '%s'.", name);
  return ThrowRuntimeError(ERR_FILE_NOT_FOUND, "Cannot load bitmap file: '%s'.", name);
}

Value New(int argCount, Value* args) {
  if (argCount != 3) return ArgCountError("new() expects 3 arguments, got %d.", argCount);
  for (int i = 1; i <= 3; i++) {
    if (!IsString(args[i])) return ArgTypeError("Argument %d of new() is invalid.", i);
  }
  return NIL_VAL;
}

// Writes *out only when the value is a File object; on false the caller's pointer stays unset.
bool CheckFile(Value arg, ObjFile** out) {
  if (!IsObjKind(OBJ_FILE, arg)) return false;
  *out = AsFile(arg);
  return true;
}

// Shared by both writers when the File object has no open handle.
Value FileNotOpen() { return ThrowRuntimeError(ERR_FILE_WRITE_FAIL, "File is not open."); }

// Checks run in order: count, file type, integer types, bpp, size, then the open handle. So
// argument errors are raised even for a closed file. Only the header is written here; pixel rows
// are written separately by writeLine.
Value WriteHeader(int argCount, Value* args) {
  if (argCount != 4) {
    return ArgCountError("writeHeader() expects 4 arguments (file, width, height, bpp), but got %d.", argCount);
  }
  ObjFile* file;
  if (!CheckFile(args[1], &file)) return ArgTypeError("First argument for writeHeader() must be a file object.");
  int32_t width, height, bitsPerPixel;
  if (!CheckInt(args[2], &width) || !CheckInt(args[3], &height) || !CheckInt(args[4], &bitsPerPixel)) {
    return ArgTypeError("Arguments width, height, and bpp for writeHeader() must be integers.");
  }
  if (bitsPerPixel != 24) return ArgValueError("writeHeader() only supports 24 bpp, got %d.", bitsPerPixel);
  if (width <= 0 || height <= 0) return ArgValueError("writeHeader() width and height must be positive.");
  if (file->handle == nullptr) return FileNotOpen();
  uint8_t header[kBmpHeaderSize];
  // Width and height are known to be positive here, so the unsigned casts keep their values.
  EncodeBmpHeader(header, (uint32_t)width, (uint32_t)height);
  // A short write raises; any bytes fwrite already wrote stay in the file.
  if (std::fwrite(header, 1, sizeof header, file->handle) != sizeof header) {
    return ThrowRuntimeError(ERR_FILE_WRITE_FAIL, "Failed to write BMP header.");
  }
  return NIL_VAL;
}

Value WriteLine(int argCount, Value* args) {
  if (argCount != 2) return ArgCountError("writeLine() expects 2 arguments (file, list), but got %d.", argCount);
  ObjFile* file;
  if (!CheckFile(args[1], &file)) return ArgTypeError("First argument for writeLine() must be a file object.");
  ObjList* list;
  if (!CheckList(args[2], &list)) return ArgTypeError("Second argument for writeLine() must be a list of colors.");
  // Every element is checked before anything is allocated or written, so a bad list never leaves a
  // partial row in the file.
  for (int32_t i = 0; i < list->count; i++) {
    if (!IsInt(list->items[i])) return ArgTypeError("writeLine() list element at index %d is not an integer.", i);
  }
  if (file->handle == nullptr) return FileNotOpen();
  // An empty list writes nothing at all, not even a padded row.
  if (list->count == 0) return NIL_VAL;
  // BmpRowSize gives the row length for this many pixels, which may exceed 3 * count. The memset
  // zeroes any bytes after the last pixel.
  size_t size = BmpRowSize((uint32_t)list->count);
  // The list stays reachable from the arguments across this allocation.
  uint8_t* row = AllocateArray<uint8_t>(size);
  std::memset(row, 0, size);
  // Pixel i starts at byte 3 * i, so the third pixel (i = 2) starts at byte 6. The size_t cast
  // keeps the offset from overflowing int32.
  for (int32_t i = 0; i < list->count; i++) PutBmpPixel(row + 3 * (size_t)i, (uint32_t)AsInt(list->items[i]));
  bool written = std::fwrite(row, 1, size, file->handle) == size;
  // The row is freed before the write result is acted on, so the error path does not leak it.
  FreeArray<uint8_t>(row, size);
  if (!written) return ThrowRuntimeError(ERR_FILE_WRITE_FAIL, "Failed to write pixel row to BMP file.");
  return NIL_VAL;
}

const NativeEntry kFunctions[] = {
    {"load", Load}, {"new", New}, {"writeHeader", WriteHeader}, {"writeLine", WriteLine}};

}  // namespace

// Builds the Bitmap module with load, new, writeHeader and writeLine as members, defined between
// BeginModule and EndModule.
ObjModule* OpenBitmapModule() {
  PrepareMediaRuntime();
  ObjModule* module = BeginModule("Bitmap");
  DefineNatives(&module->members, kFunctions);
  EndModule();
  return module;
}
