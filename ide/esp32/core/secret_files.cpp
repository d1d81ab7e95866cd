#include "ide/esp32/core/secret_files.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr mode_t kGroupAndOthers = S_IRWXG | S_IRWXO;

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

bool CloseFolderToOthers(const QString& folder, QString& error) {
  const QByteArray path = QFile::encodeName(folder);
  struct stat info;
  if (::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = QStringLiteral("not a folder: ") + folder;
    return false;
  }
  if ((info.st_mode & kGroupAndOthers) != 0 && ::chmod(path.constData(), info.st_mode & ~kGroupAndOthers & 07777) != 0) {
    error = QStringLiteral("cannot close the folder ") + folder + QStringLiteral(" to others: ") + reason(errno);
    return false;
  }
  if (::stat(path.constData(), &info) != 0 || (info.st_mode & kGroupAndOthers) != 0) {
    error = QStringLiteral("the folder ") + folder + QStringLiteral(" stays open to others");
    return false;
  }
  return true;
}

bool MakeSecretFile(const QString& path, QString& error) {
  const QByteArray name = QFile::encodeName(path);
  struct stat info;
  if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
    error = QStringLiteral("not a regular file: ") + path;
    return false;
  }
  if (::chmod(name.constData(), kSecretFileMode) != 0) {
    error = QStringLiteral("cannot make ") + path + QStringLiteral(" readable by its owner only: ") + reason(errno);
    return false;
  }
  if (::stat(name.constData(), &info) != 0 || (info.st_mode & 07777) != kSecretFileMode) {
    error = path + QStringLiteral(" stays readable by others");
    return false;
  }
  return true;
}
