#include "platform/contained_path.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

bool IsSeparator(char c) { return c == '/'; }

// The components of a relative path; empty ones and "." are dropped. False
// (errno EXDEV) for "..", which the fallback walk could not contain.
bool SplitComponents(const char* relative, std::vector<std::string>* parts) {
  std::string part;
  for (const char* c = relative;; c++) {
    if (*c == 0 || IsSeparator(*c)) {
      if (part == "..") {
        errno = EXDEV;
        return false;
      }
      if (!part.empty() && part != ".") parts->push_back(part);
      part.clear();
      if (*c == 0) return true;
    } else {
      part += *c;
    }
  }
}

// Walks the components from the root without following any link.
int WalkWithoutLinks(int root, const char* relative, int flags, mode_t mode) {
  std::vector<std::string> parts;
  if (!SplitComponents(relative, &parts)) return -1;
  if (parts.empty()) return openat(root, ".", flags | O_CLOEXEC, mode);
  int folder = root;
  for (size_t i = 0; i + 1 < parts.size(); i++) {
    int next = openat(folder, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int saved = errno;
    if (folder != root) close(folder);
    if (next < 0) {
      errno = saved == ELOOP ? EXDEV : saved;
      return -1;
    }
    folder = next;
  }
  int fd = openat(folder, parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  int saved = errno;
  if (folder != root) close(folder);
  if (fd < 0) errno = saved == ELOOP ? EXDEV : saved;
  return fd;
}

}  // namespace

FdCloser::~FdCloser() {
  if (fd_ >= 0) close(fd_);
}

void FdCloser::reset(int fd) {
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

int OpenRootFolder(const char* folder) { return open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC); }

int OpenBeneath(int root, const char* relative, int flags, mode_t mode) {
  while (IsSeparator(*relative)) relative++;
  if (*relative == 0) relative = ".";
  open_how how{};
  how.flags = (uint64_t)(flags | O_CLOEXEC);
  how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  // EAGAIN: a rename raced the lookup and openat2 asks to try again; after a
  // few tries the walk below answers instead.
  for (int attempt = 0; attempt < 8; attempt++) {
    long fd = syscall(SYS_openat2, root, relative, &how, sizeof how);
    if (fd >= 0) return (int)fd;
    if (errno == EINTR || errno == EAGAIN) continue;
    if (errno != ENOSYS && errno != EPERM) return -1;
    break;  // no openat2 (old kernel, or refused by a seccomp filter)
  }
  return WalkWithoutLinks(root, relative, flags, mode);
}

int OpenParentBeneath(int root, const char* relative, std::string* name) {
  std::string path = relative;
  while (!path.empty() && IsSeparator(path.back())) path.pop_back();
  size_t slash = path.find_last_of('/');
  std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name->empty() || *name == "." || *name == "..") {
    errno = name->empty() || *name == "." ? EINVAL : EXDEV;
    return -1;
  }
  return OpenBeneath(root, parent.c_str(), O_PATH | O_DIRECTORY);
}
