/*
 * Converts between the backslash paths the project file stores and the host's '/' paths, builds
 * the keys lookups compare, finds stored paths on disk whatever their letter case, and checks that
 * a path stays within a folder. The functions keep no state. RelativePathKey and
 * ResolveUnderFolder are built from the separator conversions and AsciiUpper. IsInsideFolderOnDisk
 * runs the plain text check of IsInsideFolder before it resolves links.
 */
#include "ide/shell/core/project/project_paths.h"

#include <QDir>
#include <QFileInfo>

QString RelativeToHost(const QString& relativePath) {
  QString result = relativePath;
  result.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return result;
}

QString HostToRelative(const QString& hostRelativePath) {
  QString result = hostRelativePath;
  result.replace(QLatin1Char('/'), QLatin1Char('\\'));
  return result;
}

QString ShownRelativePath(const QString& relativePath) { return QDir::toNativeSeparators(RelativeToHost(relativePath)); }

QString JoinRelative(const QString& parentRelativePath, const QString& name) {
  if (parentRelativePath.isEmpty()) return name;
  return parentRelativePath + QLatin1Char('\\') + name;
}

QString AsciiUpper(const QString& text) {
  QString result = text;
  for (QChar& c : result) {
    // Subtracting 32 moves 'a'..'z' onto 'A'..'Z'; letters outside ASCII, such as 'é', keep their
    // case.
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
  }
  return result;
}

QString RelativePathKey(const QString& relativePath) {
  QString key = HostToRelative(relativePath);
  // For example "Code//main.zrv" becomes "Code\\main.zrv" with two backslashes, then
  // "Code\main.zrv", and the key is "CODE\MAIN.ZRV".
  key.replace(QLatin1String("\\\\"), QLatin1String("\\"));
  return AsciiUpper(key);
}

QString ResolveUnderFolder(const QString& folder, const QString& relativePath) {
  QString current = QDir::cleanPath(folder);
  const QStringList parts = RelativeToHost(relativePath).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    QString candidate = current + QLatin1Char('/') + part;
    // "." and ".." pass through unchanged. The folder is listed only when the exact name is
    // missing, so an exact match beats a match that ignores case. The first matching entry in name
    // order is taken, and with no match the name is kept as given.
    if (part != QLatin1String(".") && part != QLatin1String("..") && !QFileInfo::exists(candidate)) {
      const QStringList entries =
          QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
      for (const QString& entry : entries) {
        if (AsciiUpper(entry) == AsciiUpper(part)) {
          candidate = current + QLatin1Char('/') + entry;
          break;
        }
      }
    }
    current = candidate;
  }
  // Cleaning folds the kept ".." steps: folder "/p" with "Code\..\x" gives "/p/x".
  return QDir::cleanPath(current);
}

bool IsInsideFolder(const QString& path, const QString& folder) {
  if (folder.isEmpty() || path.isEmpty()) return false;
  QString root = QDir::cleanPath(QDir(folder).absolutePath());
  QString target = QDir::cleanPath(QDir(root).absoluteFilePath(path));
  // The trailing '/' keeps "/p/proj2/a" from counting as inside "/p/proj". The size check rejects
  // the folder itself.
  if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
  return target.startsWith(root) && target.size() > root.size();
}

bool IsInsideFolderOnDisk(const QString& path, const QString& folder) {
  if (!IsInsideFolder(path, folder)) return false;
  const QString root = QFileInfo(folder).canonicalFilePath();
  if (root.isEmpty()) return false;
  // The walk starts from the folder that holds path, because path may not exist yet. It climbs
  // until a folder resolves, and it fails at the filesystem root.
  QString above = QFileInfo(QDir::cleanPath(QDir(folder).absoluteFilePath(path))).absolutePath();
  QString resolved = QFileInfo(above).canonicalFilePath();
  while (resolved.isEmpty()) {
    const QString up = QFileInfo(above).absolutePath();
    if (up == above) return false;
    above = up;
    resolved = QFileInfo(above).canonicalFilePath();
  }
  // Resolved forms are compared, so a folder link that leads out of the project fails here even
  // though the text check passed.
  return resolved == root || IsInsideFolder(resolved, root);
}

bool IsAbsoluteRelativePath(const QString& relativePath) {
  if (relativePath.startsWith(QLatin1Char('/')) || relativePath.startsWith(QLatin1Char('\\'))) return true;
  // "C:" or "c:\x" count; a single letter does not.
  return relativePath.size() >= 2 && relativePath[1] == QLatin1Char(':') && relativePath[0].isLetter();
}

int64_t SizeOnDisk(const QString& path) {
  QFileInfo info(path);
  // A folder or a missing path both give -1.
  return info.exists() && info.isFile() ? info.size() : -1;
}
