#include "ide/editors/core/sprite_documents.h"

#include <QFileInfo>

#include <exception>
#include <memory>
#include <optional>

#include "ide/editors/core/new_asset_files.h"
#include "ide/editors/core/sprite_file.h"
#include "ide/shell/core/ide_utils.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/project/project_node.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/staged_write.h"

namespace {

const QString kSpriteCaption = QStringLiteral("Sprite Manager");

void Message(const QString& text) { GetPrompter().message(MessageKind::Warning, kSpriteCaption, text); }

// The name with its extension (from the last dot) replaced by, or set to, ".spr".
QString SpriteFileName(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return (dot < 0 ? name : name.left(dot)) + QStringLiteral(".spr");
}

}  // namespace

TSpriteDocument::TSpriteDocument(TProjectNode& node, const TProjectManager& project)
    : TDocument(node.Id, node.FullPath), project_(project) {
  Data.Node = &node;
  Data.NodeName = node.Name;
  Data.FilePath = node.FullPath;
}

bool TSpriteDocument::Encode(QByteArray& bytes, QString&) const {
  bytes = SpriteFileBytes(FilePath(), Data);
  return true;
}

bool TSpriteDocument::Decode(const QByteArray& bytes, QString&) { return ReadSpriteText(bytes, FilePath(), Data, project_); }

void TSpriteDocument::Loaded() {
  Data.Modified = false;
  Data.ReadFailed = LoadFailed();
}

TDocumentTexts TSpriteDocuments::EditorTexts() {
  TDocumentTexts texts;
  texts.Caption = kSpriteCaption;
  texts.ReplaceUnreadable = QStringLiteral(
      "The sprite file \"{name}\" could not be read. Saving replaces it with what this tab shows. Save anyway?");
  texts.ReplaceUnreadableCaption = kSpriteCaption;
  // A failed save is told by the save itself (a warning box).
  texts.Close = {QStringLiteral("Unsaved changes"),
                 QStringLiteral("There are unsaved changes in the sprite \"{name}\". Do you want to save before closing?"),
                 TCloseButtons::YesNoCancel, QString(), QString()};
  texts.ChangedOnDisk = ChangedOnDiskQuestion(QStringLiteral("Sprite"));
  texts.ChangedOnDiskCaption = kSpriteCaption;
  return texts;
}

TSpriteDocuments::TSpriteDocuments(TProjectManager& project)
    : TDocumentSet<TSpriteDocument>(EditorTexts(), kMaxSpriteFileBytes), project_(project) {
  SetKeepUnreadable(true);
  AddObserver(this);
}

TSpriteDocuments::~TSpriteDocuments() { RemoveObserver(this); }

void TSpriteDocuments::WarnRead(TDocumentRead read, const QString& path, const QString& problem) const {
  // The reader told what it could not make of the bytes itself.
  if (read != TDocumentRead::Undecodable) LogSpriteReadFailure(path, problem);
}

void TSpriteDocuments::DocumentSaved(TSpriteDocument& document) {
  document.Data.Modified = false;
  document.Data.ReadFailed = false;
}

TSpriteDocument* TSpriteDocuments::OpenSpriteNode(int32_t nodeId) {
  TProjectNode* node = project_.FindNodeById(nodeId);
  if (node == nullptr || node->NodeType != pnSprite) return nullptr;
  if (TSpriteDocument* open = Find(nodeId)) return open;
  // A missing or empty file gets the new sprite at once, so the build always
  // finds a sprite file. Written on the editor's own, never through a link: a
  // link as the file is replaced by the file; when the write is refused (a
  // link as a folder of the project on the way) or fails, the sprite opens
  // new, nothing written, and the user is told why.
  const QFileInfo file(node->FullPath);
  const bool fill = !file.exists() || (file.isFile() && file.size() == 0);
  bool filled = false;
  if (fill) {
    QString error;
    filled = WriteProjectFileStaged(project_.ProjectDir, node->FullPath, NewAssetFileText(pnSprite), &error);
    if (!filled) Message(QStringLiteral("Error saving the sprite file ") + node->FullPath + QStringLiteral(": ") + error);
  }
  TSpriteDocument* document = Open(std::make_unique<TSpriteDocument>(*node, project_), !fill || filled);
  TSpriteEditorTabData& data = document->Data;
  if (data.ImageNodeID < 1) {
    data.ImageNodeID = node->GetImageNodeId();
    data.ImageRelativePath = GetImageFilePath(project_, *node);
  } else {
    node->SetImageNodeId(data.ImageNodeID);
  }
  return document;
}

