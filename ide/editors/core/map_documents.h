// The tile map editor's one open map as a document of the shell's document
// model (ide/shell/core/documents/): which node and file it is bound to,
// whether it holds unsaved edits, its revision, reading it (into a fresh map
// that replaces the editor's only when the whole file read), staged saves
// (over a file changed on disk since it was read or written only on the
// user's Yes), Save As into the project's "Maps" folder, renaming, closing,
// and the "Save Changes" question through the shared close round. The map itself is
// the editor's TilemapEditorState, which the window's views paint and its
// tools change; TFormTilemapEditor forwards to this set.
//
// There is always one document: the map of a node, or a new map without a
// node or file (after CloseMap), which Save asks a file for.
//
// Errors as under documents/: results, with the user told through the
// prompter ("Error loading map: ...", "Error saving map: ..."), never
// exceptions. GUI thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

#include "ide/editors/core/tilemap_editor_state.h"
#include "ide/shell/core/documents/document_set.h"

class TProjectManager;

class TMapDocument : public TDocument {
 public:
  // A map not yet read: reading it (or opening it without a file) makes it
  // the editor's map.
  TMapDocument(int32_t nodeId, QString path, QString nodeName, TilemapEditorState& state);

  // The node's name, or the file name for a map outside the project.
  const QString& NodeName() const { return nodeName_; }

 protected:
  bool Encode(QByteArray& bytes, QString& error) const override;
  // An empty file is the new map.
  bool Decode(const QByteArray& bytes, QString& error) override;
  // The map read (or a new one) replaces the editor's, with an empty history
  // and no tileset.
  void Loaded() override;

 private:
  friend class TMapDocuments;

  QString nodeName_;
  TilemapEditorState& state_;
  TTilemap read_;
};

using TMapDocumentObserver = TDocumentObserverOf<TMapDocument>;

// Also, of TDocumentSet: Save (a failure shown; a map without a file asks
// for one), SaveAll, Reload, the observers.
class TMapDocuments : public TDocumentSet<TMapDocument> {
 public:
  // The tile map editor's texts: the read failure, "Save Changes" and its
  // question, the question before writing over a file changed on disk, what
  // a failed save says.
  static TDocumentTexts EditorTexts();

  // Starts with a new map without a file.
  TMapDocuments(TProjectManager& project, TilemapEditorState& state);

  // The open map.
  TMapDocument& Map() const { return *Documents().front(); }
  // Its node id, -1 for none.
  int32_t OpenMapNodeId() const { return Map().NodeId(); }
  bool Modified() const { return Map().Modified(); }
  // "Tilemap Editor", or "Tilemap Editor - " and the node's name.
  QString Caption() const;

  // Asks about unsaved edits (ConfirmSaveChanges), then makes the node's map
  // the open one: an empty file first gets the new map written (never through
  // a link: a link as the file is replaced, one as a folder of the project on
  // the way refused), a missing file gives the new map. False when the user
  // cancelled, the node is no map, or its file is no map (told; the open map
  // stays).
  // note: why the empty file could not be filled (the map still opens, new).
  bool LoadMapNode(int32_t nodeId, QString* note = nullptr);
  // Forgets the open map and its node without asking: a new map without a file.
  void CloseMap();
  // The node's new name and path when it is the open map's; false otherwise.
  bool RenameMapNode(int32_t nodeId);
  // With unsaved edits: "Save Changes" with Yes (save; a map without a file
  // asks for one), No (the edits stay, counted as saved) and Cancel. False on
  // Cancel, a cancelled or failed save, and at once while the question is
  // already showing.
  bool ConfirmSaveChanges();
  // Saves a modified map that has a file (SaveAll); false when it was not written.
  bool SaveIfModified() { return SaveAll(); }
  // The Save button: the map's file, or a file asked for.
  bool SaveMap() { return Save(Map()); }

  // After Save As added the map's node to the project (the explorer rebuilds
  // its tree).
  std::function<void()> projectTreeChanged;

 protected:
  void WarnRead(TDocumentRead read, const QString& path, const QString& problem) const override;
  // A map without a file asks for one (saveMapAs).
  bool SaveDocument(TMapDocument& map, QString& error) override;
  // Save-all leaves a map without a file alone.
  bool LeftToExplicitSave(const TMapDocument& map) const override;
  // No: the edits stay on screen, counted as saved.
  void Discarded(TMapDocument& map) override;

 private:
  TMapDocument* openNew(int32_t nodeId, const QString& path, const QString& name);
  // Asks for a file in the project's "Maps" folder, writes the map there and
  // adds it to the project when the file lies in a folder of the project tree.
  bool saveMapAs(QString& error);

  TProjectManager& project_;
  TilemapEditorState& state_;
  bool confirming_ = false;
};
