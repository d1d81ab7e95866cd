// The open documents of one editor area and the rules for them: opening
// (reading the file within a size limit), saving (a staged write: a failed
// save keeps the old file and the edits; a file changed on disk since it was
// read or written is written over only when the user agrees; one whose path
// has become a symbolic link since is neither written nor read again through
// it, TDocument::NewLinkTarget), save-all, reloading, renaming, closing, and
// the Save / Discard / Cancel round before closing (close_round.h).
// Observers hear of every edit, save, reload, rename and close, on the GUI
// thread.
//
// An editor area uses it with its own document type (a TDocument, document.h)
// and its own texts:
//
//   TDocumentTexts texts;
//   texts.Caption = "Music Editor";
//   texts.Close = {"Save music", "There are unsaved changes in \"{name}\". Save before closing?",
//                  TCloseButtons::YesNoCancel, "Save music", "{error}"};
//   TDocumentSet<TSongDocument> songs(texts);
//   TSongDocument* song = songs.Open(std::make_unique<TSongDocument>(node.Id, node.FullPath), true);
//   ...
//   bool DocumentEditorPort::QueryCloseAll() { return songs.QueryCloseAll(); }
//
// The window keeps its widgets per document (a tab) and forwards its
// operations here; a test drives the same rules without a display. Where an
// editor differs (what counts as unsaved work, what its Save does, what
// save-all leaves alone, what Discard does) it overrides the hooks below, so
// Save, SaveAll, SaveNode and the close round stay one for every editor.
//
// Results, not exceptions (close_round.h): Open answers null, Save, Reload and
// the questions false, each after telling the user through the prompter with
// the editor's texts.
#pragma once

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ide/shell/core/documents/close_round.h"
#include "ide/shell/core/documents/document.h"
#include "ide/shell/core/ide_utils.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/staged_write.h"

// The shell's question about a file changed on disk: the kind word ("File",
// "Image", ...), the name in double quotes ({name} is the placeholder),
// " has changed on disk. Do you want to ", the verb and " it?". A save asks
// whether to overwrite it, a branch switch whether to reload it.
inline QString ChangedOnDiskQuestion(const QString& kindWord, const QString& verb = QStringLiteral("overwrite")) {
  return kindWord + QStringLiteral(" \"{name}\" has changed on disk. Do you want to ") + verb + QStringLiteral(" it?");
}

// An editor's texts for its documents. Placeholders: {path} the file, {name}
// the document's name, {error} the reason, {limit} the size limit in MB.
struct TDocumentTexts {
  // The caption of the warnings about files that cannot be read.
  QString Caption;
  QString TooLarge = QStringLiteral("File too large to open (over {limit} MB): {path}");
  QString CannotRead = QStringLiteral("Error reading {path}: {error}");
  // Asked (Yes/No, with ReplaceUnreadableCaption, else Close.Caption) before a
  // document whose file could not be read replaces that file. Empty: such a
  // document is never written.
  QString ReplaceUnreadable;
  QString ReplaceUnreadableCaption;
  // Asked (Yes/No, with ChangedOnDiskCaption, else Close.Caption) before a
  // save writes over a file that changed on disk since the document read or
  // wrote it; No leaves the document unsaved.
  QString ChangedOnDisk = ChangedOnDiskQuestion(QStringLiteral("File"));
  QString ChangedOnDiskCaption;
  // The question before closing and what a failed save says.
  TCloseTexts Close;
};

// Told of what happens to the documents of a set (GUI thread, synchronously).
template <typename Doc>
class TDocumentObserverOf {
 public:
  virtual ~TDocumentObserverOf() = default;
  virtual void DocumentEdited(Doc&) {}
  virtual void DocumentSaved(Doc&) {}
  // The content was read again from disk; unsaved edits are gone.
  virtual void DocumentReloaded(Doc&) {}
  virtual void DocumentRenamed(Doc&) {}
  // Before the document is freed (its content is still there).
  virtual void DocumentClosing(Doc&) {}
};

