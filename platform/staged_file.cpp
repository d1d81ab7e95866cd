#include "platform/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include <atomic>
#include <cerrno>
#include <cstdio>

StagedFile::~StagedFile() { discard(); }

bool StagedFile::checkTarget() {
  struct stat info {};
  if (::stat(target_.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return true;
  error_ = S_ISDIR(info.st_mode) ? EISDIR : kNotRegularFile;
  return false;
}

bool StagedFile::open(unsigned mode) {
  if (fd_ >= 0) return true;
  target_ = path_;
  struct stat info {};
  if (::lstat(path_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    // Written through the link, which stays; a dangling link is replaced.
    if (char* resolved = ::realpath(path_.c_str(), nullptr)) {
      target_ = resolved;
      std::free(resolved);
    }
  }
  if (!checkTarget()) return false;
  const size_t slash = target_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string base = target_.substr(folder.size());
  // Unique names among the process's writers, whichever thread they run on.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100 && fd_ < 0; attempt++) {
    const std::string suffix = ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // A long name is shortened so that the temporary one fits the name limit.
    const size_t room = NAME_MAX - 1 - suffix.size();
    temporaryPath_ = folder + "." + base.substr(0, room) + suffix;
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
  // The target may have become something else since open().
  if (done && !checkTarget()) done = false;
  if (done && std::rename(temporaryPath_.c_str(), target_.c_str()) != 0) {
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

std::string StagedFile::errorText() const {
  return error_ == kNotRegularFile ? "not a regular file" : std::strerror(error_);
}

void StagedFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
  temporaryPath_.clear();
}
