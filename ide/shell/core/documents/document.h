// One open document of an editor, whatever it holds: the project node and
// file it belongs to, whether it was edited since it was last read or written,
// a revision that grows with every change, and what was last read from or
// written to disk. An editor area derives its own document from TDocument,
// keeps its content there (text, image, sprite, map, song) and says how the
// content becomes the file's bytes and back (Encode, Decode). The set that
// owns the documents (document_set.h) does the reading, the staged writing,
// reloading, renaming, closing and the questions before closing.
//
//   class TSongDocument : public TDocument {
//    public:
//     using TDocument::TDocument;
//     TSong Song;                       // the view edits it, then calls NoteEdited()
//    protected:
//     bool Encode(QByteArray& bytes, QString& error) const override;
//     bool Decode(const QByteArray& bytes, QString& error) override;
//   };
//
// Errors as everywhere under documents/ (close_round.h): Encode and Decode
// answer false with a message; an exception they let through is caught by the
// set and reported as that read's or write's failure.
//
// GUI thread only.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

#include "ide/shell/core/staged_write.h"

class TDocument;

// The side of a document set its documents report edits to.
class TDocumentEvents {
 public:
  virtual void DocumentEdited(TDocument& document) = 0;

 protected:
  ~TDocumentEvents() = default;
};

// What reading a document's file came to.
enum class TDocumentRead {
  Read,         // read and decoded
  TooLarge,     // over the set's limit; nothing read
  Unreadable,   // missing, not a regular file, or the read failed
  Undecodable,  // read, but Decode refused it
};

class TDocument {
 public:
  TDocument(int32_t nodeId, QString path);
  virtual ~TDocument() = default;
  TDocument(const TDocument&) = delete;
  TDocument& operator=(const TDocument&) = delete;

  // The project node the document belongs to; -1 for a file outside the project.
  int32_t NodeId() const { return nodeId_; }
  // Absolute path of the file.
  const QString& FilePath() const { return path_; }
  // In questions and captions; the file name unless the editor says otherwise.
  virtual QString Name() const;

  // Edited since the last load, save or reload.
  bool Modified() const { return modified_; }
  // Grows with every edit, load and reload: a result computed from the
  // content is current while the revision is still the one it was computed at.
  uint64_t Revision() const { return revision_; }
  // The file could not be read when the document was opened (it opened with
  // the content it was made with). Saving it replaces the file, which the set
  // does only when the user agrees.
  bool LoadFailed() const { return loadFailed_; }

  // Bytes of the file as last read or written (as found when the document
  // was opened without reading it); 0 when there was no file.
  int64_t FileSize() const { return fileSize_; }
  // The file's modification time as last read or written, or as found when
  // the document was opened without reading it; invalid when there was no file.
  const QDateTime& DiskTime() const { return diskTime_; }
  // The file's size or time differ from those (it was changed, removed, or
  // made where there was none).
  bool ChangedOnDisk() const;
  // A save would write over a change made on disk since then: a regular
  // file whose size or time differ, or one where there was none. The set's
  // save asks first. A file that is gone (or is no longer a regular file)
  // holds nothing to lose: the save writes it anew.
  bool SavingOverwritesChange() const;
  // The file's path is a symbolic link now that it was not when the
  // document last read or wrote it, or one that leads elsewhere now (a
  // branch switch or a pull may commit one where a file was): where it
  // leads; empty otherwise. The set neither reloads nor saves such a
  // document through the link (RefuseNewLink). A file the user opened
  // through a link keeps being saved through it: the file the link names
  // gets the content, the link stays (staged_write.h).
  QString NewLinkTarget() const;
  // True, with the reason naming where the link leads, when NewLinkTarget
  // has one.
  bool RefuseNewLink(QString& reason) const;

  // Called after every change of the content (by the view, or by code that
  // changed it): the document is modified and its set's observers are told.
  // Changes made while the content is being loaded are no edits.
  void NoteEdited();

 protected:
  // The bytes a save writes. False with a message when the content cannot be written.
  virtual bool Encode(QByteArray& bytes, QString& error) const = 0;
  // Replaces the content with a file's bytes. False with a message when they
  // do not make a content of this kind; the content should then be left as it
  // was (a reload that fails must lose nothing).
  virtual bool Decode(const QByteArray& bytes, QString& error) = 0;
  // After NoteEdited marked the document (before observers hear of it).
  virtual void Edited() {}
  // After the content was loaded (opened from disk or not, reloaded).
  virtual void Loaded() {}

  // A document that joins the project (an import) or leaves it (saved as a
  // file outside it) takes the node it now belongs to (-1: none).
  void SetNodeId(int32_t nodeId) { nodeId_ = nodeId; }
  // The user chose not to save and the editor keeps showing the content: it
  // counts as unmodified from now on (nothing is written).
  void NoteDiscarded() { modified_ = false; }

  // While set, changes of the content are not edits (a load replacing it).
  bool Loading() const { return loading_; }
  // Runs body as part of a load: edits it causes are not counted as the user's.
  template <typename Body>
  void AsLoad(Body body) {
    const bool was = loading_;
    loading_ = true;
    body();
    loading_ = was;
  }

 private:
  template <typename>
  friend class TDocumentSet;

  // Reads the file (at most maxBytes) and decodes it. `problem` is the read's
  // or the decoder's message for anything but Read.
  TDocumentRead ReadFromDisk(int64_t maxBytes, QString& problem);
  // A load without a file: the content as it was made, not modified.
  void LoadedEmpty();
  // Encodes and writes through a staged write (the old file stays whole when
  // it fails). False with a message; the document is then still modified.
  bool WriteToDisk(QString& error);
  // Takes the file's size, time and link as they are now (nothing there: 0,
  // invalid, no link).
  void RecordDisk();
  // A rename moves the file, a link with it: a document read from a plain
  // file still expects one at its new path; one read through a link takes
  // the moved link as it is now. The new folder is taken as it is: the IDE
  // has just moved the file there.
  void SetPath(const QString& path) {
    path_ = path;
    const TPathLink now = TPathLink::Of(path_);
    if (link_.IsLink) {
      link_ = now;
    } else {
      link_.Folder = now.Folder;
    }
  }

  TDocumentEvents* events_ = nullptr;
  int32_t nodeId_;
  QString path_;
  bool modified_ = false;
  bool loading_ = false;
  bool loadFailed_ = false;
  uint64_t revision_ = 0;
  int64_t fileSize_ = 0;
  QDateTime diskTime_;
  TPathLink link_;  // as last read or written
};
