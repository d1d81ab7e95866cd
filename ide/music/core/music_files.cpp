#include "ide/music/core/music_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

FileReadStatus ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string& bytes) {
  FileReadStatus status;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    status.kind = errno == ENOENT ? FileReadStatus::NotFound : FileReadStatus::CannotRead;
    status.error = errno;
    return status;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    status = {FileReadStatus::CannotRead, 0, errno};
  } else if (!S_ISREG(info.st_mode)) {
    status.kind = FileReadStatus::NotRegular;
  } else if (static_cast<uint64_t>(info.st_size) > maxBytes) {
    status = {FileReadStatus::TooLarge, static_cast<uint64_t>(info.st_size), 0};
  } else {
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (status.kind == FileReadStatus::Ok && done < bytes.size()) {
      const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        status = {FileReadStatus::CannotRead, 0, got < 0 ? errno : 0};
      } else {
        done += static_cast<size_t>(got);
      }
    }
  }
  ::close(fd);
  return status;
}

bool ReadMusicFile(const std::string& path, const std::string& noun, std::string& text, std::string& error) {
  const FileReadStatus status = ReadRegularFile(path, kMaxMusicSourceBytes, text);
  switch (status.kind) {
    case FileReadStatus::Ok:
      return true;
    case FileReadStatus::NotFound:
      error = noun + " not found: " + path;
      break;
    case FileReadStatus::NotRegular:
      error = noun + " is not a regular file: " + path;
      break;
    case FileReadStatus::TooLarge:
      error = noun + " is too large: " + path;
      break;
    case FileReadStatus::CannotRead:
      error = noun + " cannot be read: " + path + (status.error != 0 ? std::string(": ") + std::strerror(status.error) : "");
      break;
  }
  return false;
}
