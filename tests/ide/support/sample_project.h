// The sample project of the shell's tests (tests/ide/shell_views/sample/Demo),
// copied into a folder so a test may change it.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Copies the sample into folder/Demo and returns its project file.
inline QString CopySampleProject(const QString& folder) {
  const QString sample = QStringLiteral(ZORV_TEST_SOURCE_DIR "/tests/ide/shell_views/sample/Demo");
  QDirIterator walk(sample, QDir::Files, QDirIterator::Subdirectories);
  while (walk.hasNext()) {
    QString from = walk.next();
    QString to = folder + QStringLiteral("/Demo/") + QDir(sample).relativeFilePath(from);
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::copy(from, to);
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  }
  return folder + QStringLiteral("/Demo/Demo.zpr");
}
