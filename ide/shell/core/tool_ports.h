// What the shell calls of the windows other parts of the IDE provide. Each
// window implements its port next to QWidget; the main window finds it by
// form name in the form registry (dynamic_cast), so the shell never depends
// on those libraries. Nodes are passed by project node id.
#pragma once

#include <QString>

#include <cstdint>

class TProjectNode;

// The code editor ("FormSourceCode").
class CodeEditorPort {
 public:
  virtual ~CodeEditorPort() = default;
  // Opens the node's file in a tab, or shows its tab; an unknown id does nothing.
  virtual void OpenNodeById(int32_t nodeId) = 0;
  virtual bool IsNodeOpen(int32_t nodeId) const = 0;
  virtual void ShowTab(int32_t nodeId) = 0;
  // Closes the node's tab without asking.
  virtual void CloseNodeTab(int32_t nodeId) = 0;
  virtual void CloseAllTabs() = 0;
  // Asks Save/Discard/Cancel for each tab with unsaved changes; false when
  // the user cancelled (or a save failed): the caller then closes nothing.
  virtual bool QueryCloseAll() { return true; }
  virtual void SaveAllTabs() = 0;
  virtual void UpdateTabAfterRename(int32_t nodeId) = 0;
  // The file (full path) of the active tab; empty without one.
  virtual QString ActiveFileName() const = 0;
  virtual void RefreshBreakpointMarks() = 0;
  virtual void GotoLine(int line) = 0;
  virtual void GotoLineCol(int line, int column) = 0;
  // Opens the node's file when needed and marks the line as the execution line.
  virtual void ShowExecutionLine(int32_t nodeId, int line) = 0;
  virtual void ClearExecutionLines() = 0;
};

// The image editor ("FormImageEditorFinal").
class ImageEditorPort {
 public:
  virtual ~ImageEditorPort() = default;
  virtual void OpenProjectImageNode(int32_t nodeId) = 0;
  virtual bool IsProjectImageOpen(int32_t nodeId) const = 0;
  virtual void ActivateProjectImage(int32_t nodeId) = 0;
  virtual void RenameProjectImage(int32_t nodeId) = 0;
  virtual void CloseProjectImage(int32_t nodeId) = 0;
  virtual void SaveAllModified() = 0;
  // Asks to save each modified tab; false when the user cancelled.
  virtual bool CloseAllTabs() = 0;
};

// The sprite editor ("FormSpriteEditor").
class SpriteEditorPort {
 public:
  virtual ~SpriteEditorPort() = default;
  virtual void OpenSpriteNode(int32_t nodeId) = 0;
  virtual bool IsSpriteNodeOpen(int32_t nodeId) const = 0;
  virtual void ActivateSpriteNode(int32_t nodeId) = 0;
  virtual void RenameSpriteNode(int32_t nodeId) = 0;
  virtual void CloseSpriteNode(int32_t nodeId) = 0;
  virtual void SaveAllModified() = 0;
  virtual void CloseAllTabs() = 0;
};

// The tile map editor ("FormTilemapEditor").
class TilemapEditorPort {
 public:
  virtual ~TilemapEditorPort() = default;
  virtual void LoadMapNode(int32_t nodeId) = 0;
  virtual void RenameMapNode(int32_t nodeId) = 0;
  virtual void CloseMap() = 0;
  virtual void SaveIfModified() = 0;
  // Yes saves, No discards; false on Cancel.
  virtual bool ConfirmSaveChanges() = 0;
};

// The music editor ("FormMusicEditor").
class MusicEditorPort {
 public:
  virtual ~MusicEditorPort() = default;
  virtual void OpenMusicNode(int32_t nodeId) = 0;
  virtual bool IsMusicNodeOpen(int32_t nodeId) const = 0;
  virtual void ActivateMusicNode(int32_t nodeId) = 0;
  virtual void RenameMusicNode(int32_t nodeId) = 0;
  virtual void CloseMusicNode(int32_t nodeId) = 0;
  virtual void SaveAllModified() = 0;
  virtual void CloseAllTabs() = 0;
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

// The settings window ("FormSettings"): refreshes its project line.
class SettingsWindowPort {
 public:
  virtual ~SettingsWindowPort() = default;
  virtual void RefreshView() = 0;
};
