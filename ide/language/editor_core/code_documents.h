// The code editor's open documents without widgets: one TCodeDocument per
// open project file (a TDocument of the shell's document model with the text
// and the re-parse flag) in a TCodeDocuments, the shell's document set with
// the code editor's texts and size limit: opening, saving, reloading,
// renaming, closing and the Save / Discard / Cancel round are the model's
// (ide/shell/core/documents/). TFormSourceCode shows each document in a tab;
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

#include <QString>

#include <cstdint>
#include <string>

#include "ide/shell/core/documents/document_set.h"

class TCodeDocuments;

// Where a shown document's text lives (the tab's editor).
class TCodeDocumentText {
 public:
  virtual ~TCodeDocumentText() = default;
  virtual std::string Utf8Text() const = 0;
  // Replaces the whole text; not an edit of the user's (no undo step).
  virtual void LoadUtf8Text(const std::string& text) = 0;
};

class TCodeDocument : public TDocument {
 public:
  TCodeDocument(int32_t nodeId, QString path, bool isCodeFile);

  // A source file (parsed and analysed); other documents are plain text.
  bool IsCodeFile() const { return isCodeFile_; }
  // The text changed since its last successful parse (source files only).
  bool NeedsReparse() const { return needsReparse_; }
  void SetNeedsReparse(bool value) { needsReparse_ = value && isCodeFile_; }

  // A copy of the whole text (UTF-8); Revision() is the revision it belongs to.
  std::string Text() const;
  // Replaces the text as an edit (modified, re-parse, observers told).
  void SetText(const std::string& text);

  // The view that holds the text from now on (it is given the current text);
  // null takes the text back into the document.
  void ShowIn(TCodeDocumentText* view);
  TCodeDocumentText* View() const { return view_; }

 protected:
  bool Encode(QByteArray& bytes, QString& error) const override;
  bool Decode(const QByteArray& bytes, QString& error) override;
  void Edited() override { needsReparse_ = isCodeFile_; }
  void Loaded() override { needsReparse_ = isCodeFile_; }

 private:
  friend class TCodeDocuments;

  bool isCodeFile_;
  bool needsReparse_;
  std::string text_;  // while no view shows the document
  TCodeDocumentText* view_ = nullptr;
};

// Told of what happens to the open documents (GUI thread, synchronously).
using TCodeDocumentObserver = TDocumentObserverOf<TCodeDocument>;

// Also: Find, Documents (in the order opened), HasUnsavedChanges, Save
// (staged; a file changed on disk is written over only on the user's Yes;
// false with the error shown and the document still modified), SaveAll and
// SaveNode, Reload (false with a message and the text kept), Rename, Close
// (without asking), QueryClose and QueryCloseAll (Save / Discard / Cancel,
// stopping at the first Cancel or failed save), beforeQuestion (the window
// shows the document's tab) and the observers, all of TDocumentSet.
class TCodeDocuments : public TDocumentSet<TCodeDocument> {
 public:
  // A file larger than this is not opened: the editor and the analysis
  // would stall on it (the language services' own limit).
  static int64_t MaxFileBytes();
  // The code editor's texts: its caption, the question before closing a
  // modified file, the one before writing over a file changed on disk and
  // what a failed save says.
  static TDocumentTexts EditorTexts();

  TCodeDocuments();
  ~TCodeDocuments();

  // Opens the node's file: its text read from disk when `load` is set and the
  // file exists, else empty (a new file). The open document when the node has
  // one. Null, with a message through the prompter and nothing opened, when
  // the file is too large or cannot be read.
  TCodeDocument* Open(int32_t nodeId, const QString& path, bool isCodeFile, bool load);
};

class TProjectManager;
class TProjectNode;

// Copies what the document knows into its project node: the file's size and,
// for a source file, whether the node's tree is out of date (exactly when the
// text has an unparsed edit). The node, or null when the document or its node
// is missing.
TProjectNode* SyncNodeFromDocument(TProjectManager* project, const TCodeDocument* document);