template <typename Doc>
class TDocumentSet : private TDocumentEvents {
 public:
  using Observer = TDocumentObserverOf<Doc>;

  explicit TDocumentSet(TDocumentTexts texts, int64_t maxFileBytes = kMaxIdeFileBytes)
      : texts_(std::move(texts)), maxFileBytes_(maxFileBytes) {}
  TDocumentSet(const TDocumentSet&) = delete;
  TDocumentSet& operator=(const TDocumentSet&) = delete;
  virtual ~TDocumentSet() { observers_.clear(); }

  const TDocumentTexts& Texts() const { return texts_; }
  int64_t MaxFileBytes() const { return maxFileBytes_; }
  // A file that cannot be read: refused by Open (the default), or opened with
  // the content the document was made with and marked LoadFailed.
  void SetKeepUnreadable(bool keep) { keepUnreadable_ = keep; }

  // Adds the document; its content is read from the file when `load` is set
  // and the file exists, else it stays as made (a new file). The open
  // document when the node has one already. Null, with a warning and nothing
  // opened, when the file cannot be read (unless unreadable files are kept).
  Doc* Open(std::unique_ptr<Doc> document, bool load) {
    if (document->NodeId() >= 0) {
      if (Doc* open = Find(document->NodeId())) return open;
    }
    const bool fromDisk = load && QFileInfo::exists(document->FilePath());
    QString problem;
    const TDocumentRead read = fromDisk ? document->ReadFromDisk(maxFileBytes_, problem) : TDocumentRead::Read;
    // Not read: what is there now is what a later change is told from.
    if (!fromDisk || read != TDocumentRead::Read) document->RecordDisk();
    if (!fromDisk) document->LoadedEmpty();
    if (read != TDocumentRead::Read) {
      // An unreadable file is not opened as an empty document that a save
      // would write over it.
      WarnRead(read, document->FilePath(), problem);
      if (!keepUnreadable_) return nullptr;
      document->loadFailed_ = true;
      document->LoadedEmpty();
    }
    document->events_ = this;
    documents_.push_back(std::move(document));
    return documents_.back().get();
  }

  Doc* Find(int32_t nodeId) const {
    for (const auto& document : documents_) {
      if (document->NodeId() == nodeId) return document.get();
    }
    return nullptr;
  }
  // In the order they were opened.
  const std::vector<std::unique_ptr<Doc>>& Documents() const { return documents_; }
  bool HasUnsavedChanges() const {
    return std::any_of(documents_.begin(), documents_.end(),
                       [this](const auto& document) { return HoldsUnsavedWork(*document); });
  }

