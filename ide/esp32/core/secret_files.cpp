/*
 * ToolMadeSecret keeps one owner-only folder and one file name across its calls: Prepare opens the
 * folder and clears the old file, Finish fixes the file's mode, and Remove deletes it. Each
 * failure reports the folder's last error.
 */
#include "ide/esp32/core/secret_files.h"

#include <QFile>
#include <QFileInfo>

bool ToolMadeSecret::Prepare(const GuardedFolder& project, const QString& relative, QString& error) {
  const QFileInfo file(relative);
  name_ = QFile::encodeName(file.fileName()).toStdString();
  // relative is split into a folder part and a file name; the folder part is opened below the
  // project, and the name is checked and then removed.
  if (folder_.openBelow(project, QFile::encodeName(file.path()).toStdString(), FolderGuard::OwnerOnly) &&
      folder_.checkEntry(name_) && folder_.removeEntry(name_)) {
    return true;
  }
  error = QFile::decodeName(QByteArray::fromStdString(folder_.error()));
  return false;
}

bool ToolMadeSecret::Finish(QString& error) {
  // Without an open folder, that is before a successful open, Finish fails and Remove does
  // nothing.
  if (folder_.descriptor() >= 0 && folder_.makeEntryOwnerOnly(name_)) return true;
  error = QFile::decodeName(QByteArray::fromStdString(folder_.error()));
  return false;
}

void ToolMadeSecret::Remove() {
  if (folder_.descriptor() >= 0) folder_.removeEntry(name_);
}
