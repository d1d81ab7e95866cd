// The IDE's picture of the open project: the tree of its folders and files,
// the project's own settings (kept in its .zpr file) and the IDE-wide tool
// paths (kept in ide_config.xml). One instance lives for the IDE's lifetime;
// every window reads its fields and changes the tree only through its
// operations, which change the disk first and the tree after.
//
// Invariants the operations keep:
//   - every node of the tree is in NodeById (a duplicate id from a hand-edited
//     file keeps the node registered first);
//   - roots have no Parent; every other node is in its Parent's Children once;
//   - after a project file is read the base folders Code, Images, Sprites, Maps
//     and Music exist as root folders and on disk;
//   - NextNodeId is larger than every id in use, and never falls below an id
//     handed out before the project was last saved, so an id of a deleted
//     node is not given to another node after the project is reopened;
//   - no node's FullPath leaves the project folder.
// Failed operations throw ProjectError with the text the user is shown;
// RenameNode and MoveNode show their refusals themselves (Prompter).
//
// Observers (Observe) hear of every change of the tree after the model made
// it, whoever asked for it: the explorer, an editor's Save As or import, the
// tile map's tile extraction, opening or closing a project. Windows that list
// project nodes keep their lists with it.
#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ide/shell/core/file_version.h"
#include "ide/shell/core/json_text.h"
#include "ide/shell/core/project/project_node.h"
#include "ide/shell/core/staged_write.h"

class ProjectError : public std::exception {
 public:
  explicit ProjectError(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}
  const QString& message() const { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  QString message_;
  std::string utf8_;
};

// A change of the project tree, told to the observers after the model made it.
struct TProjectChange {
  enum class Kind {
    NodeAdded,     // the node joined the tree
    NodeRenamed,   // the node got a new name or folder (the paths below it changed too)
    NodeRemoved,   // the node left the tree; told for each node of a removed subtree, the deepest first
    TreeReplaced,  // a project was opened or closed: any node may be gone or new
  };
  Kind kind;
  int32_t nodeId = -1;    // -1 for TreeReplaced; a removed node's id names nothing any more
  int32_t nodeType = -1;  // the node's TProjectNodeType; -1 for TreeReplaced

  // Whether a list of the project's nodes of that kind may have to change.
  bool Touches(int32_t listedType) const {
    return kind == Kind::TreeReplaced || nodeType == listedType || (kind != Kind::NodeAdded && nodeType == pnFolder);
  }
};

using TProjectObserver = std::function<void(const TProjectChange&)>;
class TProjectObserverList;
class GuardedFolder;

// An observer's place in a model's list: the observer is told while this
// lives, never after it is destroyed; either may go first. Observers are told
// on the GUI thread and must not throw.
class TProjectObservation {
 public:
  TProjectObservation() = default;
  TProjectObservation(std::weak_ptr<TProjectObserverList> list, std::shared_ptr<TProjectObserver> observer)
      : list_(std::move(list)), observer_(std::move(observer)) {}
  TProjectObservation(TProjectObservation&&) noexcept = default;
  TProjectObservation& operator=(TProjectObservation&& other) noexcept;
  ~TProjectObservation();
  void Stop();

 private:
  std::weak_ptr<TProjectObserverList> list_;
  std::shared_ptr<TProjectObserver> observer_;
};

// The language services see the project through TCodeProject: its source
// files are the code nodes whose file has the source extension, in tree order.
class TProjectManager : public TCodeProject {
 public:
  // Reads ide_config.xml from configFolder (written with the defaults when
  // missing); the tool paths default to programs beside the IDE in ideFolder.
  // A configuration file that cannot be read leaves the defaults and is kept
  // as it is; ConfigError() then tells why.
  TProjectManager(const QString& configFolder, const QString& ideFolder);
  // The IDE's configuration folder and the folder of the running executable.
  TProjectManager();
  // A model that only writes or reads project files: no configuration is
  // read or written; the five base folders, no project.
  static std::unique_ptr<TProjectManager> Unconfigured();
  ~TProjectManager();
  TProjectManager(const TProjectManager&) = delete;
  TProjectManager& operator=(const TProjectManager&) = delete;

