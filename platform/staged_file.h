// An output file built under a temporary name in its folder and renamed over
// the final path only when complete, so the final path never holds a
// half-written file.
//
// Only a regular file is ever replaced: a path naming a folder, a device, a
// FIFO or a socket is refused (open() and commit() fail, nothing is touched).
// A link to a regular file is written through: its target gets the content
// and the link stays.
//
// A file a tool or the IDE writes on its own (openNoLinks) is never written
// through a link: its folder is held by a descriptor (GuardedFolder: no link
// among the guarded folders), a link as the file is replaced (the link goes,
// what it names stays untouched), and the temporary file is created, renamed
// and removed relative to that descriptor, so a link put in place meanwhile
// is never followed.
//
// An owner-only file (a secret, openOwnerOnly) is held the same way, its
// folder also closed to group and others before anything is written, and a
// link as the file itself is refused.
#pragma once

#include <cstddef>
#include <string>

#include "platform/files.h"

// The name under which the process `pid` holds a stand-in for the entry
// `name` of a folder: "." + name + "." + kind + "-" + pid + "-" + number,
// the name shortened so that the whole fits NAME_MAX. StagedFile's
// temporary files are of kind kStagedFileKind.
std::string ProcessEntryName(const std::string& name, const std::string& kind, long pid, unsigned long number);
// The pid (> 0) of `entry` when it is exactly such a name for `name` and
// `kind` (as ProcessEntryName makes it, digits included); 0 otherwise.
long ProcessOfEntryName(const std::string& entry, const std::string& name, const std::string& kind);

inline constexpr char kStagedFileKind[] = "tmp";

class StagedFile {
 public:
  explicit StagedFile(std::string path) : path_(std::move(path)) {}
  ~StagedFile();  // removes the temporary file unless commit() succeeded
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Creates the temporary file beside the file the path names: mode 0666
  // less the umask, or, when mode is not 0, created with mode (never wider
  // for an instant) and then set to exactly mode. False on failure, with
  // error() set.
  bool open(unsigned mode = 0);
  // Creates the temporary file of a secret: exactly kOwnerOnlyFileMode from
  // its creation, in the path's folder opened as OwnerOnlyFolder with the
  // last `guardedFolders` folders of the path guarded. A link as the file or
  // as a guarded folder is refused (errorText() names it).
  bool openOwnerOnly(int guardedFolders);
  // Creates the temporary file of a file written on a tool's own, in the
  // path's folder opened as a GuardedFolder (FolderGuard::NoLinks) with the
  // last `guardedFolders` folders of the path guarded (0: the folder is
  // taken as it is). A link as a guarded folder is refused (errorText()
  // names it); a link as the file is replaced by the file at commit().
  bool openNoLinks(int guardedFolders);
  // openOwnerOnly and openNoLinks for a path relative to a folder this
  // process holds ("Build/Flash/boot.cfg" below the project): its folder is
  // opened below base (GuardedFolder::openBelow), every folder of the path
  // guarded. path() stays relative; errorText() names base's path.
  bool openOwnerOnlyBelow(const GuardedFolder& base);
  bool openNoLinksBelow(const GuardedFolder& base);
  bool isOpen() const { return fd_ >= 0; }
  // Appends everything; false (error() set) on failure.
  bool write(const void* data, size_t size);
  // Closes the temporary file and renames it over the final path; with
  // `durable`, the content reaches the disk before the rename.
  bool commit(bool durable = false);
  // Closes and removes the temporary file.
  void discard();

  const std::string& path() const { return path_; }
  const std::string& temporaryPath() const { return temporaryPath_; }
  // errno of the last failure; kNotRegularFile when the path names something
  // that is not a regular file, kRefused when a guarded write was refused.
  int error() const { return error_; }
  // The last failure as text ("not a regular file", the refusal naming the
  // link or folder, or the errno's text).
  std::string errorText() const;

  static constexpr int kNotRegularFile = -1;
  static constexpr int kRefused = -2;

 private:
  // False, with error_ set, when the target exists and is not a regular file.
  bool checkTarget();
  bool createTemporary(const std::string& folder, const std::string& base, unsigned mode);
  // The folder of path_: below base when it is given, else by its path with
  // the last guardedFolders folders guarded.
  bool openInGuardedFolder(const GuardedFolder* base, int guardedFolders, FolderGuard guard, unsigned mode);
  // A link as the file is replaced (NoLinks) or refused (OwnerOnly).
  bool linkReplaced() const { return folder_.guard() == FolderGuard::NoLinks; }
  bool refuse();

  std::string path_;
  std::string target_;  // the file the content goes to: path_, or the file a link names
  std::string temporaryPath_;
  std::string temporaryName_;  // in a guarded folder: the temporary file's name in folder_
  GuardedFolder folder_;       // openOwnerOnly, openNoLinks: the folder, else not open
  std::string refusal_;
  int fd_ = -1;
  int error_ = 0;
};
