// File operations the C library does not offer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct stat;

// Renames without ever replacing an existing target; false when the target
// exists (errno EEXIST) or the rename fails (errno tells why).
//
// renameat2 with RENAME_NOREPLACE where the file system has the flag; else
// a hard link and the removal of the old name; where it has neither
// (VirtualBox shared folders, many FUSE mounts), the target is checked
// without following it and then the entry renamed.
bool RenameNoReplace(const char* from, const char* to);
// The same for names relative to folder descriptors (renameat2's arguments).
bool RenameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to);

// A hard link `to` for the entry `from` (a link itself, never what it names);
// false with errno.
bool HardLinkAt(int fromFolder, const char* from, int toFolder, const char* to);

// Set in the environment (to anything but the empty text), it makes this
// process and those it starts treat every file system as one with neither
// hard links nor renameat2's flags: HardLinkAt fails with EPERM and the
// no-replace rename with EINVAL, as such mounts answer. Tests use it.
inline constexpr char kNoHardLinksVariable[] = "ZORV_TEST_NO_HARD_LINKS";

// Writes the whole content to a temporary file in the same folder and renames
// it into place, so the target is never half-written. False on any failure
// (the old file, if any, is left as it was). The new file gets exactly `mode`.
bool WriteFileAtomically(const char* path, const void* data, unsigned long size, unsigned mode = 0644);

// Files only their owner may read: secrets (passwords, API keys) and what is
// built from them. Such a file is created with exactly this mode, never
// wider for an instant.
inline constexpr unsigned kOwnerOnlyFileMode = 0600;

// The components of a path made absolute from the current folder, without
// empty ones and "." (".." is kept as it stands); false when the current
// folder cannot be found.
bool AbsolutePathParts(const std::string& path, std::vector<std::string>* parts);

// How many folders of `path` (a file's path) lie below the folder `root`:
// the guardedFolders that keep every folder between them free of links
// ("Build/Flash/main.zxr" below the project: 2). 0 when root is empty or the
// file is not below it. Both are made absolute from the current folder; a
// ".." takes the folder before it away.
int FoldersBelow(const std::string& root, const std::string& path);

// How a GuardedFolder treats the folders it opens.
enum class FolderGuard {
  // No link among the guarded folders: what a tool writes on its own lands
  // where the path says, never where a link leads.
  NoLinks,
  // Also: the last folder belongs to the user and is closed to group and
  // others through its descriptor (the folder of an owner-only file).
  OwnerOnly,
};

// A folder held by a descriptor so that what was checked is what gets
// written to.
//
// open() walks the folder's path. The part above its last `guarded`
// components is taken as it is, links included: the place the user chose
// (a project, the settings folder). Each guarded component is opened without
// following a link: a link is refused, naming it, and a missing folder is
// created. With FolderGuard::OwnerOnly, at least the last component is
// guarded, and the file's own folder must belong to the user and is then
// closed to group and others through its descriptor and checked. No
// permission change ever goes through a link.
class GuardedFolder {
 public:
  GuardedFolder() = default;
  ~GuardedFolder();
  GuardedFolder(const GuardedFolder&) = delete;
  GuardedFolder& operator=(const GuardedFolder&) = delete;

  // False with error() set.
  bool open(const std::string& folder, int guarded, FolderGuard guard = FolderGuard::OwnerOnly);
  // The same for a folder below one this process holds: every component of
  // `relative` ("Build/Deploy"; no "..") is guarded and walked from base's
  // descriptor, so what has taken base's path since base was opened is never
  // reached. With FolderGuard::OwnerOnly `relative` names at least one
  // folder. path() is base's path, '/', relative.
  bool openBelow(const GuardedFolder& base, const std::string& relative, FolderGuard guard = FolderGuard::OwnerOnly);
  // open() and openBelow() with FolderGuard::NoLinks for a folder that is
  // only read from: nothing is created and no mode is changed. A folder that
  // is not there fails with missing() set.
  bool openExisting(const std::string& folder, int guarded);
  bool openExistingBelow(const GuardedFolder& base, const std::string& relative);
  int descriptor() const { return fd_; }
  // The folder's path as given (no trailing '/'; "." for the current one).
  const std::string& path() const { return path_; }
  FolderGuard guard() const { return guard_; }
  // Why the last call failed, naming the file or folder.
  const std::string& error() const { return error_; }
  // The last open or readEntry failed because a folder on the way, or the
  // entry, is not there.
  bool missing() const { return missing_; }

  // True when the entry `name` is missing or a regular file; a folder or
  // anything else is refused, and so is a link unless `linkReplaced` (the
  // caller renames over it: the link goes, what it names stays untouched).
  bool checkEntry(const std::string& name, bool linkReplaced = false);
  // Removes the entry (a link itself, never what it names); true when it is
  // gone or was missing.
  bool removeEntry(const std::string& name);
  // Sets the regular file `name`, opened without following a link, to
  // exactly kOwnerOnlyFileMode and checks it; false (error() set) when it is
  // missing, a link, not a regular file or keeps another mode.
  bool makeEntryOwnerOnly(const std::string& name);
  // Reads the entry `name` whole into bytes when it is a regular file of at
  // most maxBytes, opened without following a link. False with error() set:
  // a link is refused, naming it; anything else as DescribeFileRead
  // (platform/bounded_file.h) tells it of `noun`; missing() when there is no
  // such entry.
  bool readEntry(const std::string& name, uint64_t maxBytes, std::string& bytes, const std::string& noun = "file");
  // The entry's path: the folder's path, '/', the name.
  std::string entryPath(const std::string& name) const;
  // " (refused for secrets)" or " (refused)": how a link is refused.
  const char* linkRefusal() const;

 private:
  bool fail(const std::string& text);
  // open(), openBelow() and their existing-folder forms: missing folders are
  // created only with `create`.
  bool openPath(const std::string& folder, int guarded, FolderGuard guard, bool create);
  bool openPathBelow(const GuardedFolder& base, const std::string& relative, FolderGuard guard, bool create);
  // Walks the guarded folders `parts` from the folder `start` (a descriptor
  // it takes over) whose path is `reached` ("" for /), creating those that
  // are missing when `create`.
  bool openGuarded(int start, std::string reached, const std::vector<std::string>& parts, bool create);
  // False (error() set) unless `info`, the entry's own, is a regular file's.
  bool regularEntry(const std::string& name, const struct stat& info, bool linkReplaced);

  int fd_ = -1;
  FolderGuard guard_ = FolderGuard::OwnerOnly;
  bool missing_ = false;
  std::string path_;
  std::string error_;
};

// The folder of an owner-only file (FolderGuard::OwnerOnly).
using OwnerOnlyFolder = GuardedFolder;

// Writes a secret through StagedFile::openOwnerOnly (see there): durable,
// false with the reason in *error.
bool WriteOwnerOnlyFile(const std::string& path, const void* data, unsigned long size, int guardedFolders,
                        std::string* error);

// Writes a file that a tool or the IDE makes on its own through
// StagedFile::openNoLinks (see there): never through a link. False with the
// reason in *error.
bool WriteFileNoLinks(const std::string& path, const void* data, unsigned long size, int guardedFolders,
                      std::string* error);

// WriteOwnerOnlyFile (FolderGuard::OwnerOnly) or WriteFileNoLinks for a path
// relative to a folder this process holds: every folder of the path is
// guarded and reached from base's descriptor (GuardedFolder::openBelow).
bool WriteFileBelow(const GuardedFolder& base, const std::string& relative, const void* data, unsigned long size,
                    FolderGuard guard, std::string* error);
