/*
 * Connects each image tab's pixel document to the shell's document model, and implements the image
 * editor's save, import and rename flows on top of it. The shell set reads and writes files
 * through each document's Encode and Decode, calling Loaded after a read and DocumentSaved after a
 * write. WriteImage prepares the cropped, resized picture into written_ before the write so Encode
 * can use it, and DocumentSaved then makes that picture the tab's pixels. While the set changes
 * pixels itself it raises quiet_, so pixelsChanged does not report those changes as user edits.
 * Project links are kept by relink and the node settings helpers, which act only on image nodes of
 * the open project.
 */
#include "ide/editors/core/image_documents.h"

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <optional>

#include "ide/editors/core/image_editor_view_math.h"
#include "ide/editors/core/image_file_writer.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"

namespace {

const QString kImageCaption = QStringLiteral("Image Editor");
const QString kSaveFilter = QStringLiteral("PNG (*.png);;BMP (*.bmp);;JPEG (*.jpg *.jpeg);;GIF (*.gif);;All files (*)");
const QString kMissingImagesFolder = QStringLiteral("Error: The default \"Images\" folder was not found in the project.");

// Every error box uses the shared "Image Editor" caption.
void ShowError(const QString& text) { GetPrompter().message(MessageKind::Error, kImageCaption, text); }

}  // namespace

// The node id goes both to the shell document and to the tab data, which keep separate copies of
// it.
TImageDocument::TImageDocument(int32_t untitledNumber, int32_t nodeId, const QString& path) : TDocument(nodeId, path) {
  Data.UntitledNumber = untitledNumber;
  Data.ProjectNodeId = nodeId;
  TImageEditorFinalDocument& pixels = *Data.Document;
  // When the document is opened from a path, Decode and Loaded later replace these pixels, the
  // output size and the crop.
  pixels.NewImage(32, 32, 0xFFFFFFFF);
  Data.OutputWidth = 32;
  Data.OutputHeight = 32;
  Data.CropRect = CropEdges{0, 0, 32, 32};
  // The pixels object is also the connection's context, so the connection ends when that object is
  // destroyed.
  QObject::connect(&pixels, &TImageEditorFinalDocument::changed, &pixels, [this] { pixelsChanged(); });
}

void TImageDocument::pixelsChanged() {
  // A change counts as an edit only when it happens outside a load, outside a quiet stretch, and
  // while the pixels are marked modified. A change after SetModified(false) is therefore never
  // reported.
  if (!quiet_ && !Loading() && Data.Document->Modified()) NoteEdited();
}

bool TImageDocument::Encode(QByteArray& bytes, QString& error) const {
  // Encodes written_, which WriteImage fills before the write, rather than the live bitmap.
  return EncodeImageForPath(written_, FilePath(), &bytes, &error);
}

bool TImageDocument::Decode(const QByteArray& bytes, QString& error) {
  try {
    // Only ImageFileError is turned into a false result carrying its message.
    Data.Document->LoadFromBytes(bytes, FilePath());
  } catch (const ImageFileError& failure) {
    error = failure.message();
    return false;
  }
  return true;
}

void TImageDocument::Loaded() {
  const QSize size = Data.Document->Bitmap().size();
  // LoadFromBytes has just set the pixels' file name to FilePath(), so the tab data's path follows
  // the document's.
  Data.FilePath = Data.Document->FileName();
  Data.OutputWidth = size.width();
  Data.OutputHeight = size.height();
  // A freshly read image is output at its own size, with a crop that covers all of it.
  Data.CropRect = WholeImageCrop(size);
}

TDocumentTexts TImageDocuments::EditorTexts() {
  TDocumentTexts texts;
  texts.Caption = kImageCaption;
  texts.TooLarge = QStringLiteral("Could not open the image.");
  texts.CannotRead = QStringLiteral("Could not open the image.");
  texts.Close = {QStringLiteral("Save Changes"),
                 QStringLiteral("The image \"{name}\" has unsaved changes.\nDo you want to save them before closing?"),
                 TCloseButtons::YesNoCancel, QString(), QString()};
  texts.ChangedOnDisk = ChangedOnDiskQuestion(QStringLiteral("Image"));
  texts.ChangedOnDiskCaption = kImageCaption;
  return texts;
}

