#include "platform/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>

std::string ProcessEntryName(const std::string& name, const std::string& kind, long pid, unsigned long number) {
  const std::string suffix = "." + kind + "-" + std::to_string(pid) + "-" + std::to_string(number);
  // A long name is shortened so that the stand-in's fits the name limit.
  return "." + name.substr(0, NAME_MAX - 1 - suffix.size()) + suffix;
}

long ProcessOfEntryName(const std::string& entry, const std::string& name, const std::string& kind) {
  const std::string marker = "." + kind + "-";
  const size_t at = entry.rfind(marker);
  if (entry.empty() || entry[0] != '.' || at == std::string::npos) return 0;
  const char* digits = entry.data() + at + marker.size();
  const char* end = entry.data() + entry.size();
  long pid = 0;
  unsigned long number = 0;
  const auto [afterPid, pidError] = std::from_chars(digits, end, pid);
  if (pidError != std::errc() || afterPid == end || *afterPid != '-') return 0;
  const auto [afterNumber, numberError] = std::from_chars(afterPid + 1, end, number);
  if (numberError != std::errc() || afterNumber != end) return 0;
  // Only a name made exactly so (no sign, no leading zeros, the stem as shortened) and a real pid.
  if (pid <= 0 || pid > INT_MAX || entry != ProcessEntryName(name, kind, pid, number)) return 0;
  return pid;
}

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
  return createTemporary(folder, target_.substr(folder.size()), mode);
}

bool StagedFile::openOwnerOnly(int guardedFolders) {
  return openInGuardedFolder(nullptr, guardedFolders, FolderGuard::OwnerOnly, kOwnerOnlyFileMode);
}

bool StagedFile::openNoLinks(int guardedFolders) {
  return openInGuardedFolder(nullptr, guardedFolders, FolderGuard::NoLinks, 0);
}

bool StagedFile::openOwnerOnlyBelow(const GuardedFolder& base) {
  return openInGuardedFolder(&base, 0, FolderGuard::OwnerOnly, kOwnerOnlyFileMode);
}

bool StagedFile::openNoLinksBelow(const GuardedFolder& base) {
  return openInGuardedFolder(&base, 0, FolderGuard::NoLinks, 0);
}

bool StagedFile::openInGuardedFolder(const GuardedFolder* base, int guardedFolders, FolderGuard guard,
                                     unsigned mode) {
  if (fd_ >= 0) return true;
  target_ = path_;
  const size_t slash = path_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
  const std::string name = path_.substr(slash == std::string::npos ? 0 : slash + 1);
  if (name.empty() || name == "." || name == "..") {
    error_ = EISDIR;
    return false;
  }
  const bool opened =
      base != nullptr ? folder_.openBelow(*base, folder, guard) : folder_.open(folder, guardedFolders, guard);
  if (!opened || !folder_.checkEntry(name, linkReplaced())) return refuse();
  return createTemporary(folder_.entryPath(""), name, mode);
}

bool StagedFile::createTemporary(const std::string& folder, const std::string& base, unsigned mode) {
  // Files in a guarded folder are made relative to its descriptor.
  const int at = folder_.descriptor() >= 0 ? folder_.descriptor() : AT_FDCWD;
  // Unique names among the process's writers, whichever thread they run on.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100 && fd_ < 0; attempt++) {
    temporaryName_ = ProcessEntryName(base, kStagedFileKind, ::getpid(), counter++);
    temporaryPath_ = folder + temporaryName_;
    // The mode asked for is given here, so the file is never wider than it
    // (the umask may only take bits away).
    fd_ = ::openat(at, (at == AT_FDCWD ? temporaryPath_ : temporaryName_).c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode != 0 ? (mode_t)mode : 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    error_ = errno;
    temporaryPath_.clear();
    temporaryName_.clear();
    return false;
  }
  // Then exactly that mode, whatever the umask took.
  if (mode != 0 && ::fchmod(fd_, (mode_t)mode) != 0) {
    error_ = errno;
    discard();
    return false;
  }
  return true;
}

bool StagedFile::refuse() {
  error_ = kRefused;
  refusal_ = folder_.error();
  return false;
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
  if (folder_.descriptor() >= 0) {
    // The name may have become a folder (or, for a secret, a link) since
    // open(): refused. A link is replaced by the rename, never followed.
    const std::string name = path_.substr(path_.find_last_of('/') + 1);
    if (done && !folder_.checkEntry(name, linkReplaced())) done = refuse();
    if (done && ::renameat(folder_.descriptor(), temporaryName_.c_str(), folder_.descriptor(), name.c_str()) != 0) {
      error_ = errno;
      done = false;
    }
  } else {
    // The target may have become something else since open().
    if (done && !checkTarget()) done = false;
    if (done && std::rename(temporaryPath_.c_str(), target_.c_str()) != 0) {
      error_ = errno;
      done = false;
    }
  }
  if (!done) {
    discard();
    return false;
  }
  temporaryPath_.clear();
  temporaryName_.clear();
  return true;
}

std::string StagedFile::errorText() const {
  if (error_ == kRefused) return refusal_;
  return error_ == kNotRegularFile ? "not a regular file" : std::strerror(error_);
}

void StagedFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (folder_.descriptor() >= 0 && !temporaryName_.empty()) {
    ::unlinkat(folder_.descriptor(), temporaryName_.c_str(), 0);
  } else if (!temporaryPath_.empty()) {
    ::unlink(temporaryPath_.c_str());
  }
  temporaryPath_.clear();
  temporaryName_.clear();
}
