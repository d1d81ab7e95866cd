#include "compiler/output_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace {

// The kind of name (ProcessEntryName) under which a previous file is kept.
constexpr char kKeptKind[] = "old";

// How long a compile waits for another one to put its pair in place: a
// bound against a holder that is stopped, never reached by a running one.
constexpr std::chrono::seconds kLockWait{30};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The test seam kStopBeforeOutputStepVariable.
void StopBeforeStep(int step) {
  const char* value = std::getenv(kStopBeforeOutputStepVariable);
  if (value != nullptr && value == std::to_string(step)) ::raise(SIGSTOP);
}

// Held while a compile puts its pair in place, so that compiles into one
// folder do it one at a time: flock() on the folder's descriptor, which the
// kernel releases when the process ends, however it ends (FUSE mounts that
// implement no locks get the kernel's local ones). A file system that offers
// no locks at all leaves the folder unlocked.
class FolderCommitLock {
 public:
  FolderCommitLock() = default;
  ~FolderCommitLock() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
  }
  FolderCommitLock(const FolderCommitLock&) = delete;
  FolderCommitLock& operator=(const FolderCommitLock&) = delete;

  // False with the reason when another compile held the lock for kLockWait.
  bool acquire(const GuardedFolder& folder, std::string* reason) {
    const auto giveUp = std::chrono::steady_clock::now() + kLockWait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
      if (::flock(folder.descriptor(), LOCK_EX | LOCK_NB) == 0) {
        fd_ = folder.descriptor();
        return true;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) return true;
      if (std::chrono::steady_clock::now() > giveUp) {
        *reason = "another compile is putting its output files in " + folder.path() + " and has not finished in " +
                  std::to_string(kLockWait.count()) + " seconds";
        return false;
      }
      // A holder needs a few renames: short pauses, a little longer each time.
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(32));
    }
  }

 private:
  int fd_ = -1;
};

// An output file's previous entry (a file or a link), kept under a temporary
// name of its folder while the new one is put in place.
struct KeptEntry {
  explicit KeptEntry(std::string entryName) : name(std::move(entryName)) {}
  std::string name;
  std::string keptName;  // empty: there was nothing to keep
  bool moved = false;    // renamed away (no hard link to be had): the name is free meanwhile
};

std::string Reason(const GuardedFolder& folder, const char* what, const std::string& name, int error) {
  return what + folder.entryPath(name) + ": " + std::strerror(error);
}

// Keeps the entry `name` (never following it) under a new temporary name.
// An entry that is gone, also one another writer took away meanwhile, is
// nothing to keep.
bool Keep(const GuardedFolder& folder, KeptEntry& kept, std::string* reason) {
  const int at = folder.descriptor();
  struct stat info {};
  if (::fstatat(at, kept.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    *reason = Reason(folder, "cannot examine ", kept.name, errno);
    return false;
  }
  // Anything but a file or a link is never replaced: the commit refuses it.
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) return true;
  for (unsigned long attempt = 0; attempt < 100; attempt++) {
    const std::string candidate = ProcessEntryName(kept.name, kKeptKind, ::getpid(), attempt);
    if (HardLinkAt(at, kept.name.c_str(), at, candidate.c_str())) {
      kept.keptName = candidate;
      return true;
    }
    if (errno == EEXIST) continue;
    if (errno == ENOENT) return true;
    // No hard link to be had (a file system without them): the entry itself
    // goes aside to the fresh name, never over another entry.
    if (RenameNoReplaceAt(at, kept.name.c_str(), at, candidate.c_str())) {
      kept.keptName = candidate;
      kept.moved = true;
      return true;
    }
    if (errno == EEXIST) continue;
    if (errno == ENOENT) return true;
    break;
  }
  *reason = Reason(folder, "cannot keep the previous ", kept.name, errno);
  return false;
}

// Adds to *reason that the previous entry stays under its temporary name.
void StillKept(const GuardedFolder& folder, const KeptEntry& kept, int error, std::string* reason) {
  *reason += "; the previous " + kept.name + " is kept as " + folder.entryPath(kept.keptName) + " (" +
             std::strerror(error) + ")";
}

// Renames the kept entry back to its name, never over an entry another
// writer put there meanwhile. One that cannot come back stays under its
// temporary name, named in *reason.
void Restore(const GuardedFolder& folder, KeptEntry& kept, std::string* reason) {
  const int at = folder.descriptor();
  if (!RenameNoReplaceAt(at, kept.keptName.c_str(), at, kept.name.c_str())) StillKept(folder, kept, errno, reason);
  kept.keptName.clear();
}

// The new file was not put in place: the previous entry is where it was. One
// that was moved aside and cannot come back is named in *reason.
void Release(const GuardedFolder& folder, KeptEntry& kept, std::string* reason) {
  if (kept.keptName.empty()) return;
  if (kept.moved) {
    Restore(folder, kept, reason);
  } else {
    ::unlinkat(folder.descriptor(), kept.keptName.c_str(), 0);
    kept.keptName.clear();
  }
}

