#include "ide/music/core/music_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool ReadMusicFile(const std::string& path, const std::string& noun, std::string& text, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = errno == ENOENT ? noun + " not found: " + path
                            : noun + " cannot be read: " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0;
  if (ok && !S_ISREG(info.st_mode)) {
    error = noun + " is not a regular file: " + path;
    ok = false;
  } else if (ok && static_cast<uint64_t>(info.st_size) > kMaxMusicSourceBytes) {
    error = noun + " is too large: " + path;
    ok = false;
  }
  if (ok) {
    text.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (ok && done < text.size()) {
      const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        error = noun + " cannot be read: " + path + (got < 0 ? std::string(": ") + std::strerror(errno) : "");
        ok = false;
      } else {
        done += static_cast<size_t>(got);
      }
    }
  }
  ::close(fd);
  return ok;
}

