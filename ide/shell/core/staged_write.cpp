#include "ide/shell/core/staged_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/staged_file.h"

bool WriteFileStaged(const QString& path, const QByteArray& data, QString* error, unsigned mode) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  StagedFile file(QFile::encodeName(path).toStdString());
  bool written = file.open(mode) && file.write(data.constData(), static_cast<size_t>(data.size())) && file.commit();
  if (!written && error != nullptr) *error = QString::fromLocal8Bit(std::strerror(file.error()));
  return written;
}

ReadStatus ReadRegularFile(const QString& path, qint64 limit, QByteArray* data, QString* error) {
  data->clear();
  auto fail = [error](ReadStatus status, const QString& text) {
    if (error != nullptr) *error = text;
    return status;
  };
  // Not blocking: opening a FIFO would otherwise wait for a writer.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return fail(ReadStatus::Failed, QString::fromLocal8Bit(std::strerror(errno)));
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(ReadStatus::NotRegular, QStringLiteral("not a regular file"));
  }
  if (info.st_size > limit) {
    ::close(fd);
    return fail(ReadStatus::TooLarge, QStringLiteral("larger than %1 bytes").arg(limit));
  }
  // The size may change while reading: never more than the limit is kept.
  data->resize(static_cast<qsizetype>(std::min<qint64>(info.st_size, limit)) + 1);
  qint64 filled = 0;
  for (;;) {
    if (filled == data->size()) {
      if (filled > limit) break;
      data->resize(static_cast<qsizetype>(std::min<qint64>(filled * 2 + 4096, limit + 1)));
    }
    const ssize_t got = ::read(fd, data->data() + filled, static_cast<size_t>(data->size() - filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int readError = errno;
      ::close(fd);
      data->clear();
      return fail(ReadStatus::Failed, QString::fromLocal8Bit(std::strerror(readError)));
    }
    if (got == 0) break;
    filled += got;
  }
  ::close(fd);
  if (filled > limit) {
    data->clear();
    return fail(ReadStatus::TooLarge, QStringLiteral("larger than %1 bytes").arg(limit));
  }
  data->resize(static_cast<qsizetype>(filled));
  return ReadStatus::Ok;
}

bool ReadWholeFile(const QString& path, QByteArray* data, QString* error) {
  return ReadRegularFile(path, kMaxIdeFileBytes, data, error) == ReadStatus::Ok;
}
