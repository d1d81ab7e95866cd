/*
 * Thin wrappers over GuardedFolder and POSIX calls on its descriptors for the ESP32 tool folders.
 * The open and write calls turn the folder's byte-string error into a QString. Entry queries use
 * fstatat with AT_SYMLINK_NOFOLLOW relative to the held descriptor, so a link is reported and
 * never followed. Names pass through QFile::encodeName and decodeName in each direction.
 */
#include "ide/esp32/core/project_folders.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Deeper folders than this are not walked: no project holds them, and the
// walk keeps one descriptor per level.
constexpr int kMaxWalkDepth = 64;

// The walk of FirstLinkBelow below the folder `at`, which it closes.
QString firstLinkIn(int at, const QString& prefix, int depth) {
  // fdopendir takes over at; if it fails, at is closed here, so every path closes it exactly once.
  DIR* entries = ::fdopendir(at);
  if (entries == nullptr) {
    ::close(at);
    return QString();
  }
  QString found;
  // The walk stops at the first link found, whether in this folder or below it; an entry that
  // vanishes before fstatat is skipped.
  while (found.isEmpty()) {
    const dirent* entry = ::readdir(entries);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::fstatat(::dirfd(entries), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const QString path = prefix + QFile::decodeName(QByteArray::fromStdString(name));
    if (S_ISLNK(info.st_mode)) {
      found = path;
    } else if (S_ISDIR(info.st_mode) && depth < kMaxWalkDepth) {
      // O_NOFOLLOW refuses a folder that was swapped for a link between fstatat and openat, and a
      // failed open just skips it. Folders at kMaxWalkDepth and deeper are not entered.
      const int below = ::openat(::dirfd(entries), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (below >= 0) found = firstLinkIn(below, path + QLatin1Char('/'), depth + 1);
    }
  }
  ::closedir(entries);
  return found;
}

std::string encoded(const QString& text) { return QFile::encodeName(text).toStdString(); }

QString decoded(const std::string& text) { return QFile::decodeName(QByteArray::fromStdString(text)); }

}  // namespace

bool OpenProjectFolder(GuardedFolder& folder, const QString& path, QString& error, FolderGuard guard) {
  if (folder.open(encoded(path), kProjectToolFolders, guard)) return true;
  error = FolderError(folder);
  return false;
}

bool OpenHeldProject(GuardedFolder& project, const QString& path, QString& error) {
  if (project.open(encoded(path), 0, FolderGuard::NoLinks)) return true;
  error = FolderError(project);
  return false;
}

bool OpenProjectFolder(GuardedFolder& folder, const GuardedFolder& project, const QString& relative, QString& error,
                       FolderGuard guard) {
  if (folder.openBelow(project, encoded(relative), guard)) return true;
  error = FolderError(folder);
  return false;
}

bool WriteFileInHeldFolder(const GuardedFolder& folder, const QString& relative, const QByteArray& data,
                           FolderGuard guard, QString& error) {
  std::string reason;
  if (::WriteFileBelow(folder, encoded(relative), data.constData(), static_cast<unsigned long>(data.size()), guard,
                       &reason)) {
    return true;
  }
  error = decoded(reason);
  return false;
}

QString FolderError(const GuardedFolder& folder) { return decoded(folder.error()); }

EntryKind KindOfEntry(const GuardedFolder& folder, const QString& name) {
  struct stat info {};
  // A folder without a descriptor, or any fstatat failure (permission denied included), is
  // reported as Missing.
  if (folder.descriptor() < 0 ||
      ::fstatat(folder.descriptor(), encoded(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return EntryKind::Missing;
  }
  if (S_ISREG(info.st_mode)) return EntryKind::File;
  if (S_ISLNK(info.st_mode)) return EntryKind::Link;
  if (S_ISDIR(info.st_mode)) return EntryKind::Folder;
  return EntryKind::Other;
}

QString EntryPath(const GuardedFolder& folder, const QString& name) {
  return decoded(folder.entryPath(encoded(name)));
}

QString EntryLinkRefusal(const GuardedFolder& folder, const QString& name) {
  return EntryPath(folder, name) + QStringLiteral(" is a symbolic link") + QLatin1String(folder.linkRefusal());
}

QStringList EntryNames(const GuardedFolder& folder) {
  QStringList names;
  // The listing gets a descriptor of its own: closedir closes it.
  const int own = folder.descriptor() >= 0 ? ::fcntl(folder.descriptor(), F_DUPFD_CLOEXEC, 0) : -1;
  if (own < 0) return names;
  DIR* entries = ::fdopendir(own);
  if (entries == nullptr) {
    ::close(own);
    return names;
  }
  ::rewinddir(entries);
  while (const dirent* entry = ::readdir(entries)) {
    const QString name = QFile::decodeName(entry->d_name);
    if (name != QLatin1String(".") && name != QLatin1String("..")) names << name;
  }
  ::closedir(entries);
  // Callers get names in QString sort order, not in directory order.
  names.sort();
  return names;
}

QString FirstLinkBelow(const GuardedFolder& folder) {
  if (folder.descriptor() < 0) return QString();
  // openat of "." gives a new descriptor that the walk owns and closes, leaving the folder's own
  // descriptor open.
  const int own = ::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return own < 0 ? QString() : firstLinkIn(own, QString(), 0);
}
