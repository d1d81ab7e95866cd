// The File module: file operations on the board's two storage units, which on
// the desktop are the program folder (flash:) and its sd folder (sd:).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "vm/errors.h"
#include "vm/modules/module_openers.h"
#include "vm/native_args.h"
#include "vm/native_modules.h"
#include "vm/storage_paths.h"
#include "vm/string.h"

namespace {

constexpr size_t kPathBuffer = 256;

struct HostPath {
  int32_t unit = 0;
  char path[kPathBuffer] = {};
};

// Maps a script path to a host path; raised when the path would leave its unit
// or does not fit.
Value Resolve(Value scriptPath, HostPath* out) {
  char relative[kPathBuffer];
  if (!SplitUnitPath(AsCString(scriptPath), &out->unit, relative, sizeof relative) ||
      !ResolveHostPath(out->path, sizeof out->path, out->unit, relative)) {
    return ArgValueError("Invalid path '%s'.", AsCString(scriptPath));
  }
  return kArgsOk;
}

// Argument checks for natives taking one path; countFormat shows the count.
Value OnePath(int argCount, Value* args, const char* countFormat, const char* typeText, HostPath* path) {
  if (argCount != 1) return ArgCountError(countFormat, argCount);
  if (!IsString(args[1])) return ArgTypeError("%s", typeText);
  return Resolve(args[1], path);
}

bool IsValidOpenMode(const char* mode) {
  // r, w or a, then at most one '+' and one 'b' in either order.
  if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') return false;
  bool plus = false, binary = false;
  for (const char* c = mode + 1; *c; c++) {
    if (*c == '+' && !plus) {
      plus = true;
    } else if (*c == 'b' && !binary) {
      binary = true;
    } else {
      return false;
    }
  }
  return true;
}

char* CopyText(const char* text) {
  size_t length = std::strlen(text) + 1;
  char* copy = (char*)std::malloc(length);
  if (copy == nullptr) std::exit(1);
  std::memcpy(copy, text, length);
  return copy;
}

Value Open(int argCount, Value* args) {
  if (argCount != 2) return ArgCountError("open() expects 2 arguments but got %d.", argCount);
  if (!IsString(args[1])) return ArgTypeError("First argument for open() must be a string (path).");
  if (!IsString(args[2])) return ArgTypeError("Second argument for open() must be a string (mode).");
  ObjFile* file = NewFile();
  Push(ObjValue(file));  // reachable while the path is resolved
  HostPath path;
  Value failure = Resolve(args[1], &path);
  if (failure != kArgsOk) {
    Pop();
    return failure;
  }
  const char* mode = AsCString(args[2]);
  FILE* handle = IsValidOpenMode(mode) ? std::fopen(path.path, mode) : nullptr;
  if (handle == nullptr) {
    Pop();
    return ThrowRuntimeError(ERR_FILE_NOT_FOUND, "Could not open file '%s' in mode '%s'.", path.path, mode);
  }
  file->path = CopyText(path.path);
  file->mode = CopyText(mode);
  file->handle = handle;
  return Pop();
}

Value Exists(int argCount, Value* args) {
  HostPath path;
  Value failure = OnePath(argCount, args, "exists() expects 1 argument but got %d.",
                          "Argument for exists() must be a string (path).", &path);
  if (failure != kArgsOk) return failure;
  struct stat info;
  return BoolValue(stat(path.path, &info) == 0);
}

Value Delete(int argCount, Value* args) {
  HostPath path;
  Value failure = OnePath(argCount, args, "delete() expects 1 argument but got %d.",
                          "Argument for delete() must be a string (path).", &path);
  if (failure != kArgsOk) return failure;
  if (std::remove(path.path) != 0) return ThrowRuntimeError(ERR_FILE_NOT_FOUND, "Could not delete file '%s'.", path.path);
  return TRUE_VAL;
}

Value Rename(int argCount, Value* args) {
  if (argCount != 2) return ArgCountError("rename() expects 2 arguments but got %d.", argCount);
  if (!IsString(args[1])) return ArgTypeError("First argument for rename() must be a string (old path).");
  if (!IsString(args[2])) return ArgTypeError("Second argument for rename() must be a string (new path).");
  HostPath from, to;
  Value failure = Resolve(args[1], &from);
  if (failure == kArgsOk) failure = Resolve(args[2], &to);
  if (failure != kArgsOk) return failure;
  if (from.unit != to.unit) {
    return ArgValueError("Cannot rename across different units. Use copy() + delete() instead.");
  }
  // Never replaces an existing file.
  if (!RenameNoReplace(from.path, to.path)) {
    return ThrowRuntimeError(ERR_FILE_NOT_FOUND, "Could not rename file '%s' to '%s'.", from.path, to.path);
  }
  return TRUE_VAL;
}

Value Copy(int argCount, Value* args) {
  if (argCount != 2) return ArgCountError("copy() expects 2 arguments but got %d.", argCount);
  if (!IsString(args[1])) return ArgTypeError("First argument for copy() must be a string (source path).");
  if (!IsString(args[2])) return ArgTypeError("Second argument for copy() must be a string (destination path).");
  HostPath from, to;
  Value failure = Resolve(args[1], &from);
  if (failure == kArgsOk) failure = Resolve(args[2], &to);
  if (failure != kArgsOk) return failure;
  FILE* source = std::fopen(from.path, "rb");
  if (source == nullptr) return ThrowRuntimeError(ERR_FILE_NOT_FOUND, "Could not open source file '%s'.", from.path);
  FILE* destination = std::fopen(to.path, "wb");
  if (destination == nullptr) {
    std::fclose(source);
    return ThrowRuntimeError(ERR_FILE_NOT_FOUND, "Could not create destination file '%s'.", to.path);
  }
  char buffer[8192];
  for (;;) {
    size_t read = std::fread(buffer, 1, sizeof buffer, source);
    if (read == 0) break;
    if (std::fwrite(buffer, 1, read, destination) < read) {
      std::fclose(source);
      std::fclose(destination);
      return ThrowRuntimeError(ERR_FILE_WRITE_FAIL, "Error writing to destination file '%s'.", to.path);
    }
  }
  std::fclose(source);
  if (std::fclose(destination) != 0) {
    return ThrowRuntimeError(ERR_FILE_WRITE_FAIL, "Error writing to destination file '%s'.", to.path);
  }
  return TRUE_VAL;
}

Value IsDir(int argCount, Value* args) {
  HostPath path;
  Value failure = OnePath(argCount, args, "isDirectory() expects 1 argument but got %d.",
                          "Argument for isDirectory() must be a string (path).", &path);
  if (failure != kArgsOk) return failure;
  struct stat info;
  return BoolValue(stat(path.path, &info) == 0 && S_ISDIR(info.st_mode));
}

Value MkDir(int argCount, Value* args) {
  HostPath path;
  Value failure = OnePath(argCount, args, "mkdir() expects 1 argument but got %d.",
                          "Argument for mkdir() must be a string (path).", &path);
  if (failure != kArgsOk) return failure;
  if (mkdir(path.path, 0777) != 0) {
    if (errno == EEXIST) return ThrowRuntimeError(ERR_FILE_WRITE_FAIL, "Directory '%s' already exists.", path.path);
    return ThrowRuntimeError(ERR_FILE_WRITE_FAIL, "Could not create directory '%s'.", path.path);
  }
  return TRUE_VAL;
}

Value RmDir(int argCount, Value* args) {
  HostPath path;
  Value failure = OnePath(argCount, args, "rmdir() expects 1 argument but got %d.",
                          "Argument for rmdir() must be a string (path).", &path);
  if (failure != kArgsOk) return failure;
  if (rmdir(path.path) != 0) return ThrowRuntimeError(ERR_FILE_WRITE_FAIL, "Could not remove directory '%s'.", path.path);
  return TRUE_VAL;
}

Value Size(int argCount, Value* args) {
  HostPath path;
  Value failure = OnePath(argCount, args, "size() expects 1 argument but got %d.",
                          "Argument for size() must be a string (path).", &path);
  if (failure != kArgsOk) return failure;
  FILE* file = std::fopen(path.path, "rb");
  if (file == nullptr) return ThrowRuntimeError(ERR_FILE_NOT_FOUND, "Could not open file '%s'.", path.path);
  std::fseek(file, 0, SEEK_END);
  long size = std::ftell(file);
  std::fclose(file);
  return IntValue((int32_t)size);
}

Value SetUnit(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("setUnit() expects 1 argument but got %d.", argCount);
  if (!IsString(args[1])) return ArgTypeError("Argument for setUnit() must be a string (\"flash:\" or \"sd:\").");
  const char* unit = AsCString(args[1]);
  if (std::strcmp(unit, "flash:") == 0) {
    g_storageUnit = STORAGE_FLASH;
  } else if (std::strcmp(unit, "sd:") == 0) {
    g_storageUnit = STORAGE_SD;
  } else {
    return ArgValueError("setUnit() received unknown unit '%s'. Use \"flash:\" or \"sd:\".", unit);
  }
  return TRUE_VAL;
}

Value GetUnit(int, Value*) { return ObjValue(CopyCString(g_storageUnit == STORAGE_SD ? "sd:" : "flash:")); }

const NativeEntry kFileFunctions[] = {
    {"open", Open},   {"exists", Exists}, {"delete", Delete}, {"rename", Rename},   {"copy", Copy},     {"isDir", IsDir},
    {"mkDir", MkDir}, {"rmDir", RmDir},   {"size", Size},     {"setUnit", SetUnit}, {"getUnit", GetUnit},
};

}  // namespace

ObjModule* OpenFileModule() {
  ObjModule* module = BeginModule("File");
  DefineNatives(&module->members, kFileFunctions);
  EndModule();
  return module;
}
