// The open documents of one editor area and the rules for them: opening
// (reading the file within a size limit), saving (a staged write: a failed
// save keeps the old file and the edits), reloading, renaming, closing, and
// the Save / Discard / Cancel round before closing (close_round.h). Observers
// hear of every edit, save, reload, rename and close, on the GUI thread.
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
// operations here; a test drives the same rules without a display.
//
// Results, not exceptions (close_round.h): Open answers null, Save, Reload and
// the questions false, each after telling the user through the prompter with
// the editor's texts.
#pragma once

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ide/shell/core/documents/close_round.h"
#include "ide/shell/core/documents/document.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/staged_write.h"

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
    return std::any_of(documents_.begin(), documents_.end(), [](const auto& document) { return document->Modified(); });
  }

  // Writes the document. False, with the failure shown (Close.SaveFailed)
  // and the document still modified, when it was not written.
  bool Save(Doc& document) {
    QString error;
    if (Write(document, error)) return true;
    ReportSaveFailure(texts_.Close, document.Name(), document.FilePath(), error);
    return false;
  }
  // Save without showing a failure: false with its message (empty when the
  // user declined to replace an unreadable file).
  bool Write(Doc& document, QString& error) {
    if (document.LoadFailed() && !AgreeToReplaceUnreadable(document)) return false;
    if (!document.WriteToDisk(error)) return false;
    Tell(&Observer::DocumentSaved, document);
    return true;
  }
  // Saves every modified document that was read whole (one that failed to
  // load is left to an explicit Save); false when a save failed, the others
  // are still written.
  bool SaveAll() {
    bool saved = true;
    for (const auto& document : documents_) {
      if (document->Modified() && !document->LoadFailed()) saved = Save(*document) && saved;
    }
    return saved;
  }
  // Reads the file again, dropping unsaved edits. False, with a warning and
  // the content kept, when it cannot be read.
  bool Reload(Doc& document) {
    QString problem;
    const TDocumentRead read = document.ReadFromDisk(maxFileBytes_, problem);
    if (read != TDocumentRead::Read) {
      WarnRead(read, document.FilePath(), problem);
      return false;
    }
    Tell(&Observer::DocumentReloaded, document);
    return true;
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

  // The question before closing a modified document (saving on Save); true
  // to go on closing, false on Cancel or a failed save.
  bool QueryClose(Doc& document) {
    if (!document.Modified()) return true;
    return TCloseRound().AskDocument(texts_.Close, Unsaved(document)).Run();
  }
  // The question for each modified document in turn, stopping at the first
  // Cancel or failed save. Closes nothing.
  bool QueryCloseAll() {
    TCloseRound round;
    for (const auto& document : documents_) {
      if (document->Modified()) round.AskDocument(texts_.Close, Unsaved(*document));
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
    unsaved.Save = [this, &document](QString& error) { return Write(document, error); };
    return unsaved;
  }
  // Called before the question about a document (the window shows its tab).
  std::function<void(Doc&)> beforeQuestion;

  void AddObserver(Observer* observer) {
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
  }
  void RemoveObserver(Observer* observer) { std::erase(observers_, observer); }

 protected:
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

  bool AgreeToReplaceUnreadable(Doc& document) {
    if (texts_.ReplaceUnreadable.isEmpty()) return false;
    return GetPrompter().confirm(texts_.ReplaceUnreadableCaption.isEmpty() ? texts_.Close.Caption
                                                                           : texts_.ReplaceUnreadableCaption,
                                 FillDocumentText(texts_.ReplaceUnreadable,
                                                  {{"name", document.Name()}, {"path", document.FilePath()}}));
  }

  TDocumentTexts texts_;
  int64_t maxFileBytes_;
  bool keepUnreadable_ = false;
  std::vector<std::unique_ptr<Doc>> documents_;
  std::vector<Observer*> observers_;
};