  // --- lifecycle --------------------------------------------------------------
  // No project: the five base folders only, ids 0 to 4.
  void ClearProject();
  // Opens the project file at zprPath: on success the model holds that project
  // (ProjectDir its folder); on failure it throws and the model holds no
  // project. The code analysis is not run (ParseAllAndInfer).
  void OpenProject(const QString& zprPath);
  // The same for the project file `fileName` in a project folder this
  // process holds for a whole run (a command-line tool's GuardedFolder): the
  // file is read and saved, and its base folders made, through the folder's
  // descriptor, never by the project's path again, so a link put in the
  // project's place meanwhile leads nowhere. ProjectDir and the messages name
  // the folder's path. `folder` is not owned and stays open while the model
  // holds the project.
  void OpenProjectIn(const GuardedFolder& folder, const QString& fileName);
  bool HasProject() const { return !ProjectName.isEmpty(); }

  // Tells observer of every change of the tree while the result lives.
  [[nodiscard]] TProjectObservation Observe(TProjectObserver observer);

  void LoadConfig();
  void SaveConfig();
  const QString& ConfigError() const { return configError_; }
  QString ConfigFilePath() const;

  // --- lookups ----------------------------------------------------------------
  TProjectNode* FindNodeById(int32_t id) const;
  // Depth-first pre-order from start (start itself first), or through every
  // root in order when start is null.
  TProjectNode* FindNodeByFileName(const QString& fileName, TProjectNode* start = nullptr) const;
  TProjectNode* FindFolderByName(const QString& name, TProjectNode* start = nullptr) const;
  bool FolderHasFile(const QString& fileName, const TProjectNode* folder) const;
  // Slashes and backslashes alike, doubled backslashes as one, ASCII case ignored.
  TProjectNode* FindNodeByRelativePath(const QString& relativePath, TProjectNode* start = nullptr) const;
  // The file nodes (not folders) whose file is the file at that host path:
  // the node whose FullPath is that path, both cleaned (letter case counts,
  // as it does for the host's files), and those whose path is a symbolic
  // link that leads to the same file. Where a node's file lies does not
  // follow from its place in the tree (a code file may be shown in any
  // folder), so only its FullPath says.
  std::vector<TProjectNode*> FindFileNodesOfFile(const QString& fullPath) const;
  int32_t MaxNodeId() const;

  // --- tree changes -----------------------------------------------------------
  // Each adds a node for an existing file inside the project folder under the
  // folder with that id (-1: a root) and saves the project.
  TProjectNode* AddCodeNode(const QString& fullPath, int32_t folderId);
  TProjectNode* AddImageNode(const QString& fullPath, int32_t folderId);
  TProjectNode* AddSpriteNode(const QString& fullPath, int32_t folderId);
  TProjectNode* AddTileMapNode(const QString& fullPath, int32_t folderId);
  TProjectNode* AddMusicNode(const QString& fullPath, int32_t folderId);
  // Creates the folder on disk too.
  TProjectNode* AddFolderNode(const QString& name, int32_t parentId);
  // The node under its new name, or null after a refusal already shown.
  TProjectNode* RenameNode(int32_t id, const QString& newName);
  // True when the node is in the destination afterwards; false after a refusal
  // already shown.
  bool MoveNode(int32_t id, int32_t destinationId);
  // Removes the node, its subtree and their files and (empty) folders; does
  // not save.
  void DeleteNode(int32_t id);

