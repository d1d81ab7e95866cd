#include "ide/language/editor_core/code_documents.h"

#include <QFileInfo>

#include <algorithm>

#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/staged_write.h"

namespace {

const QString kCaption = QStringLiteral("Code Editor");

QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

}  // namespace

// ---- one document --------------------------------------------------------------------------

TCodeDocument::TCodeDocument(TCodeDocuments& owner, int32_t nodeId, QString path, bool isCodeFile)
    : owner_(owner), nodeId_(nodeId), path_(std::move(path)), isCodeFile_(isCodeFile) {}

std::string TCodeDocument::Text() const { return view_ != nullptr ? view_->Utf8Text() : text_; }

void TCodeDocument::SetText(const std::string& text) {
  if (view_ == nullptr) {
    text_ = text;
    NoteEdited();
    return;
  }
  // The view reports the change itself (NoteEdited) unless it treats a
  // replaced text as a load; either way it counts as an edit here.
  const uint64_t before = revision_;
  view_->LoadUtf8Text(text);
  if (revision_ == before) NoteEdited();
}

void TCodeDocument::NoteEdited() {
  ++revision_;
  if (loading_) return;
  modified_ = true;
  needsReparse_ = isCodeFile_;
  owner_.Tell([this](TCodeDocumentObserver& observer) { observer.DocumentEdited(*this); });
}

void TCodeDocument::Load(const std::string& text) {
  loading_ = true;
  if (view_ != nullptr) {
    view_->LoadUtf8Text(text);
  } else {
    text_ = text;
  }
  loading_ = false;
  ++revision_;
  modified_ = false;
  needsReparse_ = isCodeFile_;
}

void TCodeDocument::ShowIn(TCodeDocumentText* view) {
  if (view == view_) return;
  std::string text = Text();
  view_ = view;
  loading_ = true;
  if (view_ != nullptr) {
    view_->LoadUtf8Text(text);
    text_.clear();
    text_.shrink_to_fit();
  } else {
    text_ = std::move(text);
  }
  loading_ = false;
}

bool TCodeDocument::ChangedOnDisk() const {
  QFileInfo file(path_);
  if (!diskTime_.isValid()) return file.exists();
  return !file.exists() || file.size() != fileSize_ || file.lastModified() != diskTime_;
}

// ---- the registry --------------------------------------------------------------------------

int64_t TCodeDocuments::MaxFileBytes() { return kMaxCodeFileBytes; }

TCodeDocuments::~TCodeDocuments() {
  // Views and observers may be gone already (the window frees its tabs first).
  observers_.clear();
  for (auto& document : documents_) document->view_ = nullptr;
}

template <typename Call>
void TCodeDocuments::Tell(Call call) {
  // An observer may remove itself (or another) while being told.
  const std::vector<TCodeDocumentObserver*> observers = observers_;
  for (TCodeDocumentObserver* observer : observers) {
    if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) call(*observer);
  }
}

