/*
 * Maps script paths onto host files and opens them for reading. SplitUnitPath strips a unit
 * prefix, leaving a unit and a unit path that starts with a separator. ResolveHostPath joins that
 * path to the unit's folder from UnitFolder and rejects any ".." component. OpenUnitFile then
 * works out again which unit folder holds the host path and opens the rest beneath it. Results
 * reach caller buffers through Fits, which empties the buffer when the text is too long.
 */
#include "vm/storage_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/contained_path.h"
#include "vm/vm.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool StartsWithFolder(std::string_view text, std::string_view name) {
  // Matches only when a separator follows the name, folding ASCII case with | 0x20, so name must
  // be lower case: "SD/x" matches "sd", but "sdcard/x" does not.
  if (text.size() <= name.size() || !IsSeparator(text[name.size()])) return false;
  for (size_t i = 0; i < name.size(); i++) {
    if ((text[i] | 0x20) != name[i]) return false;
  }
  return true;
}

bool Fits(const std::string& text, char* buffer, size_t size) {
  if (size == 0) return false;
  // Room is needed for the terminator: a 5-byte text needs size 6. The text is never truncated.
  if (text.size() >= size) {
    buffer[0] = 0;
    return false;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

bool ClimbsOut(std::string_view path) {
  size_t start = 0;
  // The <= also checks the piece after a trailing separator, so "a/.." climbs out while "..a" does
  // not.
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) end++;
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// The folder of a unit, without a trailing separator ("" is the root).
std::string UnitFolder(int32_t unit) {
  std::string folder = g_programFolder;
  if (folder.empty()) return unit == STORAGE_FLASH ? "." : "./sd";
  if (unit != STORAGE_FLASH) {
    while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
    // For sd, the last component of the program folder is replaced: "/games/pong/" gives
    // "/games/sd".
    const size_t last = folder.find_last_of("/\\");
    if (last != std::string::npos) folder.resize(last);
    folder += "/sd";
  }
  while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
  return folder;
}

}  // namespace

bool SplitUnitPath(const char* scriptPath, int32_t* unit, char* buffer, size_t size) {
  std::string_view path = scriptPath;
  if (StartsWith(path, "flash:")) {
    *unit = STORAGE_FLASH;
    path.remove_prefix(6);
  } else if (StartsWith(path, "sd:")) {
    *unit = STORAGE_SD;
    path.remove_prefix(3);
  } else {
    *unit = vm.storageUnit;
    bool dropped = false;
    // At most one leading unit folder name is dropped, and flash forms are tried first:
    // "Flash/a.txt" becomes "/a.txt".
    for (std::string_view prefix : {"flash/", "flash\\", "Flash/", "Flash\\"}) {
      if (!dropped && StartsWith(path, prefix)) path.remove_prefix(6), dropped = true;
    }
    for (std::string_view prefix : {"sd/", "sd\\", "SD/", "SD\\"}) {
      if (!dropped && StartsWith(path, prefix)) path.remove_prefix(3), dropped = true;
    }
  }
  std::string rest(path);
  // An empty path becomes "/".
  if (rest.empty() || !IsSeparator(rest[0])) rest.insert(0, "/");
  return Fits(rest, buffer, size);
}

bool ResolveHostPath(char* buffer, size_t size, int32_t unit, const char* unitPath, size_t* folderLength) {
  std::string_view rest = unitPath;
  while (!rest.empty() && IsSeparator(rest[0])) rest.remove_prefix(1);
  // A unit name repeated after leading separators is dropped too: "/sd/x" resolves as "x" in the
  // unit.
  if (StartsWithFolder(rest, "flash")) {
    rest.remove_prefix(6);
  } else if (StartsWithFolder(rest, "sd")) {
    rest.remove_prefix(3);
  }
  if (ClimbsOut(rest)) {
    if (size) buffer[0] = 0;
    return false;
  }
  const std::string folder = UnitFolder(unit);
  if (folderLength != nullptr) *folderLength = folder.size();
  std::string host = folder + "/" + std::string(rest);
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  return Fits(host, buffer, size);
}

std::string ShownPath(const char* path) {
  std::string shown;
  for (const char* c = path; *c; c++) {
    const unsigned char byte = (unsigned char)*c;
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown += *c;
    }
  }
  return shown;
}

namespace {

// The descriptor of OpenUnitFile, or -errno.
int OpenUnitDescriptor(const char* hostPath) {
  // The unit whose folder holds the path; the longer folder wins should one hold the other.
  std::string folder;
  bool found = false;
  // The folder must be followed by '/' in the path, so "/p/sdx" is not inside "/p/sd". A root
  // flash folder ("") matches every absolute path.
  for (int32_t unit : {STORAGE_FLASH, STORAGE_SD}) {
    const std::string candidate = UnitFolder(unit);
    if (std::strncmp(hostPath, candidate.c_str(), candidate.size()) == 0 && hostPath[candidate.size()] == '/' &&
        (!found || candidate.size() > folder.size())) {
      folder = candidate;
      found = true;
    }
  }
  if (!found) return -EXDEV;
  // The name opened below starts after the folder and its '/'.
  FdCloser root(OpenRootFolder(folder.empty() ? "/" : folder.c_str()));
  if (root.get() < 0) return -errno;
  // O_NONBLOCK keeps a FIFO from blocking the open; cleared for a regular file.
  FdCloser fd(OpenBeneath(root.get(), hostPath + folder.size() + 1, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return -errno;
  struct stat info;
  if (fstat(fd.get(), &info) != 0) return -errno;
  if (!S_ISREG(info.st_mode)) return S_ISDIR(info.st_mode) ? -EISDIR : -EINVAL;
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd.release();
}

}  // namespace

FILE* OpenUnitFile(const char* hostPath) {
  const int fd = OpenUnitDescriptor(hostPath);
  if (fd < 0) {
    errno = -fd;
    return nullptr;
  }
  FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    // close may change errno, so fdopen's error is restored for the caller.
    const int error = errno;
    close(fd);
    errno = error;
  }
  return file;
}