void TSpriteDocuments::RenameSpriteNode(int32_t nodeId) {
  TSpriteDocument* document = Find(nodeId);
  if (document == nullptr) return;
  TProjectNode& node = *document->Data.Node;
  document->Data.FilePath = node.FullPath;
  document->Data.NodeName = node.Name;
  Rename(*document, node.FullPath);
}

bool TSpriteDocuments::WriteSprite(TSpriteDocument& document) {
  if (beforeWrite) beforeWrite(document);
  if (document.LoadFailed() || document.FilePath().isEmpty()) return true;
  return writeTold(document);
}

bool TSpriteDocuments::SaveSprite(TSpriteDocument& document) {
  if (beforeWrite) beforeWrite(document);
  if (!writeTold(document)) return false;
  CopyTabToNode(document.Data, project_);
  return true;
}

bool TSpriteDocuments::writeTold(TSpriteDocument& document) {
  QString error;
  if (Write(document, error)) return true;
  // An empty error: the user chose not to replace a file that did not read,
  // or not to write over one changed on disk.
  if (!error.isEmpty()) {
    Message(QStringLiteral("Error saving the sprite file ") + document.FilePath() + QStringLiteral(": ") + error);
  }
  return false;
}

bool TSpriteDocuments::SaveDocument(TSpriteDocument& document, QString&) { return SaveSprite(document); }

TProjectNode* TSpriteDocuments::NewSprite() {
  const std::optional<QString> entered =
      GetPrompter().inputText(QStringLiteral("New Sprite"), QStringLiteral("Enter the name of the new sprite:"), QString());
  if (!entered) return nullptr;
  if (entered->isEmpty() || !IsValidFileName(*entered)) {
    Message(QStringLiteral("Invalid sprite name."));
    return nullptr;
  }
  const QString name = SpriteFileName(*entered);
  TProjectNode* folder = nullptr;
  for (const auto& root : project_.Roots) {
    if (root->IsFolder() && root->Name == QLatin1String("Sprites")) folder = root.get();
  }
  if (folder == nullptr) {
    Message(QStringLiteral("\"Sprites\" group not found."));
    return nullptr;
  }
  if (!IsValidFileName(name) || project_.FolderHasFile(name, folder)) {
    Message(QStringLiteral("The sprite already exists in the selected project folder."));
    return nullptr;
  }
  if (!QFileInfo(folder->FullPath).isDir()) {
    Message(QStringLiteral("The destination folder does not exist:") + folder->FullPath);
    return nullptr;
  }
  const QString path = folder->FullPath + QLatin1Char('/') + name;
  // A file of that name that is no node is never overwritten: it can only be added as it is.
  if (PathTaken(path)) {
    if (!QFileInfo(path).isFile() ||
        !GetPrompter().confirm(QStringLiteral("New Sprite"),
                               QStringLiteral("The file \"%1\" already exists in the folder \"%2\" but is not part of "
                                              "the project.\n\nAdd the existing file to the project?")
                                   .arg(name, folder->Name))) {
      return nullptr;
    }
  } else {
    QString error;
    if (!WriteProjectFileStaged(project_.ProjectDir, path, NewAssetFileText(pnSprite), &error)) {
      Message(QStringLiteral("Error creating the sprite node.") + QStringLiteral(" ") + error);
      return nullptr;
    }
  }
  TProjectNode* node = nullptr;
  try {
    node = project_.AddSpriteNode(path, folder->Id);
  } catch (const std::exception&) {
    node = nullptr;
  }
  if (node == nullptr) Message(QStringLiteral("Error creating the sprite node."));
  return node;
}
