/*
 * Holds code editor documents whose text lives either in a string or, while shown, in an attached
 * TCodeDocumentText view, and the set that opens one document per node id with the code editor's
 * messages and size limit. Text, SetText, Encode and Decode read or write whichever one holds the
 * text. ShowIn moves the text across when the view changes, wrapped in AsLoad.
 * SyncNodeFromDocument copies a document's size and reparse state onto its project node.
 */
#include "ide/language/editor_core/code_documents.h"

#include "ide/shell/core/project/project_manager.h"

// ---- one document --------------------------------------------------------------------------

TCodeDocument::TCodeDocument(int32_t nodeId, QString path, bool isCodeFile)
    : TDocument(nodeId, std::move(path)), isCodeFile_(isCodeFile), needsReparse_(isCodeFile) {}

// Reads the view while one is attached, otherwise the stored string.
std::string TCodeDocument::Text() const { return view_ != nullptr ? view_->Utf8Text() : text_; }

void TCodeDocument::SetText(const std::string& text) {
  if (view_ == nullptr) {
    text_ = text;
    NoteEdited();
    return;
  }
  // The view reports the change itself (NoteEdited) unless it treats a
  // replaced text as a load; either way it counts as an edit here.
  const uint64_t before = Revision();
  view_->LoadUtf8Text(text);
  // For example, with revision 12 before the load: if it is still 12 afterwards, the view treated
  // the text as a load, so the edit is noted here exactly once.
  if (Revision() == before) NoteEdited();
}

void TCodeDocument::ShowIn(TCodeDocumentText* view) {
  if (view == view_) return;
  // Read from the old view before view_ changes, since afterwards Text() would read the new one.
  std::string text = Text();
  view_ = view;
  AsLoad([&] {
    if (view_ != nullptr) {
      view_->LoadUtf8Text(text);
      // While a view holds the text, the string is emptied and its memory released, so the text is
      // stored only once.
      text_.clear();
      text_.shrink_to_fit();
    } else {
      text_ = std::move(text);
    }
  });
}

bool TCodeDocument::Encode(QByteArray& bytes, QString&) const {
  bytes = QByteArray::fromStdString(Text());
  return true;
}

// Loaded bytes go to the view when one is attached, otherwise to the string; this always returns
// true.
bool TCodeDocument::Decode(const QByteArray& bytes, QString&) {
  std::string text(bytes.constData(), static_cast<size_t>(bytes.size()));
  if (view_ != nullptr) {
    view_->LoadUtf8Text(text);
  } else {
    text_ = std::move(text);
  }
  return true;
}

// ---- the set -------------------------------------------------------------------------------

int64_t TCodeDocuments::MaxFileBytes() { return kMaxCodeFileBytes; }

TDocumentTexts TCodeDocuments::EditorTexts() {
  TDocumentTexts texts;
  texts.Caption = QStringLiteral("Code Editor");
  texts.TooLarge = QStringLiteral("Code file too large to open (over {limit} MB): {path}");
  texts.CannotRead = QStringLiteral("Error reading {path}: {error}");
  texts.Close.Caption = QStringLiteral("Save Changes");
  texts.Close.Question = QStringLiteral("The file \"{name}\" has unsaved changes. Do you want to save them?");
  texts.Close.Buttons = TCloseButtons::YesNoCancel;
  texts.Close.SaveFailedCaption = QStringLiteral("Save File");
  texts.Close.SaveFailed = QStringLiteral("Error saving {path}: {error}");
  texts.ChangedOnDisk = ChangedOnDiskQuestion(QStringLiteral("File"));
  texts.ChangedOnDiskCaption = QStringLiteral("Save File");
  return texts;
}

TCodeDocuments::TCodeDocuments() : TDocumentSet(EditorTexts(), MaxFileBytes()) {}

TCodeDocuments::~TCodeDocuments() {
  // Views may be gone already (the window frees its tabs first).
  for (const auto& document : Documents()) document->view_ = nullptr;
}

TCodeDocument* TCodeDocuments::Open(int32_t nodeId, const QString& path, bool isCodeFile, bool load) {
  // Opening a node that is already open returns the existing document; path, isCodeFile and load
  // are then ignored.
  if (TCodeDocument* open = Find(nodeId)) return open;
  return TDocumentSet::Open(std::make_unique<TCodeDocument>(nodeId, path, isCodeFile), load);
}

TProjectNode* SyncNodeFromDocument(TProjectManager* project, const TCodeDocument* document) {
  if (document == nullptr || project == nullptr) return nullptr;
  TProjectNode* node = project->FindNodeById(document->NodeId());
  if (node == nullptr) return nullptr;
  node->FileSize = document->FileSize();
  // Non-code files leave IsASTDirty untouched.
  if (document->IsCodeFile()) node->CodeUnit.IsASTDirty = document->NeedsReparse();
  return node;
}
