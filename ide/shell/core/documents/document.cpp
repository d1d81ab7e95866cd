/*
 * Reads, checks and writes one document's file. Each read or write takes a record of the file's
 * size, modification time and link, and later checks compare the file as it is now with that
 * record. ReadFromDisk runs Decode under AsLoad, so changes made by the load only raise the
 * revision. WriteToDisk runs Encode and then a staged write. Only a read or write that succeeds
 * clears the modified and load-failed marks and takes a new record.
 */
#include "ide/shell/core/documents/document.h"

#include <QFileInfo>

#include "ide/shell/core/guarded_call.h"
#include "ide/shell/core/staged_write.h"

TDocument::TDocument(int32_t nodeId, QString path) : nodeId_(nodeId), path_(std::move(path)) {}

QString TDocument::Name() const { return QFileInfo(path_).fileName(); }

bool TDocument::ChangedOnDisk() const {
  const QFileInfo file(path_);
  const bool there = !path_.isEmpty() && file.exists();
  // No valid time means no file was there at the last record, so any file there now counts as a
  // change, for example one created at the path of a new document.
  if (!diskTime_.isValid()) return there;
  return !there || file.size() != fileSize_ || file.lastModified() != diskTime_;
}

bool TDocument::SavingOverwritesChange() const {
  return !path_.isEmpty() && QFileInfo(path_).isFile() && ChangedOnDisk();
}

QString TDocument::NewLinkTarget() const { return ::NewLinkTarget(path_, link_); }

bool TDocument::RefuseNewLink(QString& reason) const {
  const QString target = NewLinkTarget();
  if (target.isEmpty()) return false;
  reason = NewLinkRefusal(path_, target);
  return true;
}

void TDocument::NoteEdited() {
  ++revision_;
  // During AsLoad only the revision moves: the load neither marks the document modified nor tells
  // the edit hook or observers.
  if (loading_) return;
  modified_ = true;
  Edited();
  if (events_ != nullptr) events_->DocumentEdited(*this);
}

void TDocument::RecordDisk() {
  const QFileInfo file(path_);
  const bool there = !path_.isEmpty() && file.exists();
  fileSize_ = there ? file.size() : 0;
  diskTime_ = there ? file.lastModified() : QDateTime();
  link_ = TPathLink::Of(path_);
}

void TDocument::LoadedEmpty() {
  ++revision_;
  modified_ = false;
  Loaded();
}

TDocumentRead TDocument::ReadFromDisk(int64_t maxBytes, QString& problem) {
  // Taken before the read: a change made while it reads is seen as a change
  // (asked about), never taken for what was read.
  const QFileInfo before(path_);
  const int64_t sizeBefore = before.size();
  const QDateTime timeBefore = before.lastModified();
  const TPathLink linkBefore = TPathLink::Of(path_);
  QByteArray bytes;
  switch (ReadRegularFile(path_, maxBytes, &bytes, &problem)) {
    case ReadStatus::Ok:
      break;
    case ReadStatus::TooLarge:
      return TDocumentRead::TooLarge;
    case ReadStatus::NotRegular:
    case ReadStatus::Failed:
      return TDocumentRead::Unreadable;
  }
  bool decoded = false;
  AsLoad([&] {
    RunGuarded([&] { decoded = Decode(bytes, problem); }, [&problem](const QString& text) { problem = text; });
  });
  // Raised even when Decode refuses, so a result computed before this attempt no longer counts as
  // current.
  ++revision_;
  if (!decoded) return TDocumentRead::Undecodable;
  modified_ = false;
  loadFailed_ = false;
  // The record is the state taken before the read, not the file as it is now.
  fileSize_ = sizeBefore;
  diskTime_ = timeBefore;
  link_ = linkBefore;
  Loaded();
  return TDocumentRead::Read;
}

bool TDocument::WriteToDisk(QString& error) {
  // Again at the write: a link may have come while a question was open.
  if (RefuseNewLink(error)) return false;
  QByteArray bytes;
  bool encoded = false;
  RunGuarded([&] { encoded = Encode(bytes, error); }, [&error](const QString& text) {
    error = text;
  });
  // Nothing is updated on failure: the document stays modified, and the disk record stays that of
  // the last read or write.
  if (!encoded || !WriteFileStaged(path_, bytes, &error)) return false;
  modified_ = false;
  loadFailed_ = false;
  // Taken after the write, so this save's own size and time are not seen later as a change on
  // disk.
  RecordDisk();
  return true;
}