void TCodeDocuments::AddObserver(TCodeDocumentObserver* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void TCodeDocuments::RemoveObserver(TCodeDocumentObserver* observer) { std::erase(observers_, observer); }

TCodeDocument* TCodeDocuments::Find(int32_t nodeId) const {
  for (const auto& document : documents_) {
    if (document->NodeId() == nodeId) return document.get();
  }
  return nullptr;
}

bool TCodeDocuments::HasUnsavedChanges() const {
  return std::any_of(documents_.begin(), documents_.end(), [](const auto& document) { return document->Modified(); });
}

QString TCodeDocuments::ReadFile(const QString& path, std::string& text) {
  QByteArray bytes;
  QString error;
  switch (ReadRegularFile(path, MaxFileBytes(), &bytes, &error)) {
    case ReadStatus::Ok:
      text.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
      return QString();
    case ReadStatus::TooLarge:
      return QStringLiteral("Code file too large to open (over %1 MB): %2").arg(MaxFileBytes() >> 20).arg(path);
    case ReadStatus::NotRegular:
    case ReadStatus::Failed:
      break;
  }
  return QStringLiteral("Error reading ") + path + QStringLiteral(": ") + error;
}

void TCodeDocuments::RecordDisk(TCodeDocument& document) {
  QFileInfo file(document.FilePath());
  document.fileSize_ = file.exists() ? file.size() : 0;
  document.diskTime_ = file.exists() ? file.lastModified() : QDateTime();
}

TCodeDocument* TCodeDocuments::Open(int32_t nodeId, const QString& path, bool isCodeFile, bool load) {
  if (TCodeDocument* open = Find(nodeId)) return open;
  std::string text;
  const bool fromDisk = load && QFileInfo::exists(path);
  if (fromDisk) {
    // An unreadable file is not opened as an empty tab: saving that would
    // overwrite the file.
    const QString problem = ReadFile(path, text);
    if (!problem.isEmpty()) {
      GetPrompter().message(MessageKind::Warning, kCaption, problem);
      return nullptr;
    }
  }
  auto document = std::make_unique<TCodeDocument>(*this, nodeId, path, isCodeFile);
  document->Load(text);
  if (fromDisk) RecordDisk(*document);
  documents_.push_back(std::move(document));
  return documents_.back().get();
}

bool TCodeDocuments::Save(TCodeDocument& document) {
  QString error;
  if (!WriteFileStaged(document.FilePath(), QByteArray::fromStdString(document.Text()), &error)) {
    GetPrompter().message(MessageKind::Error, QStringLiteral("Save File"),
                          QStringLiteral("Error saving ") + document.FilePath() + QStringLiteral(": ") + error);
    return false;
  }
  document.modified_ = false;
  RecordDisk(document);
  Tell([&document](TCodeDocumentObserver& observer) { observer.DocumentSaved(document); });
  return true;
}

bool TCodeDocuments::SaveAll() {
  bool saved = true;
  for (const auto& document : documents_) {
    if (document->Modified()) saved = Save(*document) && saved;
  }
  return saved;
}

bool TCodeDocuments::Reload(TCodeDocument& document) {
  std::string text;
  const QString problem = ReadFile(document.FilePath(), text);
  if (!problem.isEmpty()) {
    GetPrompter().message(MessageKind::Warning, kCaption, problem);
    return false;
  }
  document.Load(text);
  RecordDisk(document);
  Tell([&document](TCodeDocumentObserver& observer) { observer.DocumentReloaded(document); });
  return true;
}

void TCodeDocuments::Rename(TCodeDocument& document, const QString& path) {
  document.path_ = path;
  Tell([&document](TCodeDocumentObserver& observer) { observer.DocumentRenamed(document); });
}

void TCodeDocuments::Close(int32_t nodeId) {
  auto it = std::find_if(documents_.begin(), documents_.end(),
                         [nodeId](const auto& document) { return document->NodeId() == nodeId; });
  if (it == documents_.end()) return;
  TCodeDocument& document = **it;
  Tell([&document](TCodeDocumentObserver& observer) { observer.DocumentClosing(document); });
  // Observers may have closed it meanwhile.
  it = std::find_if(documents_.begin(), documents_.end(),
                    [&document](const auto& record) { return record.get() == &document; });
  if (it != documents_.end()) documents_.erase(it);
}

bool TCodeDocuments::QueryClose(TCodeDocument& document) {
  if (!document.Modified()) return true;
  if (beforeQuestion) beforeQuestion(document);
  const PromptAnswer answer = GetPrompter().askYesNoCancel(
      QStringLiteral("Save Changes"), QStringLiteral("The file ") + Quoted(QFileInfo(document.FilePath()).fileName()) +
                                          QStringLiteral(" has unsaved changes. Do you want to save them?"));
  if (answer == PromptAnswer::Yes) return Save(document);
  return answer == PromptAnswer::No;
}

bool TCodeDocuments::QueryCloseAll() {
  for (const auto& document : documents_) {
    if (!QueryClose(*document)) return false;
  }
  return true;
}
