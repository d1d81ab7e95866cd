/*
 * Copies shipped folders into the configuration folder one file at a time. A file that already
 * exists at the target is skipped, so the user's copies stay as they are.
 */
#include "ide/shell/core/project/shipped_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

int CopyTreeWithoutOverwrite(const QString& from, const QString& to) {
  QDir source(from);
  if (!source.exists()) return 0;
  int copied = 0;
  QDir().mkpath(to);
  QDirIterator walk(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (walk.hasNext()) {
    QString path = walk.next();
    QFileInfo info = walk.fileInfo();
    QString target = to + QLatin1Char('/') + source.relativeFilePath(path);
    // A link to a folder is neither made nor entered. Empty folders are still created.
    if (info.isDir() && !info.isSymLink()) {
      QDir().mkpath(target);
    } else if (info.isFile() && !QFileInfo::exists(target)) {
      QDir().mkpath(QFileInfo(target).absolutePath());
      // A failed copy is not counted, so the result counts only files that arrived.
      if (QFile::copy(path, target)) ++copied;
    }
  }
  return copied;
}

void CopyShippedLibraries(const QString& executableFolder, const QString& configFolder) {
  // Makes sure exactly one '/' separates the folder from the subfolder names.
  QString config = configFolder.endsWith(QLatin1Char('/')) ? configFolder : configFolder + QLatin1Char('/');
  CopyTreeWithoutOverwrite(executableFolder + QStringLiteral("/DriversI2C"), config + QStringLiteral("DriversI2C"));
  CopyTreeWithoutOverwrite(executableFolder + QStringLiteral("/Resources/HWProfiles"), config + QStringLiteral("HWProfiles"));
}
