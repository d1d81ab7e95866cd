#include "ide/shell/core/staged_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#include "platform/staged_file.h"

bool WriteFileStaged(const QString& path, const QByteArray& data, QString* error, unsigned mode) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  StagedFile file(QFile::encodeName(path).toStdString());
  bool written = file.open(mode) && file.write(data.constData(), static_cast<size_t>(data.size())) && file.commit();
  if (!written && error != nullptr) *error = QString::fromLocal8Bit(std::strerror(file.error()));
  return written;
}

bool ReadWholeFile(const QString& path, QByteArray* data, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error != nullptr) *error = file.errorString();
    return false;
  }
  *data = file.readAll();
  return true;
}