TImageDocuments::TImageDocuments(TProjectManager& project) : TDocumentSet<TImageDocument>(EditorTexts()), project_(project) {
  AddObserver(this);
}

TImageDocuments::~TImageDocuments() { RemoveObserver(this); }

// Every read failure, whatever its kind, path or problem, shows the single CannotRead text.
void TImageDocuments::WarnRead(TDocumentRead, const QString&, const QString&) const { ShowError(Texts().CannotRead); }

TImageDocument* TImageDocuments::OpenImageFile(const QString& path, int32_t nodeId) {
  // A document already open for the same file is returned instead of opening the file a second
  // time.
  for (const auto& document : Documents()) {
    if (SameFilePath(document->Data.FilePath, path)) return document.get();
  }
  const int32_t number = nextUntitledNumber_++;
  if (!QFileInfo::exists(path)) {
    WarnRead(TDocumentRead::Unreadable, path, QString());
    return nullptr;
  }
  // The true argument asks the set to read the file. Node settings are loaded only when the open
  // succeeds.
  TImageDocument* document = Open(std::make_unique<TImageDocument>(number, nodeId, path), true);
  if (document != nullptr) LoadNodeSettings(*document);
  return document;
}

TImageDocument* TImageDocuments::NewImage(const NewImageChoice& choice) {
  // The document is opened without reading a file and keeps its 32 x 32 placeholder until NewImage
  // below.
  TImageDocument* document = Open(std::make_unique<TImageDocument>(nextUntitledNumber_++), false);
  TImageEditorTabData& data = document->Data;
  TImageEditorFinalDocument& pixels = *data.Document;
  // quiet_ keeps the following pixel changes from counting as edits.
  document->quiet_ = true;
  data.Name = choice.name.trimmed();
  pixels.NewImage(choice.width, choice.height, choice.background);
  pixels.SetForegroundColor(choice.foreground);
  // The background colour is stored explicitly because NewImage only fills the pixels with it.
  pixels.SetBackgroundColor(choice.background);
  document->quiet_ = false;
  // The output size comes from the pixels after NewImage, so it reflects any clamping; for
  // example, a width of 0 becomes 1.
  const QSize size = pixels.Bitmap().size();
  data.OutputWidth = size.width();
  data.OutputHeight = size.height();
  data.CropRect = WholeImageCrop(size);
  return document;
}

bool TImageDocuments::SaveImage(TImageDocument& document, bool saveAs) {
  TImageEditorTabData& data = document.Data;
  QString path = data.FilePath;
  QString projectPath;
  // A node counts only for a project image of an open project whose node can still be found.
  TProjectNode* node = project_.HasProject() && data.IsProject() ? project_.FindNodeById(data.ProjectNodeId) : nullptr;
  if (node != nullptr) {
    projectPath = node->FullPath;
    // A plain Save writes to the node's current file, which takes precedence over FilePath.
    if (!saveAs) path = node->FullPath;
  }
  bool apply = true;
  // Save As, or a document with no path, goes through the file dialog; a project image first asks
  // whether the new file stays only a copy.
  if (saveAs || path.trimmed().isEmpty()) {
    if (node != nullptr) {
      const PromptAnswer answer = GetPrompter().askYesNoCancel(
          QStringLiteral("Save As"),
          QStringLiteral("Yes = Save an external copy and keep this tab linked to the project.\n"
                         "No = Detach this tab from the project and continue editing the external copy.\n"
                         "Cancel = Cancel."));
      if (answer == PromptAnswer::Yes) {
        // Yes keeps the tab linked, so the write becomes a copy that is not applied to the
        // document. Any answer other than Yes or No cancels.
        apply = false;
      } else if (answer != PromptAnswer::No) {
        return false;
      }
    }
    const QString chosen = GetPrompter().saveFile(QStringLiteral("Save Image As"), path, kSaveFilter);
    if (chosen.isEmpty()) return false;
    path = chosen;
    // A copy over the tab's own file is its save.
    if (!apply && SameFilePath(path, document.FilePath())) apply = true;
  }
  if (!WriteImage(document, path, apply)) return false;
  // An applied Save As of a project image to a different file takes the tab out of the project:
  // its node becomes -1 and its path the new file.
  if (apply && saveAs && !projectPath.isEmpty() && !SameFilePath(path, projectPath)) relink(document, -1, path);
  if (!apply) {
    GetPrompter().message(MessageKind::Information, QStringLiteral("Save As"),
                          QStringLiteral("Copy saved successfully. This tab is still linked to the project resource."));
  }
  return true;
}

