// The code editor's open documents without widgets: one TCodeDocument per
// open project file (node, path, modified and re-parse flags, what was last
// read from or written to disk) and the rules for opening, saving, reloading,
// renaming and closing them. TFormSourceCode shows each document in a tab;
// a test drives the same rules with no display.
//
// Text. While a tab shows a document its editor holds the text
// (TCodeDocumentText); before that, and headless, the document keeps it.
// Text() returns a copy: a caller on the GUI thread takes a snapshot together
// with Revision() and may hand both to a worker thread, which then reads only
// its copy. Revision() grows with every edit, reload and SetText, so a result
// computed from a snapshot is current exactly while the document's revision
// still equals the snapshot's.
//
// Edits. The view calls NoteEdited() after every change of its text; the
// registry then tells each TCodeDocumentObserver (DocumentEdited), on the GUI
// thread and before the next edit can happen. Observers also hear of saves,
// reloads, renames and closing, so one that keeps work per document (a
// pending analysis) can drop it when the document goes.
//
// Everything here runs on the GUI thread except reading a snapshot taken
// with Text().
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCodeDocuments;

// Where a shown document's text lives (the tab's editor).
class TCodeDocumentText {
 public:
  virtual ~TCodeDocumentText() = default;
  virtual std::string Utf8Text() const = 0;
  // Replaces the whole text; not an edit of the user's (no undo step).
  virtual void LoadUtf8Text(const std::string& text) = 0;
};

class TCodeDocument {
 public:
  TCodeDocument(TCodeDocuments& owner, int32_t nodeId, QString path, bool isCodeFile);

  int32_t NodeId() const { return nodeId_; }
  // Absolute path of the file.
  const QString& FilePath() const { return path_; }
  // A source file (parsed and analysed); other documents are plain text.
  bool IsCodeFile() const { return isCodeFile_; }
  // Edited since the last load, save or reload.
  bool Modified() const { return modified_; }
  // The text changed since its last successful parse (source files only).
  bool NeedsReparse() const { return needsReparse_; }
  void SetNeedsReparse(bool value) { needsReparse_ = value && isCodeFile_; }
  // Bytes of the file as last loaded or saved; 0 for a document not loaded
  // from a file.
  int64_t FileSize() const { return fileSize_; }
  // The file's modification time as last loaded or saved (invalid when it
  // was not read from a file).
  const QDateTime& DiskTime() const { return diskTime_; }
  // True when the file's size or time differ from what was last loaded or saved.
  bool ChangedOnDisk() const;

  // A copy of the whole text (UTF-8) and the revision it belongs to.
  std::string Text() const;
  uint64_t Revision() const { return revision_; }
  // Replaces the text as an edit (modified, re-parse, observers told).
  void SetText(const std::string& text);
  // Called by the view after each change of its text.
  void NoteEdited();

  // The view that holds the text from now on (it is given the current text);
  // null takes the text back into the document.
  void ShowIn(TCodeDocumentText* view);
  TCodeDocumentText* View() const { return view_; }

 private:
  friend class TCodeDocuments;
  void Load(const std::string& text);

  TCodeDocuments& owner_;
  int32_t nodeId_;
  QString path_;
  bool isCodeFile_;
  bool modified_ = false;
  bool needsReparse_ = false;
  bool loading_ = false;
  int64_t fileSize_ = 0;
  QDateTime diskTime_;
  uint64_t revision_ = 0;
  std::string text_;  // while no view shows the document
  TCodeDocumentText* view_ = nullptr;
};

// Told of what happens to the open documents (GUI thread, synchronously).
class TCodeDocumentObserver {
 public:
  virtual ~TCodeDocumentObserver() = default;
  virtual void DocumentEdited(TCodeDocument&) {}
  virtual void DocumentSaved(TCodeDocument&) {}
  // The text was read again from disk; unsaved edits are gone.
  virtual void DocumentReloaded(TCodeDocument&) {}
  virtual void DocumentRenamed(TCodeDocument&) {}
  // Before the document is freed.
  virtual void DocumentClosing(TCodeDocument&) {}
};

class TCodeDocuments {
 public:
  // A file larger than this is not opened: the editor and the analysis
  // would stall on it (the language services' own limit).
  static int64_t MaxFileBytes();

  TCodeDocuments() = default;
  TCodeDocuments(const TCodeDocuments&) = delete;
  TCodeDocuments& operator=(const TCodeDocuments&) = delete;
  ~TCodeDocuments();

  // Opens the node's file: its text read from disk when `load` is set and the
  // file exists, else empty (a new file). The open document when the node has
  // one. Null, with a message through the prompter and nothing opened, when
  // the file is too large or cannot be read.
  TCodeDocument* Open(int32_t nodeId, const QString& path, bool isCodeFile, bool load);
  TCodeDocument* Find(int32_t nodeId) const;
  // In the order they were opened.
  const std::vector<std::unique_ptr<TCodeDocument>>& Documents() const { return documents_; }
  bool HasUnsavedChanges() const;

  // Writes the text through a staged write (the old file stays whole when
  // the write fails). False, with the error shown and the document still
  // modified, on failure.
  bool Save(TCodeDocument& document);
  // Saves every modified document; false when any save failed (the others
  // are still written).
  bool SaveAll();
  // Reads the file again, dropping unsaved edits. False, with a message and
  // the text kept, when it cannot be read.
  bool Reload(TCodeDocument& document);
  // The node got a new path (rename, move); the text and flags stay.
  void Rename(TCodeDocument& document, const QString& path);
  // Frees the document without asking; nothing when the node has none.
  void Close(int32_t nodeId);

  // Asks Save / Discard / Cancel for a modified document (saving on Save);
  // true to go on closing, false on Cancel or a failed save.
  bool QueryClose(TCodeDocument& document);
  // QueryClose for each document in turn, stopping at the first false.
  bool QueryCloseAll();
  // Called before the question about a document (the window shows its tab).
  std::function<void(TCodeDocument&)> beforeQuestion;

  void AddObserver(TCodeDocumentObserver* observer);
  void RemoveObserver(TCodeDocumentObserver* observer);

 private:
  friend class TCodeDocument;
  // The message shown when a document's file cannot be read; empty when it was.
  static QString ReadFile(const QString& path, std::string& text);
  void RecordDisk(TCodeDocument& document);
  template <typename Call>
  void Tell(Call call);

  std::vector<std::unique_ptr<TCodeDocument>> documents_;
  std::vector<TCodeDocumentObserver*> observers_;
};
