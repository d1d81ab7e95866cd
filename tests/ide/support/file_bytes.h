// A file's bytes for comparisons in tests.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The whole file; "<missing>" when it cannot be read.
inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
