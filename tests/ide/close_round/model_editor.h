// A stand-in for an editor window that keeps its documents on the shared
// document model: plain bytes per document, the editor's own question texts,
// and the port the shell closes it through. Serves as the image, sprite,
// tile map and music editors until those run on the model themselves.
#pragma once

#include <QLabel>

#include "ide/shell/core/documents/document_set.h"
#include "ide/shell/core/ide_context.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/tool_ports.h"

class TBytesDocument : public TDocument {
 public:
  using TDocument::TDocument;
  void Edit(const QByteArray& bytes) {
    Bytes = bytes;
    NoteEdited();
  }
  QByteArray Bytes;

 protected:
  bool Encode(QByteArray& bytes, QString&) const override {
    bytes = Bytes;
    return true;
  }
  bool Decode(const QByteArray& bytes, QString&) override {
    Bytes = bytes;
    return true;
  }
};

class TModelEditor : public QLabel, public DocumentEditorPort {
 public:
  TModelEditor(IdeContext& context, const TCloseTexts& texts, QWidget* parent)
      : QLabel(texts.Caption, parent), context_(context), documents_(Texts(texts)) {}

  TDocumentSet<TBytesDocument>& Documents() { return documents_; }
  // The window's Close button on the node's document: asks first.
  bool CloseDocumentAsked(int32_t nodeId) {
    TBytesDocument* document = documents_.Find(nodeId);
    if (document == nullptr) return true;
    if (!documents_.QueryClose(*document)) return false;
    documents_.Close(nodeId);
    return true;
  }

  void OpenDocument(int32_t nodeId) override {
    TProjectNode* node = context_.projectManager().FindNodeById(nodeId);
    if (node != nullptr) documents_.Open(std::make_unique<TBytesDocument>(nodeId, node->FullPath), true);
  }
  bool IsDocumentOpen(int32_t nodeId) const override { return documents_.Find(nodeId) != nullptr; }
  void ActivateDocument(int32_t) override {}
  void RenameDocument(int32_t nodeId) override {
    TProjectNode* node = context_.projectManager().FindNodeById(nodeId);
    if (TBytesDocument* document = documents_.Find(nodeId); document != nullptr && node != nullptr) {
      documents_.Rename(*document, node->FullPath);
    }
  }
  void CloseDocument(int32_t nodeId) override { documents_.Close(nodeId); }
  void CloseAllDocuments() override {
    while (!documents_.Documents().empty()) documents_.Close(documents_.Documents().front()->NodeId());
  }
  bool SaveDocument(int32_t nodeId) override {
    TBytesDocument* document = documents_.Find(nodeId);
    return document == nullptr || !document->Modified() || documents_.Save(*document);
  }
  bool SaveAllDocuments() override { return documents_.SaveAll(); }
  bool QueryCloseAll() override { return documents_.QueryCloseAll(); }
  bool HasUnsavedChanges() const override { return documents_.HasUnsavedChanges(); }

 private:
  static TDocumentTexts Texts(const TCloseTexts& close) {
    TDocumentTexts texts;
    texts.Caption = close.Caption;
    texts.Close = close;
    return texts;
  }

  IdeContext& context_;
  TDocumentSet<TBytesDocument> documents_;
};
