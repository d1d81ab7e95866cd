// The sprite editor's open sprites as documents of the shell's document model
// (ide/shell/core/documents/): one TSpriteDocument per open sprite node,
// holding the tab's TSpriteEditorTabData, in TSpriteDocuments, the shell's
// document set with the sprite editor's texts. A sprite's file is read once,
// when it is opened (a missing or empty file gets the new sprite written at
// once; a file that cannot be read opens as the new sprite and is written
// only when the user agrees); saves are staged, ask before writing over a
// file changed on disk since it was read or written, and copy the settings
// into the sprite's node; renames, closing, the New Sprite command, save-all
// and the "Unsaved changes" round through the shared close loop are here too.
// TFormSpriteEditor shows each document in a tab and forwards to this set.
//
// The tab data's Modified and ReadFailed mirror the document's Modified and
// LoadFailed. Problems reading a file go to the output console (the reader's
// lines); a failed write is a warning box. Errors as under documents/:
// results, never exceptions. GUI thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

#include "ide/editors/core/sprite_tab_data.h"
#include "ide/shell/core/documents/document_set.h"

class TProjectManager;
class TProjectNode;

class TSpriteDocument : public TDocument {
 public:
  // The sprite of a node, not yet read.
  TSpriteDocument(TProjectNode& node, const TProjectManager& project);

  // The node's name, in the question before closing.
  QString Name() const override { return Data.NodeName; }

  TSpriteEditorTabData Data;

 protected:
  bool Encode(QByteArray& bytes, QString& error) const override;
  // The reader's problems go to the output console.
  bool Decode(const QByteArray& bytes, QString& error) override;
  void Edited() override { Data.Modified = true; }
  void Loaded() override;

 private:
  const TProjectManager& project_;
};

using TSpriteDocumentObserver = TDocumentObserverOf<TSpriteDocument>;

// Also, of TDocumentSet: Find, Documents (in the order opened), Close
// (without asking), SaveNode and SaveAll (SaveSprite of each modified sprite
// whose file read), QueryClose and QueryCloseAll ("Unsaved changes", Yes
// saving with SaveSprite; false on Cancel or a failed or declined save;
// closing nothing), the observers.
class TSpriteDocuments : public TDocumentSet<TSpriteDocument>, private TSpriteDocumentObserver {
 public:
  // The sprite editor's texts: the question before closing, the questions
  // before replacing a file that did not read or one changed on disk.
  static TDocumentTexts EditorTexts();

  explicit TSpriteDocuments(TProjectManager& project);
  ~TSpriteDocuments() override;

  // The node's open sprite, or the sprite read from its file; its image node
  // from the node when the file names none. A missing or empty file first
  // gets the new sprite written, never through a link (a link as the file is
  // replaced, one as a folder of the project on the way refused and told: the
  // sprite opens new). Null for an absent node or one that is not a sprite.
  TSpriteDocument* OpenSpriteNode(int32_t nodeId);
  // The node's new name and path (rename, move); the sprite and its flags stay.
  void RenameSpriteNode(int32_t nodeId);

  // Writes the sprite's file unless it did not read (then true, nothing
  // written): leaving a tab, the Save of another tab. A failure is shown;
  // false also when the user chose not to write over a file changed on disk.
  bool WriteSprite(TSpriteDocument& document);
  // Save, Yes at close and save-all: writes (asking first when the file did
  // not read or changed on disk) and copies the settings into the node.
  // False when nothing was written.
  bool SaveSprite(TSpriteDocument& document);

  // The New Sprite command: asks for a name and makes the file (the new
  // sprite, never written through a link) and its node in the project's
  // "Sprites" folder; the refusals are told. The new node, or null.
  TProjectNode* NewSprite();

  // Before a sprite is written: the window copies its controls into the
  // active tab's data.
  std::function<void(TSpriteDocument&)> beforeWrite;

 protected:
  void WarnRead(TDocumentRead read, const QString& path, const QString& problem) const override;
  // SaveSprite; it tells its failures itself.
  bool SaveDocument(TSpriteDocument& document, QString& error) override;

 private:
  void DocumentSaved(TSpriteDocument& document) override;
  // Write with a failure shown (a warning box).
  bool writeTold(TSpriteDocument& document);

  TProjectManager& project_;
};
