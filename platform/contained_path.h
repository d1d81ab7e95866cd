// Paths resolved beneath a root folder: no symbolic link, ".." or absolute
// path can lead out of it. Links that stay inside the root are followed.
// Uses openat2(RESOLVE_BENEATH) where the kernel has it; elsewhere walks the
// path one component at a time with O_NOFOLLOW, so no link is followed at all.
// Every function returns -1 (or false) with errno set on failure; a path that
// would leave the root fails with EXDEV.
#pragma once

#include <sys/types.h>

#include <string>

// The root folder itself, opened O_PATH | O_DIRECTORY (links in `folder` are
// followed: the root is trusted, what lies beneath it is not).
int OpenRootFolder(const char* folder);

// open(2) of `relative` beneath the root; "" or "/" is the root itself.
int OpenBeneath(int root, const char* relative, int flags, mode_t mode = 0);

// The folder that holds the last component of `relative`, opened
// O_PATH | O_DIRECTORY beneath the root, and that component's name in *name.
// Fails with EINVAL when the path names the root itself.
int OpenParentBeneath(int root, const char* relative, std::string* name);

// Closes a descriptor when it goes out of scope.
class FdCloser {
 public:
  explicit FdCloser(int fd = -1) : fd_(fd) {}
  ~FdCloser();
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  int get() const { return fd_; }
  void reset(int fd);  // closes the one held
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};
