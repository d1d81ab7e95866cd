#include "platform/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

struct Descriptor {
  int fd;
  ~Descriptor() {
    const int error = errno;  // the caller's reason outlives the close
    if (fd >= 0) ::close(fd);
    errno = error;
  }
};

// Opens `path` for reading when it names a regular file, without waiting on
// a FIFO or taking a controlling terminal. Otherwise -1, and errno tells why:
// EISDIR for a folder, EINVAL for anything else that is not a regular file.
int OpenRegularDescriptor(const char* path, struct stat& info) {
  Descriptor file{::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (file.fd < 0) {
    // A socket cannot be opened at all: still "not a regular file".
    const int openError = errno;
    errno = ::stat(path, &info) == 0 && !S_ISREG(info.st_mode) ? (S_ISDIR(info.st_mode) ? EISDIR : EINVAL) : openError;
    return -1;
  }
  if (::fstat(file.fd, &info) != 0) return -1;
  if (!S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
  return std::exchange(file.fd, -1);
}

}  // namespace

FILE* OpenRegularFile(const char* path) {
  struct stat info {};
  Descriptor file{OpenRegularDescriptor(path, info)};
  if (file.fd < 0) return nullptr;
  FILE* stream = ::fdopen(file.fd, "rb");
  if (stream != nullptr) file.fd = -1;
  return stream;
}

FileReadStatus ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string& bytes) {
  bytes.clear();
  FileReadStatus status;
  struct stat info {};
  Descriptor file{OpenRegularDescriptor(path.c_str(), info)};
  if (file.fd < 0) {
    if (errno == EISDIR || errno == EINVAL) return {FileReadStatus::NotRegular, 0, 0};
    return {errno == ENOENT ? FileReadStatus::NotFound : FileReadStatus::CannotRead, 0, errno};
  }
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