  // --- project file -----------------------------------------------------------
  // Writes the file that was opened (or, for a new project, ProjectName.zpr in
  // ProjectDir). Refuses with a box when there is no such file to write.
  // A file that changed on disk since the model last read or wrote it (a
  // pull in a terminal, another program) is written over only when the user
  // agrees ("Project file "Game.zpr" has changed on disk. Do you want to
  // overwrite it?"); otherwise it stays as it is, the model keeps its
  // changes unsaved (HasUnsavedChanges) and the console says so. True when
  // the file was written; throws ProjectError when the write fails.
  bool SaveProject();
  // Writes the project file of that name in ProjectDir.
  void SaveToFile(const QString& fileName);
  // Reads the project file of that name in ProjectDir. All or nothing: a
  // failure throws and leaves the model as it was.
  void LoadFromFile(const QString& fileName);
  // The limits a project file is read within (the JSON nesting allows the
  // deepest tree LoadFromFile takes).
  static JsonLimits ProjectFileLimits();
  OrderedJson NodeToJSON(const TProjectNode& node) const;
  OrderedJson RootsToJSON() const;
  // The project file's text for the current model.
  std::string ProjectJsonText() const;
  // The file that saves go to; empty until a project file was read or written.
  const QString& ProjectFilePath() const { return projectFilePath_; }
  // The file at that host path is the project file: its path (letter case
  // counts), or a symbolic link that leads to it.
  bool IsProjectFile(const QString& fullPath) const;
  // The project file holds something else now than the model last read from
  // or wrote to it.
  bool ProjectFileChangedOnDisk() const;
  // The model holds changes its file lacks: a save was declined over a
  // changed file, or failed. Closing the project asks about them.
  bool HasUnsavedChanges() const { return projectUnsaved_; }
  // That file's path has become a symbolic link since the model read or
  // wrote it, or leads elsewhere now (NewLinkTarget, staged_write.h): where
  // it leads; empty otherwise. Saves then refuse to write through it; a
  // project opened through a link keeps saving through it.
  QString ProjectFileNewLinkTarget() const;

  // --- building blocks (also used by the project file reader) -----------------
  std::unique_ptr<TProjectNode> NewNode();
  void RegisterNode(TProjectNode* node);
  void UnregisterNode(const TProjectNode* node);
  TProjectNode* AddRootNode(std::unique_ptr<TProjectNode> node);
  // Attaches and returns the child when folder is a folder; otherwise the child
  // is handed back unattached (null result, child untouched).
  TProjectNode* AddChildNode(TProjectNode* folder, std::unique_ptr<TProjectNode>& child);
  void UnregisterTree(TProjectNode* node);
  void CreateBaseFolders();
  void EnsureBaseFolders();
  // The host path of a relative path in this project (letter case resolved).
  QString HostPathOf(const QString& relativePath) const;
  // True when path lies inside the project folder.
  bool IsInsideProject(const QString& path) const;
  // The same, checked on disk just before a file is created, moved or deleted:
  // the folder holding path, links resolved, lies in the project folder.
  bool IsInsideProjectOnDisk(const QString& path) const;

  // --- code analysis -------------------------------------------------------------
  // Parses a code node from disk, or every code node under a folder; a file
  // that cannot be read leaves its node without a tree.
  void ParseNodeTree(TProjectNode* node);
  // A code file's text from disk: regular files only, at most
  // kMaxCodeFileBytes (a larger one is reported once as too large).
  bool ReadCodeFile(const QString& path, std::string& text);
  // After a project is opened: every code file parsed and its types inferred.
  void ParseAllAndInfer();
  // Every other code file with a tree, parsing those that need it; the nodes
  // also go to ParsedCodeNodes.
  std::vector<TCodeFile*> CollectCodeASTs(int32_t exceptId);
  using TCodeProject::RefreshProjectSymbols;
  // Re-infers one file's types after the code editor parsed it.
  void RefreshProjectSymbols(TProjectNode* node);
  // The diagnostics store the parsers report into (the IDE's ErrorManager).
  void SetDiagnostics(TErrorManager* diagnostics) { diagnostics_ = diagnostics; }
  // The text of an open editor tab, when the code editor has the node open.
  std::function<bool(TProjectNode& node, std::string& text)> OpenEditorText;

