#include "compiler/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "platform/files.h"

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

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
  for (int attempt = 0; attempt < 100; attempt++) {
    const std::string suffix = ".old-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const std::string candidate = "." + kept.name.substr(0, NAME_MAX - 1 - suffix.size()) + suffix;
    if (HardLinkAt(at, kept.name.c_str(), at, candidate.c_str())) {
      kept.keptName = candidate;
      return true;
    }
    if (errno == EEXIST) continue;
    // No hard link to be had (a file system without them): the entry itself
    // goes aside to the fresh name, never over another entry.
    if (RenameNoReplaceAt(at, kept.name.c_str(), at, candidate.c_str())) {
      kept.keptName = candidate;
      kept.moved = true;
      return true;
    }
    if (errno == EEXIST) continue;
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

// The new file was not put in place: the previous entry is where it was. One
// that was moved aside and cannot come back is named in *reason.
void Release(const GuardedFolder& folder, KeptEntry& kept, std::string* reason) {
  if (kept.keptName.empty()) return;
  const int at = folder.descriptor();
  if (kept.moved) {
    if (::renameat(at, kept.keptName.c_str(), at, kept.name.c_str()) != 0) StillKept(folder, kept, errno, reason);
  } else {
    ::unlinkat(at, kept.keptName.c_str(), 0);
  }
  kept.keptName.clear();
}

// The new file is in place: the previous entry is no longer needed.
void Drop(const GuardedFolder& folder, KeptEntry& kept) {
  if (!kept.keptName.empty()) ::unlinkat(folder.descriptor(), kept.keptName.c_str(), 0);
  kept.keptName.clear();
}

// The new file is in place but must go: the previous entry takes the name
// again, or the name goes when there was none. A previous entry that cannot
// be put back stays under its temporary name, named in *reason.
void PutBack(const GuardedFolder& folder, KeptEntry& kept, std::string* reason) {
  const int at = folder.descriptor();
  if (kept.keptName.empty()) {
    ::unlinkat(at, kept.name.c_str(), 0);
    return;
  }
  if (::renameat(at, kept.keptName.c_str(), at, kept.name.c_str()) != 0) StillKept(folder, kept, errno, reason);
  kept.keptName.clear();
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
  KeptEntry keptDebug(NameOf(debug->path()));
  KeptEntry keptProgram(NameOf(program.path()));
  if (!Keep(folder, keptDebug, reason)) return false;
  if (!Keep(folder, keptProgram, reason)) {
    Release(folder, keptDebug, reason);
    return false;
  }
  if (!debug->commit()) {
    failed(*debug);
    Release(folder, keptDebug, reason);
    Release(folder, keptProgram, reason);
    return false;
  }
  if (!program.commit()) {
    failed(program);
    PutBack(folder, keptDebug, reason);
    Release(folder, keptProgram, reason);
    return false;
  }
  Drop(folder, keptDebug);
  Drop(folder, keptProgram);
  return true;
}
