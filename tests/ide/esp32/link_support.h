// Links that lead out of a project to a folder of someone else's, and what
// that folder holds, for the tests of the writers that must never follow one.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/stat.h>

#include <map>

#include "ide/support/file_bytes.h"
#include "ide/support/qt_text.h"

// The permission bits of a file or folder itself (a link is not followed).
inline unsigned ModeOf(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777u : 07777u;
}

inline void SetMode(const QString& path, unsigned mode) {
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << Text(path);
}

// Every entry below a folder, the folder included (""), with its mode and,
// for a file, its content.
inline std::map<QString, QByteArray> Snapshot(const QString& folder) {
  std::map<QString, QByteArray> entries;
  entries[""] = QByteArray::number(ModeOf(folder), 8);
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QByteArray value = QByteArray::number(ModeOf(path), 8);
    if (QFileInfo(path).isFile()) value += " " + ReadBytes(path);
    entries[QDir(folder).relativeFilePath(path)] = value;
  }
  return entries;
}
