/*
 * Routes explorer requests to document editor windows. A node's kind gives a form name through
 * DocumentEditorFormFor, and the window of that name is cast to DocumentEditorPort. Opening uses
 * the show lookup, so the window may be created first; renames, closes and main-file changes use
 * find, so they reach only windows that already exist.
 */
#include "ide/shell/views/explorer_editor_ports.h"

#include "ide/shell/core/document_editors.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/project/project_node.h"
#include "ide/shell/core/tool_ports.h"

namespace {

// Gives null when the kind has no form name, when the lookup function is empty, or when the window
// found is not a DocumentEditorPort.
DocumentEditorPort* EditorOf(const PortEditorAccess::WindowByName& lookup, int32_t kind) {
  const char* form = DocumentEditorFormFor(kind);
  if (form == nullptr || !lookup) return nullptr;
  return dynamic_cast<DocumentEditorPort*>(lookup(QLatin1String(form)));
}

}  // namespace

void PortEditorAccess::OpenNode(TProjectNode& node) {
  DocumentEditorPort* editor = EditorOf(show_, node.NodeType);
  if (editor == nullptr) return;
  // A document that is already open is brought forward instead of being opened a second time.
  if (editor->IsDocumentOpen(node.Id)) {
    editor->ActivateDocument(node.Id);
  } else {
    editor->OpenDocument(node.Id);
  }
}

void PortEditorAccess::NodePathChanged(TProjectNode& node) {
  if (DocumentEditorPort* editor = EditorOf(find_, node.NodeType)) editor->RenameDocument(node.Id);
}

void PortEditorAccess::CloseNode(int32_t nodeId, int32_t kind) {
  if (DocumentEditorPort* editor = EditorOf(find_, kind)) editor->CloseDocument(nodeId);
}

bool PortEditorAccess::HasEditorFor(int32_t kind) const {
  const char* form = DocumentEditorFormFor(kind);
  // An empty known_ counts every form as present, so only kinds without a form name give false.
  return form != nullptr && (!known_ || known_(QLatin1String(form)));
}

void PortEditorAccess::MainFileChanged() {
  if (!find_) return;
  if (auto* esp32 = dynamic_cast<Esp32ToolsPort*>(find_(QLatin1String(FormNames::FormESP32)))) {
    esp32->RefreshApplicationFile();
  }
}
