#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/staged_file.h"

bool RenameNoReplace(const char* from, const char* to) { return RenameNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to); }

bool RenameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to) {
  if (syscall(SYS_renameat2, fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without renameat2 flags: link + unlink never replaces either.
  if (linkat(fromFolder, from, toFolder, to, 0) != 0) return false;
  return unlinkat(fromFolder, from, 0) == 0;
}

bool WriteFileAtomically(const char* path, const void* data, unsigned long size, unsigned mode) {
  StagedFile file(path);
  return file.open(mode) && file.write(data, size) && file.commit(true);
}
