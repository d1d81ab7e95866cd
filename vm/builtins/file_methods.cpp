// The methods of files opened by File.open. A closed file has no stream.
#include <climits>
#include <cstdio>
#include <cstring>

#include "vm/builtins/native_support.h"

namespace {

// Every file method receives its file in args[0] and its script arguments from args[1] on.
ObjFile* FileOf(Value* args) { return AsFile(args[0]); }

// Only the exact mode "r" is read-only, so "r+" or "rb" are not. A file with no mode string is
// never read-only.
bool IsReadOnlyMode(const ObjFile* file) { return file->mode != nullptr && std::strcmp(file->mode, "r") == 0; }
// A mode counts as binary when 'b' appears anywhere in it, as in "rb" or "w+b".
bool IsBinaryMode(const ObjFile* file) { return file->mode != nullptr && std::strchr(file->mode, 'b') != nullptr; }

// Writes the text (up to its first zero byte) and an optional line end, then
// flushes; the standard library's count, negative when the stream refuses.
Value WriteText(Value* args, bool lineEnd) {
  ObjFile* file = FileOf(args);
  // The mode is checked before the handle, so a closed file opened with "r" reports the read-only
  // message.
  if (IsReadOnlyMode(file)) return ThrowRuntimeError(ERR_FILE_WRITE_FAIL, "File was opened in read-only mode ('r').");
  if (file->handle == nullptr) return ThrowRuntimeError(ERR_FILE_WRITE_FAIL, "File is not open.");
  // The count includes the line end: writeLine("hi") returns 3 on success.
  int written = std::fprintf(file->handle, "%s%s", AsCString(args[1]), lineEnd ? "\n" : "");
  // Flushing after every write means the bytes are in the file before a later read, seek or size
  // on the same stream.
  std::fflush(file->handle);
  return IntValue(written);
}

Value Write(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Method 'write()' expects 1 argument, but got %d.", argCount);
  if (!IsString(args[1])) return ArgTypeError("Argument for 'write()' must be a string.");
  return WriteText(args, false);
}

Value WriteLine(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Method 'writeLine()' expects 1 argument, but got %d.", argCount);
  if (!IsString(args[1])) return ArgTypeError("Argument for 'writeLine()' must be a string.");
  return WriteText(args, true);
}

// Position and end of the stream; the position is left where it was.
bool MeasureRest(FILE* stream, long* position, long* end) {
  *position = std::ftell(stream);
  // When ftell fails, no seek has happened yet, so returning here leaves the stream where it was.
  if (*position < 0 || std::fseek(stream, 0, SEEK_END) != 0) return false;
  *end = std::ftell(stream);
  // Both the restoring seek and a valid end are needed for success. If the first seek worked and
  // this one fails, the position is lost.
  return std::fseek(stream, *position, SEEK_SET) == 0 && *end >= 0;
}

Value Read(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'read()' expects 0 arguments, but got %d.", argCount);
  ObjFile* file = FileOf(args);
  if (file->handle == nullptr) return ThrowRuntimeError(ERR_FILE_READ_FAIL, "File is not open.");
  long position, end;
  if (!MeasureRest(file->handle, &position, &end)) {
    return ThrowRuntimeError(ERR_FILE_READ_FAIL, "Error reading file '%s'.", file->path);
  }
  // The bytes from the position to the end, for example position 10 and end 25 give 15. A position
  // past the end, after a seek beyond it, gives 0.
  long rest = end > position ? end - position : 0;
  if (!FitsInString(rest)) return StringTooLongError();  // before anything is allocated
  char* buffer = AllocateArray<char>((size_t)rest + 1);
  // Without this, an error flag left by an earlier refused write would make the ferror check below
  // fail a good read.
  std::clearerr(file->handle);  // a refused earlier write must not read as a read error
  // got can be smaller than rest, and only those got bytes go into the result.
  size_t got = std::fread(buffer, 1, (size_t)rest, file->handle);
  Value result = NIL_VAL;
  if (std::ferror(file->handle)) {
    result = ThrowRuntimeError(ERR_FILE_READ_FAIL, "Error reading file '%s'.", file->path);
  } else {
    result = StringValue(buffer, (int32_t)got);
  }
  // The buffer is freed on both the error and success paths, with the same size it was allocated
  // with.
  FreeArray<char>(buffer, (size_t)rest + 1);
  return result;
}

// The next line without its line end (a carriage return before it goes too), or
// nil at the end of the file.
Value ReadLine(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'readLine()' expects 0 arguments, but got %d.", argCount);
  ObjFile* file = FileOf(args);
  if (file->handle == nullptr) return ThrowRuntimeError(ERR_FILE_READ_FAIL, "File is not open.");
  ScratchText line;
  bool readAny = false;
  for (int c = std::getc(file->handle); c != EOF; c = std::getc(file->handle)) {
    // readAny separates an empty line, "\n" read as "", from the end of the file, where nothing at
    // all was read.
    readAny = true;
    if (c == '\n') break;
    if (!line.Append((char)c)) {
      std::ungetc(c, file->handle);  // the next call reads on from here
      line.Release();
      return StringTooLongError();
    }
  }
  // A last line without a line feed is still returned; only a call that reads no byte gives nil.
  if (!readAny) return NIL_VAL;
  // Only one carriage return, the one just before the end, is dropped: "a\r\n" reads as "a".
  if (line.length > 0 && line.bytes[line.length - 1] == '\r') line.length--;
  return line.TakeAsString();
}

Value Seek(int argCount, Value* args) {
  if (argCount != 1 && argCount != 2) {
    return ArgCountError("Method 'seek()' expects 1 or 2 arguments, but got %d.", argCount);
  }
  if (argCount == 2) {
    if (!(IsInt(args[1]) && IsInt(args[2]))) return ArgTypeError("Arguments for 'seek()' must be integers.");
  } else {
    if (!IsInt(args[1])) return ArgTypeError("First argument for 'seek()' must be an integer.");
  }
  ObjFile* file = FileOf(args);
  if (file->handle == nullptr) return ThrowRuntimeError(ERR_INVALID_OPERATION, "File is not open.");
  int32_t offset = AsInt(args[1]);
  // In text mode only a zero offset is allowed, so seek(0, 2) to the end still works but seek(5)
  // does not.
  if (offset != 0 && !IsBinaryMode(file)) {
    return ThrowRuntimeError(ERR_INVALID_OPERATION,
                             "seek() may not have a non-zero offset if the file is opened in text mode.");
  }
  // Origin 1 means the current position and 2 means the end. Every other value, including 0 or 7,
  // means the start.
  int origin = argCount == 2 ? AsInt(args[2]) : 0;
  int whence = origin == 1 ? SEEK_CUR : (origin == 2 ? SEEK_END : SEEK_SET);
  // fseek's result is returned as it is, 0 on success, instead of raising an error.
  return IntValue(std::fseek(file->handle, offset, whence));
}

Value Position(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'position()' expects 0 arguments.");
  ObjFile* file = FileOf(args);
  if (file->handle == nullptr) return ThrowRuntimeError(ERR_INVALID_OPERATION, "File is not open.");
  long position = std::ftell(file->handle);
  // A position that does not fit a 32-bit script integer is reported as a failure rather than
  // truncated.
  if (position < 0 || position > INT32_MAX) {
    return ThrowRuntimeError(ERR_FILE_READ_FAIL, "Unable to determine file position.");
  }
  return IntValue((int32_t)position);
}

Value Size(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'size()' expects 0 arguments.");
  ObjFile* file = FileOf(args);
  if (file->handle == nullptr) return ThrowRuntimeError(ERR_INVALID_OPERATION, "File is not open.");
  long position = std::ftell(file->handle);
  if (position < 0) return ThrowRuntimeError(ERR_FILE_READ_FAIL, "Unable to determine file position.");
  if (std::fseek(file->handle, 0, SEEK_END) != 0) {
    return ThrowRuntimeError(ERR_FILE_READ_FAIL, "Unable to seek to end of file.");
  }
  long size = std::ftell(file->handle);
  // The earlier position is restored before the size is checked, so both paths leave the stream
  // where it was.
  std::fseek(file->handle, position, SEEK_SET);
  if (size < 0 || size > INT32_MAX) return ThrowRuntimeError(ERR_FILE_READ_FAIL, "Unable to determine file position.");
  return IntValue((int32_t)size);
}

Value Close(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'close()' expects 0 arguments but got %d.", argCount);
  ObjFile* file = FileOf(args);
  // Closing an already closed file is allowed and does nothing.
  if (file->handle != nullptr) {
    std::fclose(file->handle);
    file->handle = nullptr;
  }
  return NIL_VAL;
}

Value IsEOF(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'isEOF()' expects 0 arguments but got %d.", argCount);
  ObjFile* file = FileOf(args);
  if (file->handle == nullptr) return ThrowRuntimeError(ERR_INVALID_OPERATION, "Cannot check EOF on a closed file.");
  // feof only turns true after a read has hit the end, not when the position merely equals the
  // size.
  return BoolValue(std::feof(file->handle) != 0);
}

Value IsOpen(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'isOpen()' expects 0 arguments.");
  return BoolValue(FileOf(args)->handle != nullptr);
}

const NativeEntry kFileMethods[] = {
    {"write", Write},       {"writeLine", WriteLine}, {"read", Read},   {"readLine", ReadLine}, {"seek", Seek},
    {"position", Position}, {"size", Size},           {"close", Close}, {"isEOF", IsEOF},       {"isOpen", IsOpen},
};

}  // namespace

// Adds the table's methods to vm.FileMethods.
void RegisterFileMethods() { DefineNatives(&vm.FileMethods, kFileMethods); }
