// The File module: file operations on the board's two storage units, which on
// the desktop are the program folder (flash:) and its sd folder (sd:).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/contained_path.h"
#include "platform/files.h"
#include "vm/errors.h"
#include "vm/modules/module_openers.h"
#include "vm/native_args.h"
#include "vm/native_modules.h"
#include "vm/storage_paths.h"
#include "vm/string.h"

namespace {

constexpr size_t kPathBuffer = 256;

// A script path resolved on the host. Everything is done through `root`, the
// unit's folder, so no link or ".." in the path can reach outside the unit.
struct HostPath {
  int32_t unit = 0;
  char path[kPathBuffer] = {};  // host path, as shown in messages
  const char* relative = "";    // the part of path beneath the unit's folder
  std::string shown;            // path with its control bytes escaped
  FdCloser root;
};

// Maps a script path to a host path; raised when the path would leave its unit
// or does not fit.
Value Resolve(Value scriptPath, HostPath* out) {
  char relative[kPathBuffer];
  size_t folderLength = 0;
  if (!SplitUnitPath(AsCString(scriptPath), &out->unit, relative, sizeof relative) ||
      !ResolveHostPath(out->path, sizeof out->path, out->unit, relative, &folderLength)) {
    return ArgValueError("Invalid path '%s'.", ShownPath(AsCString(scriptPath)).c_str());
  }
  out->relative = out->path + folderLength + 1;
  out->shown = ShownPath(out->path);
  const std::string folder(out->path, folderLength);
  // A unit folder that does not exist leaves root at -1: every operation then fails as a missing file.
  out->root.reset(OpenRootFolder(folder.empty() ? "/" : folder.c_str()));
  return kArgsOk;
}

// Argument checks for natives taking one path; countFormat shows the count.
Value OnePath(int argCount, Value* args, const char* countFormat, const char* typeText, HostPath* path) {
  if (argCount != 1) return ArgCountError(countFormat, argCount);
  if (!IsString(args[1])) return ArgTypeError("%s", typeText);
  return Resolve(args[1], path);
}

int OpenIn(const HostPath& path, int flags, mode_t mode = 0) { return OpenBeneath(path.root.get(), path.relative, flags, mode); }

// The folder holding the path's last component, and that component.
int ParentOf(const HostPath& path, std::string* name) { return OpenParentBeneath(path.root.get(), path.relative, name); }

// Data is read from and written to regular files only: a FIFO or a device
// would block the interpreter or never end. Raises for anything else.
Value CheckRegularFile(int fd, const HostPath& path, const char* action, struct stat* info) {
  if (fstat(fd, info) != 0) return ThrowRuntimeError(ERR_FILE_READ_FAIL, "Could not %s '%s'.", action, path.shown.c_str());
  if (S_ISDIR(info->st_mode)) {
    return ThrowRuntimeError(ERR_IS_A_DIRECTORY, "Could not %s '%s': it is a directory.", action, path.shown.c_str());
  }
  if (!S_ISREG(info->st_mode)) {
    return ThrowRuntimeError(ERR_INVALID_OPERATION, "Could not %s '%s': it is not a regular file.", action,
                             path.shown.c_str());
  }
  return kArgsOk;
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

// open(2) flags of a valid fopen mode.
int OpenFlags(const char* mode) {
  const bool update = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r': return update ? O_RDWR : O_RDONLY;
    case 'w': return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    default: return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
  }
}

char* CopyText(const char* text) {
  size_t length = std::strlen(text) + 1;
  char* copy = (char*)std::malloc(length);
  if (copy == nullptr) std::exit(1);
  std::memcpy(copy, text, length);
  return copy;
}

// Opens a regular file beneath the unit. O_NONBLOCK keeps a FIFO from blocking
// the open itself; it is cleared once the file is known to be regular. Raises
// for a folder or another kind of file; *out stays closed, with nothing raised,
// when the open itself failed.
Value OpenRegularFile(const HostPath& path, int flags, FdCloser* out, struct stat* info) {
  FdCloser fd(OpenIn(path, flags | O_NONBLOCK, 0666));
  if (fd.get() < 0) {
    if (errno == EISDIR) {
      return ThrowRuntimeError(ERR_IS_A_DIRECTORY, "Could not open '%s': it is a directory.", path.shown.c_str());
    }
    if (errno == ENXIO) {  // a FIFO without a reader, or a device without its hardware
      return ThrowRuntimeError(ERR_INVALID_OPERATION, "Could not open '%s': it is not a regular file.",
                               path.shown.c_str());
    }
    return kArgsOk;
  }
  Value refused = CheckRegularFile(fd.get(), path, "open", info);
  if (refused != kArgsOk) return refused;
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  out->reset(fd.release());
  return kArgsOk;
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
  FILE* handle = nullptr;
  if (IsValidOpenMode(mode)) {
    FdCloser fd;
    struct stat info;
    failure = OpenRegularFile(path, OpenFlags(mode), &fd, &info);
    if (failure != kArgsOk) {
      Pop();
      return failure;
    }
    if (fd.get() >= 0) {
      handle = fdopen(fd.get(), mode);
      if (handle != nullptr) fd.release();
    }
  }
  if (handle == nullptr) {
    Pop();
    return ThrowRuntimeError(ERR_FILE_NOT_FOUND, "Could not open file '%s' in mode '%s'.", path.shown.c_str(), mode);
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
  FdCloser fd(OpenIn(path, O_PATH));
  return BoolValue(fd.get() >= 0);
}

Value Delete(int argCount, Value* args) {
  HostPath path;
  Value failure = OnePath(argCount, args, "delete() expects 1 argument but got %d.",
                          "Argument for delete() must be a string (path).", &path);
  if (failure != kArgsOk) return failure;
  std::string name;
  FdCloser folder(ParentOf(path, &name));
  // Like remove(3): a file, or else an empty folder.
  bool removed = folder.get() >= 0 && (unlinkat(folder.get(), name.c_str(), 0) == 0 ||
                                       (errno == EISDIR && unlinkat(folder.get(), name.c_str(), AT_REMOVEDIR) == 0));
  if (!removed) return ThrowRuntimeError(ERR_FILE_NOT_FOUND, "Could not delete file '%s'.", path.shown.c_str());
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
  std::string fromName, toName;
  FdCloser fromFolder(ParentOf(from, &fromName));
  FdCloser toFolder(ParentOf(to, &toName));
  // Never replaces an existing file.
  if (fromFolder.get() < 0 || toFolder.get() < 0 ||
      !RenameNoReplaceAt(fromFolder.get(), fromName.c_str(), toFolder.get(), toName.c_str())) {
    return ThrowRuntimeError(ERR_FILE_NOT_FOUND, "Could not rename file '%s' to '%s'.", from.shown.c_str(),
                             to.shown.c_str());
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
  FdCloser source, destination;
  struct stat sourceInfo, destinationInfo;
  failure = OpenRegularFile(from, O_RDONLY, &source, &sourceInfo);
  if (failure != kArgsOk) return failure;
  if (source.get() < 0) {
    return ThrowRuntimeError(ERR_FILE_NOT_FOUND, "Could not open source file '%s'.", from.shown.c_str());
  }
  // Opened without truncating: a destination that is the source itself (the
  // same path, a link or another name of it) must keep its content.
  failure = OpenRegularFile(to, O_WRONLY | O_CREAT, &destination, &destinationInfo);
  if (failure != kArgsOk) return failure;
  if (destination.get() < 0) {
    return ThrowRuntimeError(ERR_FILE_NOT_FOUND, "Could not create destination file '%s'.", to.shown.c_str());
  }
  if (sourceInfo.st_dev == destinationInfo.st_dev && sourceInfo.st_ino == destinationInfo.st_ino) {
    return ThrowRuntimeError(ERR_INVALID_OPERATION, "Could not copy file '%s' onto itself.", from.shown.c_str());
  }
  if (ftruncate(destination.get(), 0) != 0) {
    return ThrowRuntimeError(ERR_FILE_WRITE_FAIL, "Error writing to destination file '%s'.", to.shown.c_str());
  }
  char buffer[8192];
  for (;;) {
    ssize_t got = read(source.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ThrowRuntimeError(ERR_FILE_READ_FAIL, "Error reading file '%s'.", from.shown.c_str());
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(destination.get(), buffer + done, (size_t)(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        return ThrowRuntimeError(ERR_FILE_WRITE_FAIL, "Error writing to destination file '%s'.", to.shown.c_str());
      }
      done += put;
    }
  }
  if (close(destination.release()) != 0) {
    return ThrowRuntimeError(ERR_FILE_WRITE_FAIL, "Error writing to destination file '%s'.", to.shown.c_str());
  }
  return TRUE_VAL;
}

Value IsDir(int argCount, Value* args) {
  HostPath path;
  Value failure = OnePath(argCount, args, "isDirectory() expects 1 argument but got %d.",
                          "Argument for isDirectory() must be a string (path).", &path);
  if (failure != kArgsOk) return failure;
  FdCloser fd(OpenIn(path, O_PATH));
  struct stat info;
  return BoolValue(fd.get() >= 0 && fstat(fd.get(), &info) == 0 && S_ISDIR(info.st_mode));
}

Value MkDir(int argCount, Value* args) {
  HostPath path;
  Value failure = OnePath(argCount, args, "mkdir() expects 1 argument but got %d.",
                          "Argument for mkdir() must be a string (path).", &path);
  if (failure != kArgsOk) return failure;
  std::string name;
  FdCloser folder(ParentOf(path, &name));
  if (folder.get() < 0 || mkdirat(folder.get(), name.c_str(), 0777) != 0) {
    if (folder.get() >= 0 && errno == EEXIST) {
      return ThrowRuntimeError(ERR_FILE_WRITE_FAIL, "Directory '%s' already exists.", path.shown.c_str());
    }
    return ThrowRuntimeError(ERR_FILE_WRITE_FAIL, "Could not create directory '%s'.", path.shown.c_str());
  }
  return TRUE_VAL;
}

Value RmDir(int argCount, Value* args) {
  HostPath path;
  Value failure = OnePath(argCount, args, "rmdir() expects 1 argument but got %d.",
                          "Argument for rmdir() must be a string (path).", &path);
  if (failure != kArgsOk) return failure;
  std::string name;
  FdCloser folder(ParentOf(path, &name));
  if (folder.get() < 0 || unlinkat(folder.get(), name.c_str(), AT_REMOVEDIR) != 0) {
    return ThrowRuntimeError(ERR_FILE_WRITE_FAIL, "Could not remove directory '%s'.", path.shown.c_str());
  }
  return TRUE_VAL;
}

Value Size(int argCount, Value* args) {
  HostPath path;
  Value failure = OnePath(argCount, args, "size() expects 1 argument but got %d.",
                          "Argument for size() must be a string (path).", &path);
  if (failure != kArgsOk) return failure;
  // O_PATH opens nothing for reading, so a FIFO cannot block here.
  FdCloser fd(OpenIn(path, O_PATH));
  if (fd.get() < 0) return ThrowRuntimeError(ERR_FILE_NOT_FOUND, "Could not open file '%s'.", path.shown.c_str());
  struct stat info;
  failure = CheckRegularFile(fd.get(), path, "get the size of", &info);
  if (failure != kArgsOk) return failure;
  if (info.st_size > INT32_MAX) return DoubleValue((double)info.st_size);
  return IntValue((int32_t)info.st_size);
}

Value SetUnit(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("setUnit() expects 1 argument but got %d.", argCount);
  if (!IsString(args[1])) return ArgTypeError("Argument for setUnit() must be a string (\"flash:\" or \"sd:\").");
  const char* unit = AsCString(args[1]);
  if (std::strcmp(unit, "flash:") == 0) {
    vm.storageUnit = STORAGE_FLASH;
  } else if (std::strcmp(unit, "sd:") == 0) {
    vm.storageUnit = STORAGE_SD;
  } else {
    return ArgValueError("setUnit() received unknown unit '%s'. Use \"flash:\" or \"sd:\".", unit);
  }
  return TRUE_VAL;
}

Value GetUnit(int, Value*) { return ObjValue(CopyCString(vm.storageUnit == STORAGE_SD ? "sd:" : "flash:")); }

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
