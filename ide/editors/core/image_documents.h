// The image editor's open images as documents of the shell's document model
// (ide/shell/core/documents/): one TImageDocument per tab, holding the tab's
// TImageEditorTabData (the pixels with their history, the output size, the
// crop rectangle, the project node), in TImageDocuments, the shell's document
// set with the image editor's texts. Opening a file (read through the
// bounded reader, "Could not open the image." when it cannot be decoded),
// new images, Save and Save As (the question about a project image, the
// crop and output size, the frames of a GIF replaced, a tab leaving the
// project), importing a tab into the project's "Images" folder, renaming,
// the node settings, closing, save-all and the "Save Changes" round through
// the shared close loop are here; TFormImageEditorFinal shows each document
// in a tab and forwards to this set. A save asks before it writes over a file
// changed on disk since it was read or written.
//
// A document may be a project image, an external file or a new image with no
// file. The tab data's FilePath and ProjectNodeId are the document's path and
// node; the pixels' own modified mark and the document's go together.
//
// Errors as under documents/: results, the user told through the prompter
// (error boxes captioned "Image Editor"), never exceptions. GUI thread only.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

#include "ide/editors/core/image_editor_tab.h"
#include "ide/editors/core/image_editor_types.h"
#include "ide/shell/core/documents/document_set.h"

class TProjectManager;

class TImageDocument : public TDocument {
 public:
  // A new 32 x 32 white image without a file, numbered for its untitled
  // name; read from path when the set opens it so.
  TImageDocument(int32_t untitledNumber, int32_t nodeId = -1, const QString& path = QString());

  // The tab's display name: the file name, the typed name or "Untitled N".
  QString Name() const override { return Data.DisplayName(); }

  TImageEditorTabData Data;

 protected:
  // The picture a save writes (made before the write), in the format the
  // path's extension names.
  bool Encode(QByteArray& bytes, QString& error) const override;
  bool Decode(const QByteArray& bytes, QString& error) override;
  // Output size and crop rectangle from the image read.
  void Loaded() override;

 private:
  friend class TImageDocuments;

  // The pixels changed: a change while they are marked modified is an edit.
  void pixelsChanged();

  QImage written_;  // what the save in progress writes
  bool quiet_ = false;  // the set changes the pixels itself
};

using TImageDocumentObserver = TDocumentObserverOf<TImageDocument>;

// Also, of TDocumentSet: Find (by node), Documents (in the order opened),
// Close (without asking), SaveAll and SaveNode (SaveImage of each modified
// image; false at the first that fails or is cancelled), QueryClose and
// QueryCloseAll ("Save Changes", Save saving with SaveImage; false on Cancel
// or a failed or cancelled save; closing nothing), beforeQuestion, the
// observers. The pixels' own mark is what counts as unsaved.
class TImageDocuments : public TDocumentSet<TImageDocument>, private TImageDocumentObserver {
 public:
  // The image editor's texts: the read failure and "Save Changes" with its
  // question. A failed save is told by the save itself.
  static TDocumentTexts EditorTexts();

  explicit TImageDocuments(TProjectManager& project);
  ~TImageDocuments() override;

  // The document already showing that file (the same file by its canonical
  // path), else the file read into a new one; null after "Could not open the
  // image." Each new document takes the next untitled number, also one that
  // fails to open.
  TImageDocument* OpenImageFile(const QString& path, int32_t nodeId);
  // A new image of the New Image dialog's choice (external, not modified).
  TImageDocument* NewImage(const NewImageChoice& choice);

  // Save (not Save As) writes a project image to its node's file; Save As,
  // or a document without a file, asks: for a project image whether to keep
  // the tab linked ("Save As"), then the file (a copy over its own file is
  // its save). False when nothing was written (cancelled, declined or
  // failed, the failure shown).
  bool SaveImage(TImageDocument& document, bool saveAs);
  // Writes the document's picture to path; applied to the document (its
  // pixels become what was written, its file that path, not modified) when
  // asked, else a copy. Over its own file changed on disk only on the user's
  // Yes. False with the failure shown.
  bool WriteImage(TImageDocument& document, const QString& path, bool apply);
  // An external document written into the project's "Images" folder as a
  // BMP file of the user's choice and made a project image; the new node, or
  // null (refusals told).
  TProjectNode* ImportExternal(TImageDocument& document);

  // The node's new path (rename, move): the document's file and its node
  // settings follow.
  void RenameProjectImage(int32_t nodeId);
  // The project's "Images" folder, or null.
  TProjectNode* ImagesFolder() const;
  // The document's image node, when it is a project image of the open project.
  TProjectNode* NodeOf(const TImageDocument& document) const;
  // The node's settings into the tab data, and back (only while the tab's
  // file is the node's).
  void LoadNodeSettings(TImageDocument& document);
  void StoreNodeSettings(TImageDocument& document);

 protected:
  void WarnRead(TDocumentRead read, const QString& path, const QString& problem) const override;
  bool HoldsUnsavedWork(const TImageDocument& document) const override;
  // SaveImage (not Save As); it tells its failures itself.
  bool SaveDocument(TImageDocument& document, QString& error) override;

 private:
  void DocumentSaved(TImageDocument& document) override;
  // The document's node and file change (joining or leaving the project).
  void relink(TImageDocument& document, int32_t nodeId, const QString& path);

  TProjectManager& project_;
  int32_t nextUntitledNumber_ = 1;
};
