/*
 * Implements the helpers declared in platform/files.h: a rename that never replaces its target,
 * whole-file writes through StagedFile, path splitting, and GuardedFolder. The rename tries
 * renameat2 with RENAME_NOREPLACE first, then a hard link plus the removal of the old name, and
 * finally a check of the target followed by a plain rename. A GuardedFolder is opened through
 * open, openExisting, openBelow or openExistingBelow. Each resets its state, then openPath or
 * openPathBelow works out where guarding starts and hands a starting descriptor to openGuarded,
 * which walks and may create the guarded components and, for OwnerOnly, checks the owner and
 * tightens the mode. The entry operations all work relative to fd_, so they need a successful open
 * first; every failure records its text in error_ through fail().
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/bounded_file.h"
#include "platform/contained_path.h"
#include "platform/staged_file.h"

namespace {

// The tests' stand-in for a file system without hard links or renameat2's
// flags (kNoHardLinksVariable); read on each call, which is never a hot path.
bool WithoutHardLinks() {
  // An empty value counts as unset, so only a value of at least one character has any effect.
  const char* value = std::getenv(kNoHardLinksVariable);
  return value != nullptr && *value != '\0';
}

// How a file system that cannot make hard links answers a link.
bool NoHardLinkHere(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK; }

}  // namespace

bool HardLinkAt(int fromFolder, const char* from, int toFolder, const char* to) {
  if (WithoutHardLinks()) {
    errno = EPERM;
    return false;
  }
  // With flags 0, linkat does not follow `from` when it is a symbolic link, so the link itself
  // gets the second name.
  return ::linkat(fromFolder, from, toFolder, to, 0) == 0;
}

bool RenameNoReplace(const char* from, const char* to) { return RenameNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to); }

bool RenameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to) {
  if (WithoutHardLinks()) {
    errno = EINVAL;
  } else if (::syscall(SYS_renameat2, fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) {
    return true;
  }
  // EINVAL or ENOSYS means the call or its flag is not available, or the environment setting
  // forced EINVAL. Any other error, such as EEXIST, belongs to the rename itself and is returned
  // as it is.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without renameat2 flags: link + unlink never replaces either.
  if (HardLinkAt(fromFolder, from, toFolder, to)) {
    // After the link, both names refer to the entry; removing the old name completes the move.
    if (::unlinkat(fromFolder, from, 0) == 0) return true;
    // The entry keeps its old name alone.
    const int cause = errno;
    ::unlinkat(toFolder, to, 0);
    errno = cause;
    return false;
  }
  // Only the errors that mean the file system cannot link lead on to the last fallback; linkat's
  // EEXIST, for instance, is returned here as the target existing.
  if (!NoHardLinkHere(errno)) return false;
  // No hard links either (and never for a folder): the target is checked,
  // a link itself and never what it names, and then the entry renamed. The
  // gap between the two is this file system's limit: an entry made under
  // the target's name in between would be replaced, and nothing it offers
  // closes that gap.
  struct stat info {};
  // AT_SYMLINK_NOFOLLOW: even a dangling link at the target counts as an existing target.
  if (::fstatat(toFolder, to, &info, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  // Any stat error other than ENOENT leaves it unknown whether the target exists, so no rename is
  // tried.
  if (errno != ENOENT) return false;
  return ::renameat(fromFolder, from, toFolder, to) == 0;
}

bool WriteFileAtomically(const char* path, const void* data, unsigned long size, unsigned mode) {
  StagedFile file(path);
  // The short-circuit means write runs only after open succeeds, and commit only after both
  // succeed.
  return file.open(mode) && file.write(data, size) && file.commit(true);
}

namespace {

constexpr mode_t kGroupAndOthers = S_IRWXG | S_IRWXO;

std::string reason(int error) { return std::strerror(error); }

}  // namespace

bool AbsolutePathParts(const std::string& path, std::vector<std::string>* parts) {
  parts->clear();
  std::string full = path;
  // A relative path, and also "", is prefixed with the current folder, so "" yields the current
  // folder's own components.
  if (full.empty() || full[0] != '/') {
    char current[PATH_MAX];
    if (::getcwd(current, sizeof current) == nullptr) return false;
    full = std::string(current) + "/" + full;
  }
  // Using `<=` also takes the text after the last '/'. Empty parts and "." are dropped, so
  // "/a//b/./c/" gives a, b, c.
  for (size_t start = 0; start <= full.size();) {
    size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    const std::string part = full.substr(start, end - start);
    if (!part.empty() && part != ".") parts->push_back(part);
    start = end + 1;
  }
  return true;
}

namespace {

// AbsolutePathParts with each ".." taking the part before it away.
bool ResolvedPathParts(const std::string& path, std::vector<std::string>* parts) {
  std::vector<std::string> written;
  if (!AbsolutePathParts(path, &written)) return false;
  parts->clear();
  for (std::string& part : written) {
    if (part != "..") {
      parts->push_back(std::move(part));
    } else if (!parts->empty()) {
      parts->pop_back();
    }
  }
  return true;
}

}  // namespace

int FoldersBelow(const std::string& root, const std::string& path) {
  if (root.empty()) return 0;
  std::vector<std::string> rootParts, fileParts;
  if (!ResolvedPathParts(root, &rootParts) || !ResolvedPathParts(path, &fileParts) ||
      fileParts.size() <= rootParts.size() || !std::equal(rootParts.begin(), rootParts.end(), fileParts.begin())) {
    return 0;
  }
  return (int)(fileParts.size() - rootParts.size() - 1);
}

GuardedFolder::~GuardedFolder() {
  if (fd_ >= 0) ::close(fd_);
}

bool GuardedFolder::fail(const std::string& text) {
  error_ = text;
  return false;
}

std::string GuardedFolder::entryPath(const std::string& name) const {
  // This keeps the root from producing "//name".
  return path_ == "/" ? "/" + name : path_ + "/" + name;
}

const char* GuardedFolder::linkRefusal() const {
  return guard_ == FolderGuard::OwnerOnly ? " (refused for secrets)" : " (refused)";
}

bool GuardedFolder::open(const std::string& folder, int guarded, FolderGuard guard) {
  return openPath(folder, guarded, guard, true);
}

bool GuardedFolder::openExisting(const std::string& folder, int guarded) {
  return openPath(folder, guarded, FolderGuard::NoLinks, false);
}

bool GuardedFolder::openBelow(const GuardedFolder& base, const std::string& relative, FolderGuard guard) {
  return openPathBelow(base, relative, guard, true);
}

bool GuardedFolder::openExistingBelow(const GuardedFolder& base, const std::string& relative) {
  return openPathBelow(base, relative, FolderGuard::NoLinks, false);
}

bool GuardedFolder::openPath(const std::string& folder, int guarded, FolderGuard guard, bool create) {
  // Every open starts from a clean state, so a descriptor from an earlier open is closed even when
  // this open fails.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  guard_ = guard;
  missing_ = false;
  error_.clear();
  const bool ownerOnly = guard == FolderGuard::OwnerOnly;
  // A relative path starts at the current folder, which holds no link.
  std::vector<std::string> parts;
  if (!AbsolutePathParts(folder, &parts)) return fail("cannot find the current folder: " + reason(errno));
  if (parts.empty() && ownerOnly) return fail("the folder / does not hold secrets");
  // The last `guarded` components are walked; OwnerOnly raises that to at least 1, a negative
  // count acts as 0, and min caps it at the number of parts. Example: "/home/u/proj/Build" with
  // guarded 1 gives first = 3, so /home/u/proj is taken as it is and Build is walked.
  const size_t first = parts.size() - std::min(parts.size(), (size_t)std::max(guarded, ownerOnly ? 1 : 0));
  // The place above the guarded folders, created when missing.
  std::string reached;
  for (size_t i = 0; i < first; i++) {
    reached += "/" + parts[i];
    // The unguarded part may contain links, and mkdir on an existing name (a link too) fails with
    // EEXIST, which is accepted.
    if (create && ::mkdir(reached.c_str(), 0777) != 0 && errno != EEXIST) {
      return fail("cannot create the folder " + reached + ": " + reason(errno));
    }
  }
  // Links are followed here, because this is the part above the guarded folders.
  const int start = ::open(reached.empty() ? "/" : reached.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (start < 0) {
    missing_ = errno == ENOENT;
    return fail("cannot open the folder " + (reached.empty() ? "/" : reached) + ": " + reason(errno));
  }
  return openGuarded(start, reached, std::vector<std::string>(parts.begin() + (std::ptrdiff_t)first, parts.end()),
                     create);
}

bool GuardedFolder::openPathBelow(const GuardedFolder& base, const std::string& relative, FolderGuard guard,
                                  bool create) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  guard_ = guard;
  missing_ = false;
  error_.clear();
  if (base.fd_ < 0) return fail("the folder " + base.path_ + " is not open");
  std::vector<std::string> parts;
  for (size_t start = 0; start <= relative.size();) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    const std::string part = relative.substr(start, end - start);
    // A ".." anywhere is refused, so the walk can never climb above base.
    if (part == "..") return fail(base.entryPath(relative) + " is not below " + base.path_);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  if (parts.empty() && guard == FolderGuard::OwnerOnly) return fail("no folder for secrets below " + base.path_);
  // A descriptor of its own: the base stays open as it is.
  const int start = ::fcntl(base.fd_, F_DUPFD_CLOEXEC, 0);
  if (start < 0) return fail("cannot open the folder " + base.path_ + ": " + reason(errno));
  // For a base at "/", "" is passed so that reached + "/" + part gives "/part" and not "//part".
  return openGuarded(start, base.path_ == "/" ? std::string() : base.path_, parts, create);
}

bool GuardedFolder::openGuarded(int start, std::string reached, const std::vector<std::string>& parts,
                                bool create) {
  const bool ownerOnly = guard_ == FolderGuard::OwnerOnly;
  // The FdCloser closes the start descriptor, and each one after it, on every failing return.
  FdCloser current(start);
  bool created = false;
  for (size_t i = 0; i < parts.size(); i++) {
    const bool last = i + 1 == parts.size();
    const char* name = parts[i].c_str();
    reached += "/" + parts[i];
    // After the loop, `created` describes only the last component. It gets 0700 when owner-only,
    // so it is never open to others, not even for a moment. Without `create`, mkdirat is not
    // called and errno is not checked.
    created = create && ::mkdirat(current.get(), name, last && ownerOnly ? 0700 : 0777) == 0;
    if (create && !created && errno != EEXIST) {
      return fail("cannot create the folder " + reached + ": " + reason(errno));
    }
    // O_NOFOLLOW makes a link in the last position fail, and every earlier component is already a
    // descriptor, so no link along the walk is followed.
    const int next = ::openat(current.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      const int cause = errno;
      struct stat info {};
      // The cause is saved first because fstatat overwrites errno. A stat that does not follow
      // links tells a link apart from a missing entry or an unreadable one.
      if (::fstatat(current.get(), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
        return fail(reached + " is a symbolic link" + linkRefusal());
      }
      if (cause == ENOTDIR) return fail(reached + " is not a folder");
      missing_ = cause == ENOENT;
      return fail("cannot open the folder " + reached + ": " + reason(cause));
    }
    // reset closes the parent, so only the deepest descriptor is kept.
    current.reset(next);
  }
  path_ = reached.empty() ? "/" : reached;
  if (!ownerOnly) {
    fd_ = current.release();
    return true;
  }
  struct stat info {};
  if (::fstat(current.get(), &info) != 0) return fail("cannot examine the folder " + path_ + ": " + reason(errno));
  if (info.st_uid != ::geteuid()) return fail("the folder " + path_ + " belongs to another user");
  // Through the descriptor: the folder that was checked, never a link's target.
  const mode_t wanted = created ? 0700 : (info.st_mode & 07777 & ~kGroupAndOthers);
  if (wanted != (info.st_mode & 07777) && ::fchmod(current.get(), wanted) != 0) {
    return fail("cannot close the folder " + path_ + " to others: " + reason(errno));
  }
  // The mode is read again through the descriptor, so the verdict rests on what the kernel now
  // holds, not on fchmod having returned 0.
  if (::fstat(current.get(), &info) != 0 || (info.st_mode & kGroupAndOthers) != 0) {
    return fail("the folder " + path_ + " stays open to others");
  }
  fd_ = current.release();
  return true;
}

bool GuardedFolder::checkEntry(const std::string& name, bool linkReplaced) {
  struct stat info {};
  if (::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    // A missing entry passes, so a caller can create it.
    return errno == ENOENT || fail("cannot examine " + entryPath(name) + ": " + reason(errno));
  }
  return regularEntry(name, info, linkReplaced);
}

bool GuardedFolder::regularEntry(const std::string& name, const struct stat& info, bool linkReplaced) {
  // With linkReplaced a link passes, because renaming over it replaces the link and not the file
  // it names.
  if (S_ISLNK(info.st_mode)) return linkReplaced || fail(entryPath(name) + " is a symbolic link" + linkRefusal());
  if (S_ISDIR(info.st_mode)) return fail(entryPath(name) + " is a folder");
  if (!S_ISREG(info.st_mode)) return fail(entryPath(name) + " is not a regular file");
  return true;
}

bool GuardedFolder::readEntry(const std::string& name, uint64_t maxBytes, std::string& bytes,
                              const std::string& noun) {
  bytes.clear();
  missing_ = false;
  // O_NONBLOCK: a FIFO is refused below, never waited on.
  const auto refuse = [&](const FileReadStatus& status) {
    return fail(DescribeFileRead(status, noun, entryPath(name), maxBytes));
  };
  // O_NOFOLLOW refuses a link at `name`, and O_NOCTTY keeps a terminal device from becoming the
  // controlling terminal.
  FdCloser file(::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info {};
  if (file.get() < 0) {
    const int cause = errno;
    // Only after a failed open is the entry examined, to report a link or a non-regular entry by
    // name rather than as an open error.
    if (::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(info.st_mode)) return fail(entryPath(name) + " is a symbolic link" + linkRefusal());
      if (!S_ISREG(info.st_mode)) return refuse({FileReadStatus::NotRegular});
    }
    missing_ = cause == ENOENT;
    return refuse({missing_ ? FileReadStatus::NotFound : FileReadStatus::CannotRead, 0, cause});
  }
  // The descriptor's own stat checks the object that was actually opened.
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return refuse({FileReadStatus::NotRegular});
  // The file just opened and checked, read within the bound through its own
  // descriptor (reopened by the process's name for it): whatever takes its
  // name meanwhile is never read.
  const FileReadStatus status = ReadRegularFile("/proc/self/fd/" + std::to_string(file.get()), maxBytes, bytes);
  return status.kind == FileReadStatus::Ok || refuse(status);
}

bool GuardedFolder::removeEntry(const std::string& name) {
  // ENOENT counts as success, so removing an entry twice succeeds.
  if (::unlinkat(fd_, name.c_str(), 0) == 0 || errno == ENOENT) return true;
  return fail("cannot remove " + entryPath(name) + ": " + reason(errno));
}

bool GuardedFolder::makeEntryOwnerOnly(const std::string& name) {
  struct stat info {};
  if (::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return fail(errno == ENOENT ? entryPath(name) + " was not written" : "cannot examine " + entryPath(name) + ": " + reason(errno));
  }
  if (!regularEntry(name, info, false)) return false;
  // O_NONBLOCK: what took its place meanwhile may be a FIFO.
  FdCloser file(::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat opened {};
  // Inode and device are compared with the stat taken before, so that only the entry that was
  // checked is changed, not whatever took its name in between.
  if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || opened.st_ino != info.st_ino ||
      opened.st_dev != info.st_dev) {
    return fail(entryPath(name) + " changed while it was made readable by its owner only");
  }
  if (::fchmod(file.get(), kOwnerOnlyFileMode) != 0) {
    return fail("cannot make " + entryPath(name) + " readable by its owner only: " + reason(errno));
  }
  // Checked through the descriptor: the mode must be exactly kOwnerOnlyFileMode and the owner the
  // effective user.
  if (::fstat(file.get(), &opened) != 0 || (opened.st_mode & 07777) != kOwnerOnlyFileMode ||
      opened.st_uid != ::geteuid()) {
    return fail(entryPath(name) + " stays readable by others");
  }
  return true;
}

namespace {

// Writes and commits a staged file that `opened` says its caller opened (a
// secret's durably); the reason of a failure in *error.
bool WriteOpened(StagedFile& file, bool opened, const void* data, unsigned long size, bool ownerOnly,
                 std::string* error) {
  // The error text is taken from the StagedFile whichever step failed, a failed open included.
  const bool written = opened && file.write(data, size) && file.commit(ownerOnly);
  if (!written && error != nullptr) *error = file.errorText();
  return written;
}

}  // namespace

bool WriteOwnerOnlyFile(const std::string& path, const void* data, unsigned long size, int guardedFolders,
                        std::string* error) {
  StagedFile file(path);
  // openOwnerOnly runs before WriteOpened, and its result becomes `opened`.
  return WriteOpened(file, file.openOwnerOnly(guardedFolders), data, size, true, error);
}

bool WriteFileNoLinks(const std::string& path, const void* data, unsigned long size, int guardedFolders,
                      std::string* error) {
  StagedFile file(path);
  return WriteOpened(file, file.openNoLinks(guardedFolders), data, size, false, error);
}

bool WriteFileBelow(const GuardedFolder& base, const std::string& relative, const void* data, unsigned long size,
                    FolderGuard guard, std::string* error) {
  StagedFile file(relative);
  const bool ownerOnly = guard == FolderGuard::OwnerOnly;
  // Only the OwnerOnly guard passes true on to commit.
  return WriteOpened(file, ownerOnly ? file.openOwnerOnlyBelow(base) : file.openNoLinksBelow(base), data, size,
                     ownerOnly, error);
}
