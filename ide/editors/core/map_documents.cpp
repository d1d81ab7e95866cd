/*
 * Binds the tile map editor's shared TilemapEditorState to the shell's document set. TMapDocument
 * turns the map to and from file text, reading into a private map that reaches the state only once
 * the whole read succeeds. TMapDocuments picks the open document: each open goes through openNew,
 * which adds a document before the old one is closed, so Map() always has a front document. Saving
 * a map without a file falls back to a Save As dialog, and ConfirmSaveChanges runs the shared
 * close question at most one at a time.
 */
#include "ide/editors/core/map_documents.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <memory>

#include "ide/editors/core/new_asset_files.h"
#include "ide/editors/core/tilemap_file.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/staged_write.h"

namespace {

const QString kTilemapCaption = QStringLiteral("Tilemap Editor");

}  // namespace

TMapDocument::TMapDocument(int32_t nodeId, QString path, QString nodeName, TilemapEditorState& state)
    : TDocument(nodeId, std::move(path)), nodeName_(std::move(nodeName)), state_(state) {}

// Encoding cannot fail, so the error text is left untouched.
bool TMapDocument::Encode(QByteArray& bytes, QString&) const {
  bytes = MapFileText(state_.Map);
  return true;
}

// Decoding goes into read_, not the editor's map, so a file that fails to read leaves the open map
// as it was.
bool TMapDocument::Decode(const QByteArray& bytes, QString& error) {
  if (bytes.isEmpty()) {
    read_ = TTilemap();
    return true;
  }
  // The {error} text reported on failure comes from this reader.
  return ReadMapText(bytes, read_, &error);
}

void TMapDocument::Loaded() {
  // std::exchange moves the read map into the state and resets read_, so the document holds no
  // second copy of it.
  state_.Map = std::exchange(read_, TTilemap());
  // Undo steps describe the previous map, so they are dropped along with it; the tileset and tile
  // selection are reset for the same reason.
  state_.History.ClearHistory();
  state_.Tileset = QImage();
  state_.RecomputeTilesetGrid();
  state_.SelectedTile = 0;
  state_.ActiveLayer = kLayerTiles;
}

TDocumentTexts TMapDocuments::EditorTexts() {
  TDocumentTexts texts;
  texts.Caption = kTilemapCaption;
  // Both read failures use the same text; WarnRead fills {error} from the problem it is given.
  texts.TooLarge = QStringLiteral("Error loading map: {error}");
  texts.CannotRead = QStringLiteral("Error loading map: {error}");
  // In order: the dialog title, the question with {name}, the buttons, the caption, and the text
  // shown when the Yes save fails.
  texts.Close = {QStringLiteral("Save Changes"),
                 QStringLiteral("The map \"{name}\" has unsaved changes. Do you want to save the changes?"),
                 TCloseButtons::YesNoCancel, kTilemapCaption, QStringLiteral("Error saving map: {error}")};
  texts.ChangedOnDisk = ChangedOnDiskQuestion(QStringLiteral("Map"));
  texts.ChangedOnDiskCaption = kTilemapCaption;
  return texts;
}

TMapDocuments::TMapDocuments(TProjectManager& project, TilemapEditorState& state)
    : TDocumentSet<TMapDocument>(EditorTexts(), kMaxMapFileBytes), project_(project), state_(state) {
  // Opens a fileless new map at once, so Map(), which reads Documents().front(), has a document
  // from construction on.
  openNew(-1, QString(), QString());
}

void TMapDocuments::WarnRead(TDocumentRead read, const QString& path, const QString& problem) const {
  const QString& format = read == TDocumentRead::TooLarge ? Texts().TooLarge : Texts().CannotRead;
  GetPrompter().message(MessageKind::Error, Texts().Caption,
                        FillDocumentText(format, {{"path", path}, {"error", problem}}));
}

QString TMapDocuments::Caption() const {
  const QString& name = Map().NodeName();
  return name.isEmpty() ? kTilemapCaption : kTilemapCaption + QStringLiteral(" - ") + name;
}

TMapDocument* TMapDocuments::openNew(int32_t nodeId, const QString& path, const QString& name) {
  return Open(std::make_unique<TMapDocument>(nodeId, path, name, state_), true);
}

