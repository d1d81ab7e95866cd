// Which window edits which kind of project node, and the close flow that asks
// every document editor and every tool window with unsaved state before a
// project or the IDE closes. The shell goes through these instead of
// switching on node kinds.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class DocumentEditorPort;
class IdeContext;
class TProjectManager;

struct DocumentKind {
  int32_t nodeType;           // pnCode, pnImage, ...
  const char* formName;       // the editor window's form name
  const char* kindWord;       // the reload question's first word; null: not offered
  const char* reloadCaption;  // the reload question's caption
};

// The row of a node kind; null for folders and unknown kinds.
const DocumentKind* DocumentKindOf(int32_t nodeType);
// The form name of the editor of a node kind; null when no window edits it.
const char* DocumentEditorFormFor(int32_t nodeType);
// Every document editor's form name once, in the order the close flow asks them.
const QStringList& DocumentEditorForms();
// The tool windows with state of their own (UnsavedStatePort), asked after the editors.
const QStringList& UnsavedStateForms();

// The editor of the node's kind when that window exists, else null.
DocumentEditorPort* ExistingEditorFor(IdeContext& context, int32_t nodeType);

// Asks every existing document editor (QueryCloseAll, each its own round of
// Save / Discard / Cancel questions) and then every tool window with unsaved
// state (QueryClose), and last the project itself (QueryCloseProject), in
// turn, as one close round (documents/close_round.h); stops at the first that refuses (Cancel or a failed save). True when all
// agreed: the caller then closes without asking again.
bool QueryCloseAllWindows(IdeContext& context);
// The project's changes that its file lacks (TProjectManager::HasUnsavedChanges):
// Save, Discard or Cancel. True when the project may close.
bool QueryCloseProject(TProjectManager& project);
// Closes every document of every existing editor without asking.
void CloseAllDocuments(IdeContext& context);
// Saves every document with unsaved changes in every existing editor; false
// when a save failed (the others are still tried).
bool SaveAllDocuments(IdeContext& context);
