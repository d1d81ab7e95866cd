#include "platform/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

struct Descriptor {
  int fd;
  ~Descriptor() {
    const int error = errno;  // the caller's reason outlives the close
    if (fd >= 0) ::close(fd);
    errno = error;
  }
};

}  // namespace

FILE* OpenRegularFile(const char* path) {
  Descriptor file{::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  struct stat info {};
  if (file.fd < 0) {
    // A socket cannot be opened at all: still "not a regular file".
    if (errno == ENXIO && ::stat(path, &info) == 0 && !S_ISREG(info.st_mode)) errno = EINVAL;
    return nullptr;
  }
  if (::fstat(file.fd, &info) != 0) return nullptr;
  if (!S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
  FILE* stream = ::fdopen(file.fd, "rb");
  if (stream != nullptr) file.fd = -1;
  return stream;
}

FileReadStatus ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string& bytes) {
  bytes.clear();
  FileReadStatus status;
  // Non-blocking: opening a FIFO would otherwise wait for a writer. No
  // controlling terminal from a terminal device either.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  struct stat info {};
  if (file.fd < 0) {
    const int openError = errno;
    // A socket cannot be opened at all: still "not a regular file".
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return {FileReadStatus::NotRegular, 0, 0};
    return {openError == ENOENT ? FileReadStatus::NotFound : FileReadStatus::CannotRead, 0, openError};
  }
  if (::fstat(file.fd, &info) != 0) return {FileReadStatus::CannotRead, 0, errno};
  if (!S_ISREG(info.st_mode)) return {FileReadStatus::NotRegular, 0, 0};
  const uint64_t size = static_cast<uint64_t>(info.st_size);
  if (size > maxBytes) return {FileReadStatus::TooLarge, size, 0};
  // The size may change while reading: one byte past the limit tells a file
  // that grew, and nothing beyond it is read.
  const uint64_t cap = maxBytes == UINT64_MAX ? maxBytes : maxBytes + 1;
  bytes.resize(static_cast<size_t>(std::min<uint64_t>(size + 1, cap)));
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (filled >= cap) break;
      bytes.resize(static_cast<size_t>(std::min<uint64_t>(uint64_t(filled) * 2 + 4096, cap)));
    }
    const ssize_t got = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int readError = errno;
      bytes.clear();
      return {FileReadStatus::CannotRead, 0, readError};
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  if (filled > maxBytes) {
    bytes.clear();
    return {FileReadStatus::TooLarge, filled, 0};
  }
  bytes.resize(filled);
  return status;
}

std::string DescribeFileRead(const FileReadStatus& status, const std::string& noun, const std::string& path,
                             uint64_t maxBytes) {
  switch (status.kind) {
    case FileReadStatus::Ok:
      return {};
    case FileReadStatus::NotFound:
      return noun + " not found: " + path;
    case FileReadStatus::NotRegular:
      return noun + " is not a regular file: " + path;
    case FileReadStatus::TooLarge:
      return noun + " is too large: " + path + " (" + std::to_string(status.size) + " bytes; at most " +
             std::to_string(maxBytes) + ")";
    case FileReadStatus::CannotRead:
      return noun + " cannot be read: " + path + ": " +
             (status.error != 0 ? std::strerror(status.error) : "the file ended early");
  }
  return {};
}
