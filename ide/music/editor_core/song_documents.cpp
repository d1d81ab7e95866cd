/*
 * Binds music source files to the IDE's document set: each TSongDocument holds a tracker tab whose
 * song is written to and read from the file text, and TMusicDocuments opens, renames and saves
 * these documents for the project's music nodes. The set is built with the editor's warning and
 * question texts and the music size limit, and observes itself so that a save clears the tab's
 * flags, stores the node's new size and saves the project.
 */
#include "ide/music/editor_core/song_documents.h"

#include <exception>
#include <string_view>

#include "ide/music/core/music_files.h"
#include "ide/music/core/tracker/tab_files.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"

TSongDocument::TSongDocument(int32_t nodeId, QString path, QString nodeName, QString relativePath)
    : TDocument(nodeId, std::move(path)), nodeName_(std::move(nodeName)), relativePath_(std::move(relativePath)) {
  // The tab holds a default song from construction; Loaded later passes the outcome to
  // FinishTabLoad.
  Tab.Updating = true;
  FillDefaultSong(Tab);
}

bool TSongDocument::Encode(QByteArray& bytes, QString&) const {
  // Encoding never fails and leaves the error text untouched.
  bytes = QByteArray::fromStdString(SongFileText(Tab.Model));
  return true;
}

bool TSongDocument::Decode(const QByteArray& bytes, QString& error) {
  // Into a song of its own: a file that does not load leaves the tab's song as it was.
  TTrackerTab loaded;
  FillDefaultSong(loaded);
  std::string problem;
  // The text is read as a view over the bytes, with the byte count converted from QByteArray's
  // signed size.
  if (!ApplySongText(loaded.Model, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), problem)) {
    error = QString::fromStdString(problem);
    return false;
  }
  // Only the model is replaced: the tab's other state, such as its mute and solo flags or
  // selection, is kept.
  Tab.Model = std::move(loaded.Model);
  return true;
}

void TSongDocument::Loaded() { FinishTabLoad(Tab, LoadFailed()); }

TDocumentTexts TMusicDocuments::EditorTexts() {
  TDocumentTexts texts;
  // Both load errors end with the advice after a CRLF; the braced placeholders are left in the
  // texts for the set to fill.
  const QString advice = QStringLiteral("\r\n") + QLatin1String(kLoadWarningAdvice);
  texts.Caption = QLatin1String(kLoadWarningCaption);
  texts.TooLarge = QStringLiteral("music file is too large (over {limit} MB): {path}") + advice;
  texts.CannotRead = QStringLiteral("{error}") + advice;
  // The core's texts with the placeholder as the name.
  texts.ReplaceUnreadable = QString::fromStdString(ReplaceUnreadableQuestionText("{name}"));
  texts.Close = {QLatin1String(kSaveMusicCaption), QString::fromStdString(CloseQuestionText("{name}")),
                 TCloseButtons::YesNoCancel, QLatin1String(kSaveMusicCaption), QStringLiteral("cannot write {path}: {error}")};
  texts.ChangedOnDisk = ChangedOnDiskQuestion(QStringLiteral("Music"));
  texts.ChangedOnDiskCaption = QLatin1String(kSaveMusicCaption);
  return texts;
}

TMusicDocuments::TMusicDocuments(TProjectManager& project)
    : TDocumentSet<TSongDocument>(EditorTexts(), static_cast<int64_t>(kMaxMusicSourceBytes)), project_(project) {
  SetKeepUnreadable(true);
  // Registered here and removed in the destructor, so the set never calls back into a destroyed
  // object.
  AddObserver(this);
}

TMusicDocuments::~TMusicDocuments() { RemoveObserver(this); }

TSongDocument* TMusicDocuments::OpenMusicNode(int32_t nodeId) {
  const TProjectNode* node = project_.FindNodeById(nodeId);
  // Unknown ids and nodes of any other type give null and open nothing.
  if (node == nullptr || node->NodeType != pnMusic) return nullptr;
  return Open(std::make_unique<TSongDocument>(node->Id, node->FullPath, node->Name, node->RelativePath), true);
}

void TMusicDocuments::RenameMusicNode(int32_t nodeId) {
  TSongDocument* document = Find(nodeId);
  const TProjectNode* node = project_.FindNodeById(nodeId);
  // Both the document and the node must exist; name and relative path change before Rename moves
  // the document to the new full path.
  if (document == nullptr || node == nullptr) return;
  document->nodeName_ = node->Name;
  document->relativePath_ = node->RelativePath;
  Rename(*document, node->FullPath);
}

bool TMusicDocuments::HoldsUnsavedWork(const TSongDocument& document) const {
  // Either flag counts: the document's own or the tab's edits.
  return document.Modified() || document.Tab.Modified;
}

void TMusicDocuments::DocumentSaved(TSongDocument& document) {
  document.Tab.Modified = false;
  document.Tab.LoadFailed = false;
  TProjectNode* node = project_.FindNodeById(document.NodeId());
  if (node == nullptr) return;
  // The size is updated before SaveProject so the saved project records it; a failed project save
  // is shown in an error box, not thrown.
  node->FileSize = document.FileSize();
  try {
    project_.SaveProject();
  } catch (const std::exception& failure) {
    GetPrompter().message(MessageKind::Error, QLatin1String(kSaveMusicCaption), QString::fromUtf8(failure.what()));
  }
}
