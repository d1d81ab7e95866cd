// The music editor's open songs without widgets: one TSongDocument per open
// music node (a TDocument of the shell's document model holding the tab's
// tracker state, ide/music/core/tracker) in TMusicDocuments, the shell's
// document set with the music editor's texts. Reading a .zms file (a missing
// file gives the starter song; a file that does not load opens with it too,
// after a warning, and is written over only when the user agrees), staged
// saves (the node's size and the project file follow; a file changed on disk
// is written over only on the user's Yes), save-all, renaming, closing and
// the Save / Discard / Cancel round are the model's
// (ide/shell/core/documents/). TFormMusicEditor shows each document in a tab;
// a test drives the same rules with no display.
//
// Edits. The tracker rules mark the tab (TTrackerTab::Modified); the set
// counts a marked tab as unsaved work as it counts a modified document, and a
// save or load clears the mark again. Errors as under documents/: results with the user told through
// the prompter, never exceptions. GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

#include "ide/music/core/tracker/tracker_tab.h"
#include "ide/shell/core/documents/document_set.h"

class TProjectManager;

class TSongDocument : public TDocument {
 public:
  // Made with the starter song (what a missing file opens as).
  TSongDocument(int32_t nodeId, QString path, QString nodeName, QString relativePath);

  // The node's name: the tab's caption and the name in questions.
  QString Name() const override { return nodeName_; }
  const QString& RelativePath() const { return relativePath_; }

  // The song's texts and its editing state.
  TTrackerTab Tab;

 protected:
  bool Encode(QByteArray& bytes, QString& error) const override;
  bool Decode(const QByteArray& bytes, QString& error) override;
  void Edited() override { Tab.Modified = true; }
  void Loaded() override;

 private:
  friend class TMusicDocuments;

  QString nodeName_;
  QString relativePath_;
};

using TSongDocumentObserver = TDocumentObserverOf<TSongDocument>;

// Also, of TDocumentSet: Find, Documents (in the order opened), Save, Write,
// SaveNode (the node's song when its tab holds an edit), SaveAll (every song
// with an edit whose file loaded; the names of those left alone go to its
// list), HasUnsavedChanges, QueryClose and QueryCloseAll, Rename, Close
// (without asking), beforeQuestion and the observers.
class TMusicDocuments : public TDocumentSet<TSongDocument>, private TSongDocumentObserver {
 public:
  // The music editor's texts: the load warning, the question before closing
  // a modified song, the questions before replacing a file that did not load
  // or one changed on disk, and what a failed save says.
  static TDocumentTexts EditorTexts();

  explicit TMusicDocuments(TProjectManager& project);
  ~TMusicDocuments() override;

  // Opens the node's song; the open document when the node has one. Null for
  // an absent node or one that is not music.
  TSongDocument* OpenMusicNode(int32_t nodeId);
  // The node's new name and paths (rename, move); the song and its flags stay.
  void RenameMusicNode(int32_t nodeId);
  // Writes the song (asking first when its file did not load); a failure is
  // shown. After a save, wherever it came from, the node's size and the
  // project file follow.
  bool SaveMusicTab(TSongDocument& document) { return Save(document); }

 protected:
  // The song is modified, or its tab holds an edit of the tracker rules.
  bool HoldsUnsavedWork(const TSongDocument& document) const override;

 private:
  void DocumentSaved(TSongDocument& document) override;

  TProjectManager& project_;
};
