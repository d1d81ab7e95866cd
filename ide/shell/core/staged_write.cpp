/*
 * Adapts the platform's staged and guarded writers and its bounded reader to Qt strings. Paths are
 * converted with QFile::encodeName, and the platform's failure texts come back as QString
 * messages. TPathLink records where a path and its folder resolve at one moment. NewLinkTarget
 * compares that record with the present to find a link that has appeared or moved, and
 * NewLinkRefusal and FolderLeadsElsewhereRefusal word the refusal. ReadRegularFile maps the
 * platform's read status to ReadStatus with a message.
 */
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
  // The result of mkpath is not checked; a folder that cannot be made shows up as a failure of
  // open.
  QDir().mkpath(QFileInfo(path).absolutePath());
  StagedFile file(QFile::encodeName(path).toStdString());
  // Short-circuit order: write runs only after open succeeds and commit only after write, so a
  // failure never commits.
  bool written = file.open() && file.write(data.constData(), static_cast<size_t>(data.size())) && file.commit();
  if (!written && error != nullptr) *error = QString::fromStdString(file.errorText());
  return written;
}

TPathLink TPathLink::Of(const QString& path) {
  TPathLink link;
  // An empty path gives a non-link with empty LeadsTo and Folder.
  if (path.isEmpty()) return link;
  const QFileInfo file(path);
  // canonicalFilePath is empty for a folder that does not exist, which leaves Folder empty.
  link.Folder = QFileInfo(file.absolutePath()).canonicalFilePath();
  if (!file.isSymLink()) return link;
  link.IsLink = true;
  link.LeadsTo = file.canonicalFilePath();
  // A dangling link has no canonical path, so its own target is used; failing that, the path
  // itself.
  if (link.LeadsTo.isEmpty()) link.LeadsTo = file.symLinkTarget();
  if (link.LeadsTo.isEmpty()) link.LeadsTo = path;  // never empty for a link
  return link;
}

QString NewLinkTarget(const QString& path, const TPathLink& recorded) {
  const TPathLink now = TPathLink::Of(path);
  // A link now, where none was recorded or the recorded one led elsewhere: recorded /a/x and now
  // /b/x gives /b/x. An unchanged link falls through to the folder check.
  if (now.IsLink && !(recorded.IsLink && now.LeadsTo == recorded.LeadsTo)) return now.LeadsTo;
  // A folder on the way that leads elsewhere now. Nothing recorded, or no
  // folder there now: nothing to follow.
  if (recorded.Folder.isEmpty() || now.Folder.isEmpty() || now.Folder == recorded.Folder) return QString();
  // The same file name in the folder's new resolved place, e.g. /real/new plus main.zxr.
  return now.Folder + QLatin1Char('/') + QFileInfo(path).fileName();
}

namespace {

// The nearest folder on the way to path that is a symbolic link; empty when
// there is none.
QString LinkOnTheWay(const QString& path) {
  // Starts at the path's folder, not at the path itself.
  QString folder = QFileInfo(path).absolutePath();
  for (;;) {
    if (QFileInfo(folder).isSymLink()) return folder;
    const QString parent = QFileInfo(folder).absolutePath();
    // Ends at the file-system root, whose absolutePath is itself.
    if (parent == folder) return QString();
    folder = parent;
  }
}

}  // namespace

QString NewLinkRefusal(const QString& path, const QString& target) {
  // A path that is itself a link, or one with no linked folder found on the way, gets the message
  // about the file.
  const QString link = QFileInfo(path).isSymLink() ? QString() : LinkOnTheWay(path);
  if (!link.isEmpty()) {
    return QStringLiteral("%1 now leads to %2 through the symbolic link %3, which it did not when the IDE last read "
                          "or saved it; the IDE does not follow such a link")
        .arg(path, target, link);
  }
  return QStringLiteral("%1 has become a symbolic link to %2 since the IDE last read or saved it; the IDE does not "
                        "follow such a link")
      .arg(path, target);
}

TPathLink FolderLinkOf(const QString& path) { return TPathLink::Of(QFileInfo(path).absolutePath()); }

QString FolderLeadsElsewhereRefusal(const QString& path, const TPathLink& recorded) {
  if (recorded.Folder.isEmpty()) return QString();
  // The folder is passed as the path, so the record from FolderLinkOf is compared with the
  // folder's present TPathLink; the file name is appended to the new folder target.
  const QString target = NewLinkTarget(QFileInfo(path).absolutePath(), recorded);
  if (target.isEmpty()) return QString();
  return NewLinkRefusal(path, target + QLatin1Char('/') + QFileInfo(path).fileName());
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
  // The platform's reason is decoded as a file-name encoding.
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
  // A path not below the project counts 0 folders, so no folder is guarded.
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
  // NotFound and CannotRead both become Failed, with the errno text, or "the file ended early"
  // when errno is 0.
  return fail(ReadStatus::Failed, status.error != 0 ? QString::fromLocal8Bit(std::strerror(status.error))
                                                    : QStringLiteral("the file ended early"));
}

bool ReadWholeFile(const QString& path, QByteArray* data, QString* error) {
  // Only Ok counts as success, and ReadRegularFile clears data first, so a failed read leaves it
  // empty.
  return ReadRegularFile(path, kMaxIdeFileBytes, data, error) == ReadStatus::Ok;
}
