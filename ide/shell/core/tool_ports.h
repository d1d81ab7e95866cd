// What the shell calls of the windows other parts of the IDE provide. Each
// window implements its port next to QWidget; the main window finds it by
// form name in the form registry (dynamic_cast), so the shell never depends
// on those libraries. Nodes are passed by project node id.
#pragma once

#include <QString>

#include <cstdint>

class TProjectNode;

// Every window that edits project files (the code, image, sprite, tile map
// and music editors) serves this one port; the shell finds the editor of a
// node kind by the table in document_editors.h and never switches on kinds.
// A window keeps the method names its own design gives it (OpenSpriteNode,
// CloseMusicNode, ...) and forwards, e.g.
//
//   void OpenDocument(int32_t id) override { OpenMusicNode(id); }
//   bool QueryCloseAll() override { return songs_.QueryCloseAll(); }
//
// where songs_ is the window's TDocumentSet (documents/document_set.h): its
// documents and the one Save / Discard / Cancel round with the window's texts.
//
// Nodes are passed by project node id. Nothing here asks the user except
// QueryCloseAll.
class DocumentEditorPort {
 public:
  virtual ~DocumentEditorPort() = default;
  // Opens the node's file in the editor; an unknown id does nothing.
  virtual void OpenDocument(int32_t nodeId) = 0;
  virtual bool IsDocumentOpen(int32_t nodeId) const = 0;
  // Brings the node's open document to the front.
  virtual void ActivateDocument(int32_t nodeId) = 0;
  // The node got a new name or folder (rename, move): the open document follows.
  virtual void RenameDocument(int32_t nodeId) = 0;
  // Closes the node's document without asking (delete, reload).
  virtual void CloseDocument(int32_t nodeId) = 0;
  // Reads the node's file again after it changed on disk, dropping unsaved
  // changes (the user agreed). Editors that cannot do it in place close and
  // reopen the document.
  virtual void ReloadDocument(int32_t nodeId) {
    CloseDocument(nodeId);
    OpenDocument(nodeId);
  }
  // Closes every document without asking (after QueryCloseAll agreed).
  virtual void CloseAllDocuments() = 0;
  // Writes the node's document when it has unsaved changes; false when the write failed.
  virtual bool SaveDocument(int32_t nodeId) = 0;
  // Writes every document with unsaved changes; false when a write failed.
  virtual bool SaveAllDocuments() = 0;
  // Asks Save / Discard / Cancel for each document with unsaved changes and
  // saves those the user chose to; true when the user agreed to every one (or
  // nothing was unsaved), false on Cancel or a failed save. Closes nothing.
  virtual bool QueryCloseAll() = 0;
  virtual bool HasUnsavedChanges() const = 0;
  // The node's open document has unsaved changes. Editors that do not tell
  // documents apart answer for all of them.
  virtual bool IsDocumentModified(int32_t nodeId) const { return IsDocumentOpen(nodeId) && HasUnsavedChanges(); }
  // The node's open document's file has become a symbolic link since the
  // editor last read or saved it (TDocument::NewLinkTarget): where the link
  // leads; empty otherwise, or without such a document. The document is not
  // reloaded, and its saves are refused, naming the link.
  virtual QString DocumentNewLinkTarget(int32_t nodeId) const = 0;
};

// A tool window that keeps state of its own the user may lose (the ESP32
// tools' settings, the simulator's wiring): asked before the project or the
// IDE closes, like the document editors.
class UnsavedStatePort {
 public:
  virtual ~UnsavedStatePort() = default;
  // Asks to save the window's unsaved state (saving it when the user says
  // so); true to go on closing, false on Cancel or a failed save.
  virtual bool QueryClose() = 0;
};

