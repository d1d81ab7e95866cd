// The project explorer's commands that change the project: new code, sprite,
// tile map and music files, picture import, new folders, rename, delete and
// moves by drag and drop. Each asks the project model to change the disk and
// the model first, then brings the explorer's tree in line and tells the
// editors. Every box goes through the Prompter. The tree and the editors are
// reached through the two small interfaces below, so the commands run without
// a window.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "ide/shell/core/project/project_manager.h"

// What the commands ask of the explorer's tree.
class ExplorerTreeAccess {
 public:
  virtual ~ExplorerTreeAccess() = default;
  // The project node of the first selected tree item, or null.
  virtual TProjectNode* SelectedNode() = 0;
  // Adds an item for node under the folder with parentId (-1: a root item),
  // expands the folder and selects the new item.
  virtual void AddTreeNode(int32_t parentId, TProjectNode& node) = 0;
  // Removes the item of that node with its children.
  virtual void RemoveTreeNode(int32_t nodeId) = 0;
  // The node's name changed.
  virtual void UpdateTreeNode(TProjectNode& node) = 0;
  // The item moved into the folder with destinationId (position as dropped).
  virtual void MoveTreeNode(int32_t nodeId, int32_t destinationId) = 0;
  virtual void RefreshMainFileList() = 0;
};

// What the commands ask of the editor windows (each call brings the kind's
// editor up first when it opens something).
class ExplorerEditorAccess {
 public:
  virtual ~ExplorerEditorAccess() = default;
  // Opens the node in the editor of its kind (nothing for folders).
  virtual void OpenNode(TProjectNode& node) = 0;
  // The node got a new name or folder: its open tab follows.
  virtual void NodePathChanged(TProjectNode& node) = 0;
  // The node is about to be deleted: its tab closes without asking.
  virtual void CloseNode(int32_t nodeId, int32_t kind) = 0;
  // Whether this build has an editor for that node kind (the explorer
  // disables the commands that would need a missing one).
  virtual bool HasEditorFor(int32_t) const { return true; }
  // What a new file of that node kind holds when it is created (the asset
  // editors' default sprite and map, so the build can read the file whatever
  // the editor is asked next); empty for kinds whose new files start empty.
  virtual QByteArray NewFileText(int32_t) { return QByteArray(); }
  // The template of a new music file; nothing when the user cancelled.
  virtual std::optional<int> ChooseMusicTemplate() = 0;
  virtual QString MusicTemplateText(int templateIndex) = 0;
  // The project's main code file changed (the ESP32 tools show its program).
  virtual void MainFileChanged() {}
};

class ExplorerCommands {
 public:
  enum class NewFileKind { Code, Sprite, TileMap, Music };
  // Where a drop lands relative to the target item.
  enum class DropPosition { Above, Below, OnItem };

  ExplorerCommands(TProjectManager& project, ExplorerTreeAccess& tree, ExplorerEditorAccess& editors)
      : project_(project), tree_(tree), editors_(editors) {}

  // The selected folder (walking up from the selection), else the base folder
  // of that name.
  TProjectNode* GetTargetFolder(const QString& baseFolderName);
  // The first folder at or above the selected item; null when none.
  TProjectNode* GetSelectedFolder();

  // The node made, or null when cancelled or refused (the reason shown).
  TProjectNode* NewFile(NewFileKind kind);
  TProjectNode* ImportImage();
  TProjectNode* NewFolder();
  TProjectNode* RenameSelected();
  bool DeleteSelected();
  // Whether the selected item may be dropped on target at that position.
  bool CanDrop(const TProjectNode* target, DropPosition position);
  // Moves the selected item; true when it moved (an error box otherwise).
  bool Drop(const TProjectNode* target, DropPosition position);
  // Sets the node as the project's main program when it is a code file (the
  // project file is not written).
  bool SetMain(TProjectNode* node);

 private:
  TProjectManager& project_;
  ExplorerTreeAccess& tree_;
  ExplorerEditorAccess& editors_;
};

// Shows the file or folder in the desktop's file manager (selected there when
// the desktop supports it, else its folder is opened). Boxes for a missing
// node or path.
void RevealInFileManager(const TProjectNode* node);
// Installs how the file manager is reached (tests); an empty function
// restores the desktop's.
void SetFileManagerRevealer(std::function<bool(const QString& path)> revealer);

// The text of a new music file when no music editor offers templates: an
// empty song with one instrument and one row.
QString DefaultMusicTemplateText();

// How a new music file's template is chosen and written: installed by the
// music tools when ZorvIDE starts (the shell links none of them).
struct MusicTemplateSource {
  std::function<std::optional<int>()> choose;  // nothing when the user cancelled
  std::function<QString(int templateIndex)> text;
};
void SetMusicTemplateSource(MusicTemplateSource source);
// The installed chooser's answer; template 0 while none is installed.
std::optional<int> ChooseInstalledMusicTemplate();
// The installed template's text; DefaultMusicTemplateText while none is installed.
QString InstalledMusicTemplateText(int templateIndex);