bool TImageDocuments::WriteImage(TImageDocument& document, const QString& path, bool apply) {
  if (path.trimmed().isEmpty()) return false;
  const TImageEditorTabData& data = document.Data;
  const QImage& image = data.Document->Bitmap();
  // The crop applies only in crop mode. ImageForSave builds the picture at the tab's output size
  // and reports an error with a null result.
  const std::optional<QRect> crop = data.CropMode ? CropRectForSave(data.CropRect, image.size()) : std::nullopt;
  QString error;
  QImage result = ImageForSave(image, crop, QSize(data.OutputWidth, data.OutputHeight), &error);
  const QString failure = QStringLiteral("Could not save the image: ");
  if (result.isNull()) {
    ShowError(failure + error);
    return false;
  }
  // GIF frames after the first were never read: replacing such a file loses them.
  if (QFileInfo::exists(path)) {
    // The question appears only when the existing file holds more than one frame; declining writes
    // nothing.
    const int frames = ImageFileFrameCount(path);
    if (frames > 1 &&
        !GetPrompter().confirm(kImageCaption, QStringLiteral("\"%1\" holds %2 frames; only the first was opened and only it "
                                                        "will be saved. Replace the file?")
                                             .arg(QFileInfo(path).fileName())
                                             .arg(frames))) {
      return false;
    }
  }
  // A copy is written directly, outside the document set, so the document's path, modified mark
  // and pixels stay as they are.
  if (!apply) {
    if (WriteImageFile(path, result, &error)) return true;
    ShowError(failure + error);
    return false;
  }
  // written_ must hold the picture before WriteAs, because Encode reads it during the write.
  document.written_ = std::move(result);
  if (WriteAs(document, path, error)) return true;
  // On failure written_ is cleared, so no picture outlives this save.
  document.written_ = QImage();
  // No message: the user chose not to write over a file changed on disk.
  if (!error.isEmpty()) ShowError(failure + error);
  return false;
}

void TImageDocuments::DocumentSaved(TImageDocument& document) {
  // The pixels become what was written; the original stays one Undo away.
  TImageEditorTabData& data = document.Data;
  TImageEditorFinalDocument& pixels = *data.Document;
  const QImage result = std::exchange(document.written_, QImage());
  document.quiet_ = true;
  // The pixels are replaced only when the written picture differs from the bitmap, and a "Save"
  // step keeps the old pixels for Undo. The size check runs first, so pictures of different sizes
  // are never compared pixel by pixel.
  if (result.size() != pixels.Bitmap().size() || result != pixels.Bitmap()) {
    pixels.PushUndo(QStringLiteral("Save"));
    // Converted to keep the pixels in Format_ARGB32; assigning through Bitmap() emits no signal.
    pixels.Bitmap() = result.convertToFormat(QImage::Format_ARGB32);
  }
  data.OutputWidth = result.width();
  data.OutputHeight = result.height();
  data.CropRect = WholeImageCrop(result.size());
  pixels.SetFileName(document.FilePath());
  data.FilePath = document.FilePath();
  // quiet_ is still set, so this signal and PushUndo's are not reported as edits.
  pixels.SetModified(false);
  document.quiet_ = false;
  // Settings are stored after the path is settled, so they go to the node the tab now belongs to.
  StoreNodeSettings(document);
}

void TImageDocuments::relink(TImageDocument& document, int32_t nodeId, const QString& path) {
  // The shell document, the tab data and the pixels each keep their own node or path, so all three
  // are updated before Rename informs the set.
  document.SetNodeId(nodeId);
  document.Data.ProjectNodeId = nodeId;
  document.Data.FilePath = path;
  document.Data.Document->SetFileName(path);
  Rename(document, path);
}

TProjectNode* TImageDocuments::ImagesFolder() const {
  return project_.HasProject() ? project_.FindFolderByName(QStringLiteral("Images")) : nullptr;
}