// The code editor ("FormSourceCode"): a document editor with the debugger's
// and the error list's needs besides.
class CodeEditorPort : public DocumentEditorPort {
 public:
  // The file (full path) of the active tab; empty without one.
  virtual QString ActiveFileName() const = 0;
  virtual void RefreshBreakpointMarks() = 0;
  virtual void GotoLine(int line) = 0;
  virtual void GotoLineCol(int line, int column) = 0;
  // Opens the node's file when needed and marks the line as the execution line.
  virtual void ShowExecutionLine(int32_t nodeId, int line) = 0;
  virtual void ClearExecutionLines() = 0;
  // True while a tab's editor is active.
  virtual bool HasActiveEditor() const = 0;
  // Inserts at the caret of the active editor as one undo step, line breaks
  // turned into the document's own, the caret left at the start of the text;
  // false without an active editor.
  virtual bool InsertAtCaret(const QString& text) = 0;
};

// The ESP32 tools ("FormESP32").
class Esp32ToolsPort {
 public:
  virtual ~Esp32ToolsPort() = default;
  virtual void DeployFromSavedConfiguration() = 0;
  virtual void LoadProjectDevices() = 0;
  virtual void RefreshApplicationFile() = 0;
};

// The board simulator ("frmZorvSim").
class SimulatorPort {
 public:
  virtual ~SimulatorPort() = default;
  virtual void SaveProjectConfig() = 0;
  virtual void LoadProjectConfig() = 0;
  virtual void ClearPins() = 0;
};

// The project explorer ("FormExplorer").
class ExplorerPort {
 public:
  virtual ~ExplorerPort() = default;
  virtual void SetupTree() = 0;
  virtual void RefreshTree() = 0;
  // Shows a node another window created, under the folder with that id (-1: a root).
  virtual void AddTreeNode(int32_t parentId, TProjectNode& node) = 0;
  // Repaints the tree (sizes and marks changed).
  virtual void RepaintTree() = 0;
  // The explorer's new-music command (template chooser, file, node, editor).
  virtual void NewMusicFile() = 0;
  // The chosen main file's node id, -1 for none.
  virtual int32_t GetMainFileId() const = 0;
  // The output-name box below the main-file list.
  virtual QString OutputName() const = 0;
  virtual void SetOutputName(const QString& name) = 0;
};

// Small windows the main window tells about project changes.
class ErrorWindowPort {
 public:
  virtual ~ErrorWindowPort() = default;
  virtual void RefreshErrors() = 0;
};

class SourceControlPort {
 public:
  virtual ~SourceControlPort() = default;
  virtual void ProjectChanged() = 0;
};

class TodoWindowPort {
 public:
  virtual ~TodoWindowPort() = default;
  virtual void RefreshTodos() = 0;
};

// The project wizard ("FormProjectWizard"): shown modally; 1 when a project
// was chosen or created (the project model then names it), 6 for its Load
// Project button, anything else when cancelled.
class ProjectWizardPort {
 public:
  virtual ~ProjectWizardPort() = default;
  virtual int ShowWizard(bool newProjectPage) = 0;
};

class TDebugManager;

// The watch window ("FormWatch").
class WatchWindowPort {
 public:
  virtual ~WatchWindowPort() = default;
  virtual void RefreshWatches() = 0;
  // Adds a watch expression (a duplicate is refused with the window's own message).
  virtual void AddWatch(const QString& expression) = 0;
  virtual void HandleVariableReply(const QString& data) = 0;
  virtual void HandlePageReply(const QString& data) = 0;
  virtual void HandleErrorReply(const QString& data) = 0;
  // The debug manager the window sends its requests through (set by the Watch command).
  virtual void SetDebugManager(TDebugManager* manager) = 0;
};

// The Windows VM configuration window ("FormWindowsCfg"): shows what the
// configuration holds after the shell read it again (a project opened).
class WindowsConfigPort {
 public:
  virtual ~WindowsConfigPort() = default;
  virtual void ShowLoadedConfig() = 0;
};

// The settings window ("FormSettings"): refreshes its project line.
class SettingsWindowPort {
 public:
  virtual ~SettingsWindowPort() = default;
  virtual void RefreshView() = 0;
};