  // The editor's Save of the document (SaveDocument). False, with the
  // failure shown (Close.SaveFailed) and the document still unsaved, when it
  // was not written.
  bool Save(Doc& document) {
    QString error;
    return SaveReported(document, error);
  }
  // Writes the document to its file, without showing a failure: false with
  // its message, or with none when the user declined (to replace a file that
  // did not read, or to write over a file changed on disk since it was read
  // or written). A path that has become a symbolic link since is refused,
  // the message naming where it leads.
  bool Write(Doc& document, QString& error) {
    // Before the questions: no answer makes such a link one to write through.
    if (document.RefuseNewLink(error)) return false;
    if (document.LoadFailed() && !AgreeToReplaceUnreadable(document)) return false;
    if (document.SavingOverwritesChange() && !AgreeToOverwriteChanged(document)) return false;
    return Written(document, error);
  }
  // Save As: writes the document to path, which becomes its file. Onto its
  // own file this is Write; another file was chosen in a save dialog and is
  // written as it is. False with the message (or none, as Write) and the
  // document's file as it was.
  bool WriteAs(Doc& document, const QString& path, QString& error) {
    if (SameFilePath(path, document.FilePath())) return Write(document, error);
    const QString oldPath = document.FilePath();
    const TPathLink oldLink = document.link_;
    Rename(document, path);
    // Chosen in a save dialog: taken as it is, a link included.
    document.link_ = TPathLink::Of(path);
    if (Written(document, error)) return true;
    Rename(document, oldPath);
    document.link_ = oldLink;
    return false;
  }
  // Saves every document with unsaved work in order (SaveDocument), except
  // those left to an explicit Save (a file that did not read), whose names go
  // to `leftAlone`. A failure with a message is shown and the others are
  // still saved; a save that ends without one (the user declined or
  // cancelled a step, or the editor told its failure itself) ends the pass,
  // as Cancel ends a close round. False when anything was not saved.
  bool SaveAll(QStringList* leftAlone = nullptr) {
    bool saved = true;
    // By index: an editor's save may not add or remove documents, but a
    // dialog it shows must not invalidate the walk.
    for (size_t i = 0; i < documents_.size(); ++i) {
      Doc& document = *documents_[i];
      if (!HoldsUnsavedWork(document)) continue;
      if (LeftToExplicitSave(document)) {
        if (leftAlone != nullptr) leftAlone->push_back(document.Name());
        continue;
      }
      QString error;
      if (SaveReported(document, error)) continue;
      if (error.isEmpty()) return false;
      saved = false;
    }
    return saved;
  }
  // The shell's save of one node: its document is saved when it holds
  // unsaved work and is not left to an explicit Save. True when there was
  // nothing to save.
  bool SaveNode(int32_t nodeId) {
    Doc* document = nodeId >= 0 ? Find(nodeId) : nullptr;
    if (document == nullptr || !HoldsUnsavedWork(*document) || LeftToExplicitSave(*document)) return true;
    return Save(*document);
  }
  // Reads the file again, dropping unsaved edits. False, with a warning and
  // the content kept, when it cannot be read or its path has become a
  // symbolic link since it was last read or written.
  bool Reload(Doc& document) {
    QString problem;
    if (document.RefuseNewLink(problem)) {
      WarnRead(TDocumentRead::Unreadable, document.FilePath(), problem);
      return false;
    }
    const TDocumentRead read = document.ReadFromDisk(maxFileBytes_, problem);
    if (read != TDocumentRead::Read) {
      WarnRead(read, document.FilePath(), problem);
      return false;
    }
    Tell(&Observer::DocumentReloaded, document);
    return true;
  }
  // The node's document's NewLinkTarget; empty without a document.
  QString NewLinkTarget(int32_t nodeId) const {
    const Doc* document = nodeId >= 0 ? Find(nodeId) : nullptr;
    return document != nullptr ? document->NewLinkTarget() : QString();
  }
  // The node got a new path (rename, move); content and flags stay.
  void Rename(Doc& document, const QString& path) {
    document.SetPath(path);
    Tell(&Observer::DocumentRenamed, document);
  }
  // Frees the node's document without asking; nothing when it has none.
  void Close(int32_t nodeId) {
    if (Doc* document = Find(nodeId)) Close(*document);
  }
  // The same for one document (several may have no node).
  void Close(Doc& document) {
    Tell(&Observer::DocumentClosing, document);
    // Observers may have closed it meanwhile.
    auto it = std::find_if(documents_.begin(), documents_.end(),
                           [&document](const auto& record) { return record.get() == &document; });
    if (it != documents_.end()) documents_.erase(it);
  }

  // The question before closing a document with unsaved work (saving on
  // Save); true to go on closing, false on Cancel or a failed or declined save.
  bool QueryClose(Doc& document) {
    if (!HoldsUnsavedWork(document)) return true;
    return TCloseRound().AskDocument(texts_.Close, Unsaved(document)).Run();
  }
  // The question for each document with unsaved work in turn, stopping at the
  // first Cancel or failed or declined save. Closes nothing.
  bool QueryCloseAll() {
    TCloseRound round;
    for (const auto& document : documents_) {
      if (HoldsUnsavedWork(*document)) round.AskDocument(texts_.Close, Unsaved(*document));
    }
    return round.Run();
  }
  // The document as a close round sees it (for a round over several sets).
  TUnsavedDocument Unsaved(Doc& document) {
    TUnsavedDocument unsaved;
    unsaved.Name = document.Name();
    unsaved.Path = document.FilePath();
    unsaved.Reveal = [this, &document] {
      if (beforeQuestion) beforeQuestion(document);
    };
    unsaved.Save = [this, &document](QString& error) { return SaveDocument(document, error); };
    unsaved.Discard = [this, &document] { Discarded(document); };
    return unsaved;
  }
  // Called before the question about a document (the window shows its tab).
  std::function<void(Doc&)> beforeQuestion;