TProjectNode* TImageDocuments::ImportExternal(TImageDocument& document) {
  TImageEditorTabData& data = document.Data;
  if (!project_.HasProject() || data.IsProject()) return nullptr;
  TProjectNode* folder = ImagesFolder();
  if (folder == nullptr) {
    ShowError(kMissingImagesFolder);
    return nullptr;
  }
  const QString destDir = folder->FullPath;
  // The folder must lie inside the project and must be creatable.
  if (!project_.IsInsideProject(destDir) || !QDir().mkpath(destDir)) {
    ShowError(QStringLiteral("Could not create destination directory: ") + destDir);
    return nullptr;
  }
  QString suggested = !data.FilePath.trimmed().isEmpty() ? QFileInfo(data.FilePath).fileName() : data.DisplayName();
  // Any extension is replaced: "photo.png" becomes "photo.bmp" and "sprite" becomes "sprite.bmp".
  const qsizetype dot = suggested.lastIndexOf(QLatin1Char('.'));
  suggested = (dot < 0 ? suggested : suggested.left(dot)) + QStringLiteral(".bmp");
  const QString chosen = GetPrompter().saveFile(QStringLiteral("Import to Project"), destDir + QLatin1Char('/') + suggested,
                                                QStringLiteral("Bitmap files (*.bmp);;All files (*)"));
  if (chosen.isEmpty()) return nullptr;
  const QFileInfo chosenInfo(chosen);
  // The dialog lets the user pick any folder, so the chosen file's folder is compared with the
  // Images folder.
  if (!SameFilePath(chosenInfo.absolutePath(), destDir)) {
    ShowError(QStringLiteral("The image must be imported into the project \"Images\" folder."));
    return nullptr;
  }
  const QString fileName = chosenInfo.fileName();
  if (project_.FolderHasFile(fileName, folder)) {
    ShowError(QStringLiteral("A file named \"%1\" already exists in the \"%2\" folder.").arg(fileName, folder->Name));
    return nullptr;
  }
  // isSymLink also catches a dangling link, which exists() reports as missing because it follows
  // the link.
  if (chosenInfo.exists() || chosenInfo.isSymLink()) {
    ShowError(QStringLiteral("The file \"%1\" already exists in the destination folder.").arg(fileName));
    return nullptr;
  }
  // The write is applied, so the document's pixels and path become the new file before the node is
  // added.
  if (!WriteImage(document, chosen, true)) return nullptr;
  TProjectNode* node = nullptr;
  try {
    // A ProjectError is handled the same way as a null node.
    node = project_.AddImageNode(chosen, folder->Id);
  } catch (const ProjectError&) {
    node = nullptr;
  }
  if (node == nullptr) {
    ShowError(QStringLiteral("Error creating the image node in the project."));
    return nullptr;
  }
  // The tab joins the project only after its node exists.
  relink(document, node->Id, node->FullPath);
  StoreNodeSettings(document);
  return node;
}

void TImageDocuments::RenameProjectImage(int32_t nodeId) {
  // Nothing changes unless both the open document and its node are found.
  TImageDocument* document = Find(nodeId);
  TProjectNode* node = project_.FindNodeById(nodeId);
  if (document == nullptr || node == nullptr) return;
  document->Data.FilePath = node->FullPath;
  document->Data.Document->SetFileName(node->FullPath);
  // Settings are loaded from the node now that FilePath matches the node's path, then stored back
  // under that path.
  LoadNodeSettings(*document);
  StoreNodeSettings(*document);
  Rename(*document, node->FullPath);
}

TProjectNode* TImageDocuments::NodeOf(const TImageDocument& document) const {
  if (!project_.HasProject() || !document.Data.IsProject()) return nullptr;
  TProjectNode* node = project_.FindNodeById(document.Data.ProjectNodeId);
  // A node of another type under the same id is not treated as the document's node.
  return node != nullptr && node->NodeType == pnImage ? node : nullptr;
}

void TImageDocuments::LoadNodeSettings(TImageDocument& document) {
  if (TProjectNode* node = NodeOf(document)) document.Data.LoadNodeSettings(*node);
}

void TImageDocuments::StoreNodeSettings(TImageDocument& document) {
  if (TProjectNode* node = NodeOf(document)) document.Data.StoreNodeSettings(*node);
}

// Unsaved work is judged only by the pixels' modified mark.
bool TImageDocuments::HoldsUnsavedWork(const TImageDocument& document) const { return document.Data.Document->Modified(); }

bool TImageDocuments::SaveDocument(TImageDocument& document, QString&) { return SaveImage(document, false); }
