#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/staged_file.h"

bool RenameNoReplace(const char* from, const char* to) {
  if (syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without renameat2 flags: link + unlink never replaces either.
  if (link(from, to) != 0) return false;
  return unlink(from) == 0;
}

bool WriteFileAtomically(const char* path, const void* data, unsigned long size) {
  StagedFile file(path);
  return file.open(0644) && file.write(data, size) && file.commit(true);
}
