#include "platform/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

StagedFile::~StagedFile() { discard(); }

bool StagedFile::open(unsigned mode) {
  if (fd_ >= 0) return true;
  const size_t slash = path_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
  const std::string base = path_.substr(folder.size());
  // Unique names among the process's writers, whichever thread they run on.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100 && fd_ < 0; attempt++) {
    temporaryPath_ = folder + "." + base + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd_ = ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    error_ = errno;
    temporaryPath_.clear();
    return false;
  }
  if (mode != 0) ::fchmod(fd_, (mode_t)mode);
  return true;
}

bool StagedFile::write(const void* data, size_t size) {
  if (fd_ < 0) return false;
  const char* bytes = (const char*)data;
  while (size > 0) {
    const ssize_t written = ::write(fd_, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    bytes += written;
    size -= (size_t)written;
  }
  return true;
}

bool StagedFile::commit(bool durable) {
  if (fd_ < 0) return false;
  bool done = !durable || ::fsync(fd_) == 0;
  if (!done) error_ = errno;
  if (::close(fd_) != 0 && done) {
    error_ = errno;
    done = false;
  }
  fd_ = -1;
  if (done && std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
    error_ = errno;
    done = false;
  }
  if (!done) {
    discard();
    return false;
  }
  temporaryPath_.clear();
  return true;
}

void StagedFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
  temporaryPath_.clear();
}
