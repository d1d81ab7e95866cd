#include "ide/shell/core/staged_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

#include "platform/bounded_file.h"
#include "platform/files.h"
#include "platform/staged_file.h"

bool WriteFileStaged(const QString& path, const QByteArray& data, QString* error) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  StagedFile file(QFile::encodeName(path).toStdString());
  bool written = file.open() && file.write(data.constData(), static_cast<size_t>(data.size())) && file.commit();
  if (!written && error != nullptr) *error = QString::fromStdString(file.errorText());
  return written;
}

TPathLink TPathLink::Of(const QString& path) {
  TPathLink link;
  const QFileInfo file(path);
  if (path.isEmpty() || !file.isSymLink()) return link;
  link.IsLink = true;
  link.LeadsTo = file.canonicalFilePath();
  if (link.LeadsTo.isEmpty()) link.LeadsTo = file.symLinkTarget();
  if (link.LeadsTo.isEmpty()) link.LeadsTo = path;  // never empty for a link
  return link;
}

QString NewLinkTarget(const QString& path, const TPathLink& recorded) {
  const TPathLink now = TPathLink::Of(path);
  if (!now.IsLink || (recorded.IsLink && now.LeadsTo == recorded.LeadsTo)) return QString();
  return now.LeadsTo;
}

QString NewLinkRefusal(const QString& path, const QString& target) {
  return QStringLiteral("%1 has become a symbolic link to %2 since the IDE last read or saved it; the IDE does not "
                        "follow such a link")
      .arg(path, target);
}

namespace {

// One of the platform's guarded writers (WriteOwnerOnlyFile, WriteFileNoLinks).
using GuardedWrite = bool (*)(const std::string& path, const void* data, unsigned long size, int guardedFolders,
                              std::string* error);

bool WriteGuarded(GuardedWrite write, const QString& path, const QByteArray& data, int guardedFolders,
                  QString* error) {
  std::string reason;
  const bool written = write(QFile::encodeName(path).toStdString(), data.constData(),
                             static_cast<unsigned long>(data.size()), guardedFolders, &reason);
  if (!written && error != nullptr) *error = QFile::decodeName(QByteArray::fromStdString(reason));
  return written;
}

}  // namespace

bool WriteOwnerOnlyFileStaged(const QString& path, const QByteArray& data, int guardedFolders, QString* error) {
  return WriteGuarded(WriteOwnerOnlyFile, path, data, guardedFolders, error);
}

bool WriteFileNoLinksStaged(const QString& path, const QByteArray& data, int guardedFolders, QString* error) {
  return WriteGuarded(WriteFileNoLinks, path, data, guardedFolders, error);
}

int FoldersBelow(const QString& root, const QString& path) {
  return ::FoldersBelow(QFile::encodeName(root).toStdString(), QFile::encodeName(path).toStdString());
}

bool WriteProjectFileStaged(const QString& projectFolder, const QString& path, const QByteArray& data,
                            QString* error) {
  return WriteFileNoLinksStaged(path, data, FoldersBelow(projectFolder, path), error);
}

ReadStatus ReadRegularFile(const QString& path, qint64 limit, QByteArray* data, QString* error) {
  data->clear();
  std::string bytes;
  const FileReadStatus status =
      ::ReadRegularFile(QFile::encodeName(path).toStdString(), static_cast<uint64_t>(std::max<qint64>(limit, 0)), bytes);
  auto fail = [error](ReadStatus result, const QString& text) {
    if (error != nullptr) *error = text;
    return result;
  };
  switch (status.kind) {
    case FileReadStatus::Ok:
      *data = QByteArray::fromStdString(bytes);
      return ReadStatus::Ok;
    case FileReadStatus::NotRegular:
      return fail(ReadStatus::NotRegular, QStringLiteral("not a regular file"));
    case FileReadStatus::TooLarge:
      return fail(ReadStatus::TooLarge, QStringLiteral("larger than %1 bytes").arg(limit));
    case FileReadStatus::NotFound:
    case FileReadStatus::CannotRead:
      break;
  }
  return fail(ReadStatus::Failed, status.error != 0 ? QString::fromLocal8Bit(std::strerror(status.error))
                                                    : QStringLiteral("the file ended early"));
}

bool ReadWholeFile(const QString& path, QByteArray* data, QString* error) {
  return ReadRegularFile(path, kMaxIdeFileBytes, data, error) == ReadStatus::Ok;
}