bool TMapDocuments::LoadMapNode(int32_t nodeId, QString* note) {
  const TProjectNode* node = project_.FindNodeById(nodeId);
  if (node == nullptr || node->NodeType != pnTileMap) return false;
  // Asking comes before anything touches disk or the open document; a Cancel leaves everything as
  // it was.
  if (!ConfirmSaveChanges()) return false;
  const QString path = node->FullPath;
  // An empty map file gets the new map at once, so the build can read it
  // (nothing is lost, the file is empty). Written on the editor's own, never
  // through a link: the new map lands in the project, or the map opens new
  // without a file written and the note says why.
  const QFileInfo file(path);
  QString error;
  // Only an existing file of zero bytes is filled. A failed write does not stop the load: the map
  // still opens as new, and the reason goes into note when the caller asked for one.
  if (file.isFile() && file.size() == 0 &&
      !WriteProjectFileStaged(project_.ProjectDir, path, NewAssetFileText(pnTileMap), &error) && note != nullptr) {
    *note = QStringLiteral("The new map could not be written: ") + error;
  }
  TMapDocument& open = Map();
  // When the node is already open, it is reloaded in place instead of opening a second document
  // for the same node.
  if (open.NodeId() == nodeId) {
    // The same map again: read afresh, its edits dropped (the user agreed).
    if (!Reload(open)) return false;
    // Name and path are refreshed afterwards, in case the node was renamed or moved while it was
    // open.
    open.nodeName_ = node->Name;
    Rename(open, path);
    return true;
  }
  // The new document is added before the old one is closed; if it cannot be opened, false returns
  // with the old map still open.
  if (openNew(nodeId, path, node->Name) == nullptr) return false;
  Close(open.NodeId());
  return true;
}

void TMapDocuments::CloseMap() {
  // The new map is opened after the old one, which Close finds first.
  const int32_t open = Map().NodeId();
  openNew(-1, QString(), QString());
  Close(open);
}

bool TMapDocuments::RenameMapNode(int32_t nodeId) {
  TMapDocument& open = Map();
  const TProjectNode* node = project_.FindNodeById(nodeId);
  if (nodeId < 0 || open.NodeId() != nodeId || node == nullptr) return false;
  open.nodeName_ = node->Name;
  Rename(open, node->FullPath);
  return true;
}

bool TMapDocuments::ConfirmSaveChanges() {
  // A second call made while the first question is still showing returns false at once, without
  // opening another dialog.
  if (confirming_) return false;
  confirming_ = true;
  const bool agreed = QueryClose(Map());
  confirming_ = false;
  return agreed;
}

bool TMapDocuments::SaveDocument(TMapDocument& map, QString& error) {
  // An empty file path means a new map, so Save goes to the dialog instead of writing.
  return map.FilePath().isEmpty() ? saveMapAs(error) : Write(map, error);
}

bool TMapDocuments::LeftToExplicitSave(const TMapDocument& map) const {
  return map.FilePath().isEmpty() || TDocumentSet::LeftToExplicitSave(map);
}

void TMapDocuments::Discarded(TMapDocument& map) { map.NoteDiscarded(); }

bool TMapDocuments::saveMapAs(QString& error) {
  TMapDocument& open = Map();
  // Without a project the dialog gets an empty folder and starts wherever it chooses.
  const QString folder =
      project_.ProjectDir.isEmpty() ? QString() : QDir(project_.ProjectDir).filePath(QStringLiteral("Maps"));
  QString path = GetPrompter().saveFile(QStringLiteral("Save Map"), folder, QStringLiteral("Tile Map (*.map)"));
  if (path.isEmpty()) return false;
  // Adds ".map" only when the name has no extension at all: "level" becomes "level.map", while
  // "level.txt" stays as it is.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".map");
  if (!WriteAs(open, path, error)) return false;
  // A file saved in a folder of the project tree becomes a node there.
  const QString dir = QDir::cleanPath(QFileInfo(path).absolutePath());
  // -2 means no project folder matched, -1 the project root. A node folder with the same path
  // overrides a root match.
  int32_t folderId = -2;
  if (project_.HasProject() && QDir::cleanPath(project_.ProjectDir) == dir) folderId = -1;
  for (const auto& [id, node] : project_.NodeById) {
    if (node->IsFolder() && QDir::cleanPath(node->FullPath) == dir) {
      folderId = id;
      break;
    }
  }
  // A file outside the project tree is titled by its file name and gets no node.
  if (folderId == -2 || !project_.HasProject()) {
    open.nodeName_ = QFileInfo(path).fileName();
  } else {
    try {
      if (TProjectNode* node = project_.AddTileMapNode(path, folderId)) {
        open.SetNodeId(node->Id);
        open.nodeName_ = node->Name;
      }
    } catch (const std::exception& failure) {
      GetPrompter().message(MessageKind::Error, kTilemapCaption, QString::fromUtf8(failure.what()));
    }
    // Called whenever the file landed in a project folder, even when adding the node failed.
    if (projectTreeChanged) projectTreeChanged();
  }
  // Runs in every branch, so the document points at the new path after any successful Save As.
  Rename(open, path);
  return true;
}