  std::string ProjectFolder() const override;
  std::vector<TCodeFile*> CodeFiles() override;
  bool ReadSource(TCodeFile& file, std::string& text) override;
  TErrorManager* Diagnostics() override { return diagnostics_; }
  void LogProblem(const std::string& text) override;

  // --- fields read by the rest of the IDE --------------------------------------
  std::map<int32_t, TProjectNode*> NodeById;  // not owning
  std::vector<TProjectNode*> ParsedCodeNodes;  // not owning; filled by CollectCodeASTs
  QString Description;
  std::vector<std::unique_ptr<TProjectNode>> Roots;
  QString ProjectName;  // empty: no project open
  QString MainFileName;
  int32_t MainFileId = 0;
  QString ActiveEsp32ProfileId;
  QString ActiveEsp32Chip = QStringLiteral("ESP32");
  QString ProjectsFolder;
  QString ProjectDir;  // the project folder (host path)
  QString IdeFolder;
  QString PathCompiler;
  QString PathVM;
  QString PathESP32VM;
  // The Python interpreter of the ESP32 tools; empty: the bundled one, else python3.
  QString PathPython;
  // The I2C driver agent's script; empty: the one installed with the IDE.
  QString PathI2CAgent;
  bool CheckForUpdates = true;
  // The update check's server (https; its host is also the only host a
  // download page may be on). Empty: no check is made.
  QString UpdateServer;
  // The code editor's font (Edit > Font); a size outside
  // kMinEditorFontSize..kMaxEditorFontSize read from the file is ignored.
  QString EditorFontName = QStringLiteral("Courier New");
  int32_t EditorFontSize = 10;
  static constexpr int32_t kMinEditorFontSize = 4;
  static constexpr int32_t kMaxEditorFontSize = 96;
  int32_t NextNodeId = 0;

  static const char* const kBaseFolders[5];

 private:
  struct Detached {};
  explicit TProjectManager(Detached) {}

  TProjectNode* AddFileNode(int32_t kind, const QString& fullPath, int32_t folderId);
  // Removes the node and its subtree from the model and, when onDisk, their
  // files; a link is removed itself and what it leads to is left alone.
  void DeleteSubtree(TProjectNode* node, bool onDisk);
  void RebaseDescendants(TProjectNode* folder);
  std::unique_ptr<TProjectNode> NodeFromJSON(const OrderedJson& json, const QString& path, int depth);
  void ReadProjectJson(const OrderedJson& document, const QString& path);
  void TakeProjectFrom(TProjectManager& other);
  QString ProjectRoot() const;
  void OpenFrom(const QString& folder, int heldFolder, const QString& fileName);
  // The held project folder as this process reaches it.
  QString HeldRoot() const;
  // Where a host path in the project is read or written: through the held
  // folder when there is one.
  QString IoPath(const QString& path) const;
  // False when the user kept a changed file (reported); throws on failure.
  bool WriteProjectFile(const QString& path);

  // Tells every observer, those that stop while told excepted.
  void Tell(const TProjectChange& change);

  std::shared_ptr<TProjectObserverList> observers_;
  QString configFolder_;
  QString configError_;
  TErrorManager* diagnostics_ = nullptr;
  QString projectFilePath_;
  TPathLink projectFileLink_;        // as projectFilePath_ was last read or written
  TFileVersion projectFileVersion_;  // the same
  bool projectUnsaved_ = false;
  int heldFolder_ = -1;  // OpenProjectIn's folder (not owned); -1: by path
  QStringList reportedTooLarge_;  // code files already reported as too large
};

// The image node a sprite node's frames are cut from: the node its
// ImageNodeID names when that id is positive and names an image node; null
// for any other node.
TProjectNode* GetImageNode(const TProjectManager& project, const TProjectNode& sprite);
// That image node's RelativePath; empty without one. Its file is the image
// node's FullPath.
QString GetImageFilePath(const TProjectManager& project, const TProjectNode& sprite);

// Code files larger than this are not read for analysis (16 MiB: over three
// times the largest file the language services are measured on).
constexpr qint64 kMaxCodeFileBytes = qint64(16) << 20;
