/*
 * Maps each kind of project node to the editor form that opens it through one static table, and
 * builds the IDE's close flow on that table. DocumentEditorForms turns the table into a list of
 * form names without repeats. QueryCloseAllWindows queues one question per editor form, then one
 * per unsaved-state tool form, then the project, all in a single TCloseRound that stops at the
 * first refusal. CloseAllDocuments and SaveAllDocuments walk the same form list and skip forms
 * that have no window.
 */
#include "ide/shell/core/document_editors.h"

#include "ide/shell/core/documents/close_round.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/ide_context.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/project/project_node.h"
#include "ide/shell/core/tool_ports.h"

namespace {

// Row order sets the order in which editors are asked when closing; the tile map row leaves both
// reload texts null.
constexpr DocumentKind kDocumentKinds[] = {
    {pnCode, FormNames::FormSourceCode, "File", "Reload Source File"},
    {pnTextDocument, FormNames::FormSourceCode, "File", "Reload Source File"},
    {pnImage, FormNames::FormImageEditorFinal, "Image", "Reload Image File"},
    {pnSprite, FormNames::FormSpriteEditor, "Sprite", "Reload Sprite File"},
    {pnTileMap, FormNames::FormTilemapEditor, nullptr, nullptr},
    {pnMusic, FormNames::FormMusicEditor, "Music", "Reload Music File"},
};

}  // namespace

const DocumentKind* DocumentKindOf(int32_t nodeType) {
  // A linear scan where the first row with a matching kind wins; a kind absent from the table
  // gives null.
  for (const DocumentKind& kind : kDocumentKinds) {
    if (kind.nodeType == nodeType) return &kind;
  }
  return nullptr;
}

const char* DocumentEditorFormFor(int32_t nodeType) {
  const DocumentKind* kind = DocumentKindOf(nodeType);
  return kind != nullptr ? kind->formName : nullptr;
}

const QStringList& DocumentEditorForms() {
  // Built once, on the first call; contains() keeps only the first occurrence of each name, so the
  // six rows give five names in table order because code and text documents share one form.
  static const QStringList forms = [] {
    QStringList names;
    for (const DocumentKind& kind : kDocumentKinds) {
      if (!names.contains(QLatin1String(kind.formName))) names << QLatin1String(kind.formName);
    }
    return names;
  }();
  return forms;
}

const QStringList& UnsavedStateForms() {
  static const QStringList forms = {QLatin1String(FormNames::FormESP32), QLatin1String(FormNames::frmZorvSim)};
  return forms;
}

DocumentEditorPort* ExistingEditorFor(IdeContext& context, int32_t nodeType) {
  const char* form = DocumentEditorFormFor(nodeType);
  // Null either when the kind has no editor or when that window does not exist now.
  return form != nullptr ? context.find<DocumentEditorPort>(QLatin1String(form)) : nullptr;
}

bool QueryCloseAllWindows(IdeContext& context) {
  // Each window is looked up when its turn comes: an earlier answer may have
  // closed it.
  TCloseRound round;
  for (const QString& form : DocumentEditorForms()) {
    // Each lambda runs only when Run reaches it, so the window is looked up at that moment and not
    // while the round is built.
    round.AskWindow([&context, form] {
      auto* editor = context.find<DocumentEditorPort>(form);
      return editor == nullptr || editor->QueryCloseAll();
    });
  }
  for (const QString& form : UnsavedStateForms()) {
    round.AskWindow([&context, form] {
      auto* tool = context.find<UnsavedStatePort>(form);
      return tool == nullptr || tool->QueryClose();
    });
  }
  // Last: a tool's answer may have saved the project.
  round.AskWindow([&context] { return QueryCloseProject(context.projectManager()); });
  return round.Run();
}

bool QueryCloseProject(TProjectManager& project) {
  // With nothing unsaved there is no question and the project may close.
  if (!project.HasUnsavedChanges()) return true;
  TCloseTexts texts;
  texts.Caption = QStringLiteral("Save Project");
  texts.Question = QStringLiteral("The project \"{name}\" has changes that are not saved in its file. Do you want to "
                                  "save them?");
  texts.SaveFailedCaption = texts.Caption;
  // The failure box shows only the save's own error message.
  texts.SaveFailed = QStringLiteral("{error}");
  TUnsavedDocument document;
  document.Name = project.ProjectName;
  document.Path = project.ProjectFilePath();
  // Over a file that changed on disk the save asks again; a No keeps the
  // project open.
  document.Save = [&project](QString& error) {
    try {
      return project.SaveProject();
    } catch (const ProjectError& failure) {
      error = failure.message();
      return false;
    }
  };
  // A one-item round whose Discard is empty, so a No simply lets the project close unsaved.
  return TCloseRound().AskDocument(texts, std::move(document)).Run();
}

void CloseAllDocuments(IdeContext& context) {
  for (const QString& form : DocumentEditorForms()) {
    if (auto* editor = context.find<DocumentEditorPort>(form)) editor->CloseAllDocuments();
  }
}

bool SaveAllDocuments(IdeContext& context) {
  bool saved = true;
  for (const QString& form : DocumentEditorForms()) {
    // The save call comes before `&& saved` so that every editor still saves after an earlier
    // failure; with the operands swapped, the first failure would skip the rest.
    if (auto* editor = context.find<DocumentEditorPort>(form)) saved = editor->SaveAllDocuments() && saved;
  }
  return saved;
}