  void AddObserver(Observer* observer) {
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
  }
  void RemoveObserver(Observer* observer) { std::erase(observers_, observer); }

 protected:
  // ---- Where an editor differs ----
  // The document holds work that closing would lose: asked about before
  // closing, saved by SaveAll and SaveNode. The document's own mark unless
  // the editor keeps one of its own.
  virtual bool HoldsUnsavedWork(const Doc& document) const { return document.Modified(); }
  // The editor's Save (its button, the close round's Save, save-all): false
  // when nothing was written, with the message to show, or none when the
  // user declined or cancelled a step or the save told its failure itself.
  virtual bool SaveDocument(Doc& document, QString& error) { return Write(document, error); }
  // Save-all and SaveNode leave the document alone (only an explicit Save
  // writes it): one whose file did not read.
  virtual bool LeftToExplicitSave(const Doc& document) const { return document.LoadFailed(); }
  // The user answered Discard in the close round (the caller closes).
  virtual void Discarded(Doc&) {}

  // A file that could not be read (Open, Reload): a warning box with the
  // texts. An editor that reports its read problems elsewhere (the output
  // console) or with another icon tells them its own way.
  virtual void WarnRead(TDocumentRead read, const QString& path, const QString& problem) const {
    const QString& format = read == TDocumentRead::TooLarge ? texts_.TooLarge : texts_.CannotRead;
    GetPrompter().message(MessageKind::Warning, texts_.Caption,
                          FillDocumentText(format, {{"path", path},
                                                    {"error", problem},
                                                    {"name", QFileInfo(path).fileName()},
                                                    {"limit", QString::number(maxFileBytes_ >> 20)}}));
  }

 private:
  void DocumentEdited(TDocument& document) override { Tell(&Observer::DocumentEdited, static_cast<Doc&>(document)); }

  void Tell(void (Observer::*event)(Doc&), Doc& document) {
    // An observer may remove itself (or another) while being told.
    const std::vector<Observer*> observers = observers_;
    for (Observer* observer : observers) {
      if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) (observer->*event)(document);
    }
  }

  // SaveDocument with its failure shown.
  bool SaveReported(Doc& document, QString& error) {
    if (SaveDocument(document, error)) return true;
    ReportSaveFailure(texts_.Close, document.Name(), document.FilePath(), error);
    return false;
  }

  bool Written(Doc& document, QString& error) {
    if (!document.WriteToDisk(error)) return false;
    Tell(&Observer::DocumentSaved, document);
    return true;
  }

  bool AgreeToReplaceUnreadable(Doc& document) {
    if (texts_.ReplaceUnreadable.isEmpty()) return false;
    return Confirm(texts_.ReplaceUnreadableCaption, texts_.ReplaceUnreadable, document);
  }
  bool AgreeToOverwriteChanged(Doc& document) {
    return Confirm(texts_.ChangedOnDiskCaption, texts_.ChangedOnDisk, document);
  }
  // Yes/No with the caption (Close.Caption when empty) and the question about the document.
  bool Confirm(const QString& caption, const QString& question, Doc& document) {
    return GetPrompter().confirm(caption.isEmpty() ? texts_.Close.Caption : caption,
                                 FillDocumentText(question, {{"name", document.Name()}, {"path", document.FilePath()}}));
  }

  TDocumentTexts texts_;
  int64_t maxFileBytes_;
  bool keepUnreadable_ = false;
  std::vector<std::unique_ptr<Doc>> documents_;
  std::vector<Observer*> observers_;
};
