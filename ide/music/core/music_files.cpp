#include "ide/music/core/music_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/staged_file.h"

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

bool WriteMusicFile(const std::string& path, const void* data, size_t size, std::string& error) {
  std::error_code code;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, code);
  if (code) {
    error = "cannot create folder " + folder.string() + ": " + code.message();
    return false;
  }
  StagedFile file(path);
  if (!file.open() || !file.write(data, size) || !file.commit()) {
    error = "cannot write " + path + ": " + std::strerror(file.error());
    return false;
  }
  return true;
}