// The new file is in place: the previous entry is no longer needed.
void Drop(const GuardedFolder& folder, KeptEntry& kept) {
  if (!kept.keptName.empty()) ::unlinkat(folder.descriptor(), kept.keptName.c_str(), 0);
  kept.keptName.clear();
}

bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The new file (`placed`) is in place but must go: the previous entry takes
// the name again, or the name goes when there was none. A name that holds
// another writer's file by now is left alone: the previous entry then stays
// under its temporary name, named in *reason, as one that cannot come back.
void PutBack(const GuardedFolder& folder, KeptEntry& kept, const struct stat& placed, std::string* reason) {
  const int at = folder.descriptor();
  struct stat info {};
  if (::fstatat(at, kept.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(info, placed)) {
    ::unlinkat(at, kept.name.c_str(), 0);
  }
  if (!kept.keptName.empty()) Restore(folder, kept, reason);
}

// Removes what writers that no longer run left of the entries `names`: their
// temporary files and kept previous entries, each named by ProcessEntryName
// with the writer's pid. Only a pid that no process has (ESRCH) counts as
// ended; the entry itself goes (a link, never what it names; never a
// folder), and nothing else is touched. Best effort: the pair is in place.
void RemoveLeftovers(const GuardedFolder& folder, const std::vector<std::string>& names) {
  const int listed = ::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* entries = listed < 0 ? nullptr : ::fdopendir(listed);
  if (entries == nullptr) {
    if (listed >= 0) ::close(listed);
    return;
  }
  std::vector<std::string> ended;
  while (const dirent* entry = ::readdir(entries)) {
    for (const std::string& name : names) {
      for (const char* kind : {kStagedFileKind, kKeptKind}) {
        const long pid = ProcessOfEntryName(entry->d_name, name, kind);
        if (pid > 0 && ::kill((pid_t)pid, 0) != 0 && errno == ESRCH) ended.emplace_back(entry->d_name);
      }
    }
  }
  ::closedir(entries);
  for (const std::string& leftover : ended) ::unlinkat(folder.descriptor(), leftover.c_str(), 0);
}

}  // namespace

bool OpenOutputFile(StagedFile& file, int guardedFolders, std::string* reason) {
  // The folder must be there: a guarded open would create it.
  struct stat info {};
  if (::stat(FolderOf(file.path()).c_str(), &info) != 0) {
    *reason = std::strerror(errno);
    return false;
  }
  if (file.openNoLinks(guardedFolders)) return true;
  *reason = file.errorText();
  return false;
}

bool CommitOutputPair(StagedFile& program, StagedFile* debug, int guardedFolders, std::string* reason) {
  const auto failed = [&](StagedFile& file) {
    *reason = file.path() + ": " + file.errorText();
    return false;
  };
  if (debug == nullptr) return program.commit() || failed(program);
  if (FolderOf(debug->path()) != FolderOf(program.path())) {
    *reason = debug->path() + " is not in the folder of " + program.path();
    return false;
  }
  GuardedFolder folder;
  if (!folder.open(FolderOf(program.path()), guardedFolders, FolderGuard::NoLinks)) {
    *reason = folder.error();
    return false;
  }
  // The new debug file as it will stand under its name: a put-back removes
  // it only while the name still holds it.
  struct stat placedDebug {};
  if (::fstatat(folder.descriptor(), NameOf(debug->temporaryPath()).c_str(), &placedDebug, AT_SYMLINK_NOFOLLOW) != 0) {
    *reason = Reason(folder, "cannot examine ", NameOf(debug->temporaryPath()), errno);
    return false;
  }
  KeptEntry keptDebug(NameOf(debug->path()));
  KeptEntry keptProgram(NameOf(program.path()));
  StopBeforeStep(1);
  FolderCommitLock lock;
  if (!lock.acquire(folder, reason)) return false;
  if (!Keep(folder, keptDebug, reason)) return false;
  StopBeforeStep(2);
  if (!Keep(folder, keptProgram, reason)) {
    Release(folder, keptDebug, reason);
    return false;
  }
  StopBeforeStep(3);
  if (!debug->commit()) {
    failed(*debug);
    Release(folder, keptDebug, reason);
    Release(folder, keptProgram, reason);
    return false;
  }
  StopBeforeStep(4);
  if (!program.commit()) {
    failed(program);
    PutBack(folder, keptDebug, placedDebug, reason);
    Release(folder, keptProgram, reason);
    return false;
  }
  StopBeforeStep(5);
  Drop(folder, keptDebug);
  StopBeforeStep(6);
  Drop(folder, keptProgram);
  RemoveLeftovers(folder, {keptDebug.name, keptProgram.name});
  return true;
}
