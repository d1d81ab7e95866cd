/*
 * Records a whole file's state as one of four kinds and compares two such records. A record of
 * content also keeps the SHA-256 digest of the bytes. At reads the file through the bounded
 * regular-file reader, limited to kMaxIdeFileBytes. The question and console-line helpers build
 * their texts from the documents' shared wording.
 */
#include "ide/shell/core/file_version.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <string>

#include "ide/shell/core/documents/document_set.h"
#include "ide/shell/core/staged_write.h"
#include "platform/bounded_file.h"

TFileVersion TFileVersion::Missing() {
  TFileVersion version;
  version.state_ = State::Missing;
  return version;
}

TFileVersion TFileVersion::Of(const QByteArray& bytes) {
  TFileVersion version;
  version.state_ = State::Content;
  version.digest_ = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
  return version;
}

TFileVersion TFileVersion::Unreadable() {
  TFileVersion version;
  version.state_ = State::Unreadable;
  return version;
}

TFileVersion TFileVersion::At(const QString& path) {
  std::string bytes;
  const FileReadStatus status =
      ReadRegularFile(QFile::encodeName(path).toStdString(), static_cast<uint64_t>(kMaxIdeFileBytes), bytes);
  // NotFound alone means Missing; every status other than Ok and NotFound makes the version
  // Unreadable.
  switch (status.kind) {
    case FileReadStatus::Ok: return Of(QByteArray::fromStdString(bytes));
    case FileReadStatus::NotFound: return Missing();
    default: return Unreadable();
  }
}

bool TFileVersion::ChangedIn(const TFileVersion& now) const {
  // For example, content was recorded and the file has since been deleted: now is Missing, the
  // answer is false, and the write goes ahead.
  if (state_ == State::None || now.state_ == State::Missing) return false;
  // What could not be read cannot be compared: it counts as a change.
  if (state_ == State::Unreadable || now.state_ == State::Unreadable) return true;
  // The defaulted equality compares state and digest, so a recorded Missing against Content now
  // counts as a change.
  return !(*this == now);
}

QString OverwriteChangedFileQuestion(const QString& kindWord, const QString& path) {
  return ChangedOnDiskQuestion(kindWord).replace(QLatin1String("{name}"), QFileInfo(path).fileName());
}

QString KeptChangedFileLine(const QString& path, const QString& unsaved) {
  return path + QStringLiteral(" changed on disk and was left as it is: ") + unsaved;
}
