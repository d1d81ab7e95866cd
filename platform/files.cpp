#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

bool RenameNoReplace(const char* from, const char* to) {
  if (syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without renameat2 flags: link + unlink never replaces either.
  if (link(from, to) != 0) return false;
  return unlink(from) == 0;
}

bool WriteFileAtomically(const char* path, const void* data, unsigned long size) {
  std::string temporary = std::string(path) + ".tmpXXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  const char* bytes = (const char*)data;
  unsigned long written = 0;
  while (written < size) {
    ssize_t n = write(fd, bytes + written, size - written);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      close(fd);
      unlink(temporary.c_str());
      return false;
    }
    written += (unsigned long)n;
  }
  fchmod(fd, 0644);
  if (fsync(fd) != 0 || close(fd) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  if (rename(temporary.c_str(), path) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}
