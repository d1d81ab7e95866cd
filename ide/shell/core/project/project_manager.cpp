/*
 * Keeps a project's tree of nodes in memory and on disk. Nodes are owned through Roots and each
 * folder's Children, and NodeById maps ids to them for lookups; the other finders run a pre-order
 * search from the roots or from a given node. Adding, renaming, moving or deleting a node changes
 * the disk where needed, then updates the tree, tells observers and (except for deletion) saves
 * the project file. Each node carries a relative path, which the project file stores, and a host
 * path; with a held folder descriptor, IoPath rewrites paths under the project root to go through
 * /proc/self/fd. Code nodes are handed to TCodeProject as TCodeFile objects, read from an open
 * editor or from disk.
 */
#include "ide/shell/core/project/project_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ide/shell/core/settings/ide_paths.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/ide_utils.h"
#include "ide/shell/core/project/project_paths.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/staged_write.h"
#include "platform/files.h"

// The five root folders a project always has. CreateBaseFolders adds them to an empty tree, and
// EnsureBaseFolders restores them after a read.
const char* const TProjectManager::kBaseFolders[5] = {"Code", "Images", "Sprites", "Maps", "Music"};

namespace {

// Never over an existing entry. A failure is logged with its cause: the
// messages the callers show do not name it.
bool RenameWithoutReplacing(const QString& from, const QString& to) {
  if (RenameNoReplace(QFile::encodeName(from).constData(), QFile::encodeName(to).constData())) return true;
  // errno is taken at once, before LogOutput or the string building can change it.
  const int cause = errno;
  LogOutput(QStringLiteral("Cannot rename %1 to %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(cause))),
            LogColors::LightRed, true);
  return false;
}

// Pre-order search from node (itself first).
template <typename Match>
TProjectNode* SearchFrom(TProjectNode* node, const Match& match) {
  // A node is tested before its children and the first match is returned. A match that always
  // answers false visits every node.
  if (match(*node)) return node;
  for (const auto& child : node->Children) {
    if (TProjectNode* found = SearchFrom(child.get(), match)) return found;
  }
  return nullptr;
}

template <typename Match>
TProjectNode* Search(const std::vector<std::unique_ptr<TProjectNode>>& roots, TProjectNode* start,
                     const Match& match) {
  // With a start node only its subtree is searched; otherwise the roots are searched in order.
  if (start != nullptr) return SearchFrom(start, match);
  for (const auto& root : roots) {
    if (TProjectNode* found = SearchFrom(root.get(), match)) return found;
  }
  return nullptr;
}

}  // namespace

// The observers of one model; observations hold it weakly, so either may go first.
class TProjectObserverList {
 public:
  // Shared so that each TProjectObservation can hold the list weakly and outlive the model.
  std::vector<std::shared_ptr<TProjectObserver>> observers;
};

TProjectObservation& TProjectObservation::operator=(TProjectObservation&& other) noexcept {
  if (this != &other) {
    // The current observation is stopped first, so its observer leaves its list before this object
    // takes over other's.
    Stop();
    list_ = std::move(other.list_);
    observer_ = std::move(other.observer_);
  }
  return *this;
}

TProjectObservation::~TProjectObservation() { Stop(); }

void TProjectObservation::Stop() {
  // When the model and its list are gone there is nothing to erase; entries are matched by
  // pointer.
  if (std::shared_ptr<TProjectObserverList> list = list_.lock()) std::erase(list->observers, observer_);
  list_.reset();
  observer_.reset();
}

TProjectObservation TProjectManager::Observe(TProjectObserver observer) {
  // The list is created on the first Observe.
  if (observers_ == nullptr) observers_ = std::make_shared<TProjectObserverList>();
  auto entry = std::make_shared<TProjectObserver>(std::move(observer));
  observers_->observers.push_back(entry);
  // The observation owns the registration: destroying it or calling Stop removes the observer.
  return TProjectObservation(observers_, std::move(entry));
}

void TProjectManager::Tell(const TProjectChange& change) {
  if (observers_ == nullptr) return;
  // An observer may stop observing (its window closing) while told.
  const std::shared_ptr<TProjectObserverList> list = observers_;
  // Observers are called from a copy, so one that stops during the loop does not invalidate it.
  // The check below skips any observer an earlier call already removed.
  const std::vector<std::shared_ptr<TProjectObserver>> observers = list->observers;
  for (const auto& observer : observers) {
    if (std::find(list->observers.begin(), list->observers.end(), observer) != list->observers.end()) (*observer)(change);
  }
}

TProjectManager::TProjectManager(const QString& configFolder, const QString& ideFolder)
    : configFolder_(configFolder) {
  // IdeFolder always ends in '/': "/opt/ide" becomes "/opt/ide/", and PathCompiler becomes
  // "/opt/ide/ZorvCompiler".
  IdeFolder = ideFolder.endsWith(QLatin1Char('/')) ? ideFolder : ideFolder + QLatin1Char('/');
  PathCompiler = IdeFolder + QStringLiteral("ZorvCompiler");
  PathVM = IdeFolder + QStringLiteral("ZorvVM");
  PathESP32VM = IdeFolder + QStringLiteral("ESP32");
  // ProjectDir is still empty here, so the base folders get bare names as full paths and nothing
  // is created on disk.
  CreateBaseFolders();
  try {
    LoadConfig();
  } catch (const ProjectError& error) {
    // A config failure is kept as configError_ instead of failing construction.
    configError_ = error.message();
  }
}

TProjectManager::TProjectManager() : TProjectManager(ApplicationConfigFolder(), ApplicationExecutableFolder()) {}

std::unique_ptr<TProjectManager> TProjectManager::Unconfigured() {
  // Detached skips the config; only the base folders are added.
  std::unique_ptr<TProjectManager> model(new TProjectManager(Detached{}));
  model->CreateBaseFolders();
  return model;
}

TProjectManager::~TProjectManager() {
  // The raw-pointer containers are emptied before the nodes owned by Roots are destroyed.
  ParsedCodeNodes.clear();
  NodeById.clear();
}

void TProjectManager::ClearProject() {
  NodeById.clear();
  Roots.clear();
  ParsedCodeNodes.clear();
  // NextNodeId restarts at 0, so the base folders added below get ids 0 to 4.
  NextNodeId = 0;
  ProjectName.clear();
  Description.clear();
  MainFileName.clear();
  ActiveEsp32ProfileId.clear();
  ProjectDir.clear();
  projectFilePath_.clear();
  projectFileLink_ = TPathLink();
  projectFileVersion_ = TFileVersion();
  projectUnsaved_ = false;
  heldFolder_ = -1;
  MainFileId = 0;
  ActiveEsp32Chip = QStringLiteral("ESP32");
  // ProjectDir was cleared above, so the base folders get bare-name paths and no folders are made
  // on disk.
  CreateBaseFolders();
  Tell({TProjectChange::Kind::TreeReplaced});
}

void TProjectManager::OpenProject(const QString& zprPath) {
  QFileInfo info(zprPath);
  OpenFrom(info.absolutePath(), -1, info.fileName());
}

void TProjectManager::OpenProjectIn(const GuardedFolder& folder, const QString& fileName) {
  // The folder's path is decoded from the platform's file name encoding. Its descriptor becomes
  // heldFolder_, so I/O goes through the held folder.
  OpenFrom(QDir(QFile::decodeName(folder.path().c_str())).absolutePath(), folder.descriptor(), fileName);
}

void TProjectManager::OpenFrom(const QString& folder, int heldFolder, const QString& fileName) {
  // The file is read into a separate model; the current project stays until the read has
  // succeeded.
  TProjectManager fresh{Detached{}};
  fresh.ProjectDir = folder;
  fresh.heldFolder_ = heldFolder;
  try {
    fresh.LoadFromFile(fileName);
  } catch (...) {
    // On any failure the model is left empty, not holding the previous project, and the error goes
    // on to the caller.
    ClearProject();
    throw;
  }
  ClearProject();
  // Copied here because TakeProjectFrom does not copy ProjectDir.
  ProjectDir = fresh.ProjectDir;
  TakeProjectFrom(fresh);
}

// --- lookups -------------------------------------------------------------------

TProjectNode* TProjectManager::FindNodeById(int32_t id) const {
  auto found = NodeById.find(id);
  // Null for an unknown id, including ids of deleted nodes.
  return found == NodeById.end() ? nullptr : found->second;
}

TProjectNode* TProjectManager::FindNodeByFileName(const QString& fileName, TProjectNode* start) const {
  // Exact, case-sensitive FileName match; the first in pre-order wins.
  return Search(Roots, start, [&](const TProjectNode& node) { return node.FileName == fileName; });
}

TProjectNode* TProjectManager::FindFolderByName(const QString& name, TProjectNode* start) const {
  return Search(Roots, start, [&](const TProjectNode& node) { return node.IsFolder() && node.Name == name; });
}

// Only the folder's direct children are checked, with an exact, case-sensitive compare.
bool TProjectManager::FolderHasFile(const QString& fileName, const TProjectNode* folder) const {
  if (folder == nullptr || !folder->IsFolder()) return false;
  for (const auto& child : folder->Children) {
    if (child->FileName == fileName) return true;
  }
  return false;
}

TProjectNode* TProjectManager::FindNodeByRelativePath(const QString& relativePath, TProjectNode* start) const {
  // Both sides go through RelativePathKey, so paths that normalize to the same key match.
  const QString key = RelativePathKey(relativePath);
  return Search(Roots, start, [&](const TProjectNode& node) { return RelativePathKey(node.RelativePath) == key; });
}

namespace {

// The file at `path` is the file at `wanted`: the same path, both cleaned
// (letter case counts, as it does for the host's files), or `path` is a
// symbolic link that leads to it (`file`: wanted's canonical path).
bool IsFileAt(const QString& path, const QString& wanted, const QString& file) {
  // "/p/./Code/a.zrv" matches wanted "/p/Code/a.zrv" after cleaning. Failing that, a symbolic link
  // counts when it resolves to wanted's canonical path.
  if (QDir::cleanPath(path) == wanted) return true;
  const QFileInfo info(path);
  return !file.isEmpty() && info.isSymLink() && info.canonicalFilePath() == file;
}

}  // namespace

std::vector<TProjectNode*> TProjectManager::FindFileNodesOfFile(const QString& fullPath) const {
  const QString wanted = QDir::cleanPath(fullPath);
  // Empty when the file does not exist, which turns off the symbolic link test in IsFileAt.
  const QString file = QFileInfo(wanted).canonicalFilePath();
  std::vector<TProjectNode*> nodes;
  Search(Roots, nullptr, [&](TProjectNode& node) {
    // Folders are skipped; several file nodes may name the same file, and all of them are
    // collected.
    if (!node.IsFolder() && IsFileAt(node.FullPath, wanted, file)) nodes.push_back(&node);
    return false;  // every node is looked at
  });
  return nodes;
}

bool TProjectManager::IsProjectFile(const QString& fullPath) const {
  if (projectFilePath_.isEmpty()) return false;
  const QString wanted = QDir::cleanPath(fullPath);
  // Without a project file set, no path is the project file.
  return IsFileAt(projectFilePath_, wanted, QFileInfo(wanted).canonicalFilePath());
}

// The last entry of the id-ordered NodeById holds the largest id; -1 for an empty map makes
// NextNodeId 0.
int32_t TProjectManager::MaxNodeId() const { return NodeById.empty() ? -1 : NodeById.rbegin()->first; }

// --- building blocks -------------------------------------------------------------

std::unique_ptr<TProjectNode> TProjectManager::NewNode() { return std::make_unique<TProjectNode>(NextNodeId++); }

// An id already in the map keeps its existing entry.
void TProjectManager::RegisterNode(TProjectNode* node) { NodeById.emplace(node->Id, node); }

void TProjectManager::UnregisterNode(const TProjectNode* node) {
  auto found = NodeById.find(node->Id);
  // Erased only when the entry is this very node, so another node that shares the id stays
  // registered.
  if (found != NodeById.end() && found->second == node) NodeById.erase(found);
}

TProjectNode* TProjectManager::AddRootNode(std::unique_ptr<TProjectNode> node) {
  TProjectNode* added = node.get();
  added->Parent = nullptr;
  Roots.push_back(std::move(node));
  // Roots are registered here, but AddChildNode does not register, so its callers do.
  RegisterNode(added);
  return added;
}

TProjectNode* TProjectManager::AddChildNode(TProjectNode* folder, std::unique_ptr<TProjectNode>& child) {
  // On refusal child keeps ownership, so the caller can still unregister or discard it.
  if (folder == nullptr || !folder->IsFolder()) return nullptr;
  TProjectNode* added = child.get();
  added->Parent = folder;
  folder->Children.push_back(std::move(child));
  return added;
}

void TProjectManager::RebaseDescendants(TProjectNode* folder) {
  for (const auto& child : folder->Children) {
    // Each child's paths are rebuilt from the folder's paths and the child's FileName, or its Name
    // when FileName is empty, all the way down.
    const QString name = child->FileName.isEmpty() ? child->Name : child->FileName;
    child->FullPath = folder->FullPath + QLatin1Char('/') + name;
    child->RelativePath = JoinRelative(folder->RelativePath, name);
    RebaseDescendants(child.get());
  }
}

void TProjectManager::UnregisterTree(TProjectNode* node) {
  // Post-order unregistering. Only a root is removed from Roots; a child is left in its parent's
  // list for the caller to detach.
  for (const auto& child : node->Children) UnregisterTree(child.get());
  UnregisterNode(node);
  if (node->Parent == nullptr) {
    std::erase_if(Roots, [&](const std::unique_ptr<TProjectNode>& root) { return root.get() == node; });
  }
}

QString TProjectManager::ProjectRoot() const {
  // Empty without a project folder, so IsInsideProject has no root to compare against.
  if (ProjectDir.isEmpty()) return QString();
  return QDir::cleanPath(QDir(ProjectDir).absolutePath());
}

QString TProjectManager::HostPathOf(const QString& relativePath) const {
  if (ProjectDir.isEmpty()) return QDir::cleanPath(RelativeToHost(relativePath));
  // Without a held folder, letter case is resolved under the project root itself.
  if (heldFolder_ < 0) return ResolveUnderFolder(ProjectRoot(), relativePath);
  // Letter case is resolved in the held folder; the path names the project.
  const QString held = HeldRoot();
  // With held root "/proc/self/fd/7", resolving "code/a.zrv" might give
  // "/proc/self/fd/7/Code/a.zrv". Dropping the held prefix leaves "/Code/a.zrv", which is appended
  // to the project root.
  return ProjectRoot() + ResolveUnderFolder(held, relativePath).mid(held.size());
}

QString TProjectManager::HeldRoot() const {
  return QStringLiteral("/proc/self/fd/") + QString::number(heldFolder_);
}

QString TProjectManager::IoPath(const QString& path) const {
  if (heldFolder_ < 0) return path;
  const QString root = ProjectRoot();
  // With root "/home/u/p" and descriptor 7, "/home/u/p/Code/a.zrv" becomes
  // "/proc/self/fd/7/Code/a.zrv". The '/' test keeps "/home/u/pp/x" unchanged.
  if (path == root) return HeldRoot();
  if (path.startsWith(root + QLatin1Char('/'))) return HeldRoot() + path.mid(root.size());
  return path;
}

bool TProjectManager::IsInsideProject(const QString& path) const { return IsInsideFolder(path, ProjectRoot()); }

bool TProjectManager::IsInsideProjectOnDisk(const QString& path) const {
  return IsInsideFolderOnDisk(path, ProjectRoot());
}

void TProjectManager::CreateBaseFolders() {
  for (const char* base : kBaseFolders) {
    auto node = NewNode();
    node->InitKind(pnFolder);
    node->Name = QLatin1String(base);
    node->RelativePath = node->Name;
    // Without a project folder the bare name serves as the full path.
    node->FullPath = ProjectDir.isEmpty() ? node->Name : HostPathOf(node->Name);
    AddRootNode(std::move(node));
  }
}

void TProjectManager::EnsureBaseFolders() {
  for (const char* base : kBaseFolders) {
    const QString name = QLatin1String(base);
    TProjectNode* folder = nullptr;
    for (const auto& root : Roots) {
      // A top-level folder matches when it equals the base name in ASCII letter case, e.g. "code"
      // for "Code".
      if (root->IsFolder() && root->Parent == nullptr && AsciiUpper(root->Name) == AsciiUpper(name)) {
        folder = root.get();
        break;
      }
    }
    // A missing base folder gets a new node, named below.
    if (folder == nullptr) {
      auto node = NewNode();
      node->InitKind(pnFolder);
      folder = AddRootNode(std::move(node));
    }
    // The stored name takes the base spelling, while FullPath points to the folder's actual case
    // on disk.
    folder->Name = name;
    folder->RelativePath = name;
    // A folder that exists under another letter case is the one used.
    folder->FullPath = HostPathOf(name);
    // mkpath also succeeds when the folder exists. Failing to create it throws, so a read project
    // always has all five base folders on disk.
    if (!QDir().mkpath(IoPath(folder->FullPath))) {
      throw ProjectError(QStringLiteral("Could not create required project directory: ") + folder->FullPath);
    }
  }
}

// --- tree changes ----------------------------------------------------------------

TProjectNode* TProjectManager::AddFileNode(int32_t kind, const QString& fullPath, int32_t folderId) {
  // Only code files must already exist; sprites, maps and music may be files not yet written.
  const bool exists = QFileInfo(fullPath).isFile();
  if (kind == pnCode && !exists) throw ProjectError(QStringLiteral("File not found: ") + fullPath);
  // A negative folderId means no folder: images and code stay at their own place, and other kinds
  // go under their base folder.
  TProjectNode* folder = folderId >= 0 ? FindNodeById(folderId) : nullptr;
  if (folderId >= 0 && (folder == nullptr || !folder->IsFolder())) {
    throw ProjectError(QStringLiteral("Selected folder not found or is not a folder."));
  }
  const QString fileName = QFileInfo(fullPath).fileName();
  QString relativePath;
  QString hostPath;
  // Code and images keep their actual place in the project. The other kinds are placed by kind,
  // e.g. a sprite "hero.spr" with no folder goes to "Sprites/hero.spr".
  if (kind == pnCode || kind == pnImage) {
    // The file's own place in the project; a file outside it is refused.
    if (!IsInsideProject(fullPath)) {
      throw ProjectError(QStringLiteral("The file is outside the project folder: ") + fullPath);
    }
    hostPath = QDir::cleanPath(QDir(ProjectRoot()).absoluteFilePath(fullPath));
    relativePath = HostToRelative(QDir(ProjectRoot()).relativeFilePath(hostPath));
  } else {
    if (!IsValidFileName(fileName)) throw ProjectError(QStringLiteral("Invalid file name."));
    const char* base = kind == pnSprite ? "Sprites" : kind == pnTileMap ? "Maps" : "Music";
    relativePath = JoinRelative(folder != nullptr ? folder->RelativePath : QString::fromLatin1(base), fileName);
    hostPath = folder != nullptr ? folder->FullPath + QLatin1Char('/') + fileName : HostPathOf(relativePath);
  }
  auto node = NewNode();
  node->Name = fileName;
  node->FileName = fileName;
  node->RelativePath = relativePath;
  node->FullPath = hostPath;
  int64_t size = SizeOnDisk(fullPath);
  // Code and images keep SizeOnDisk's result as it is; for other kinds a negative result becomes
  // 0.
  node->FileSize = (kind == pnCode || kind == pnImage) ? size : std::max<int64_t>(size, 0);
  node->InitKind(kind);
  TProjectNode* added = nullptr;
  if (folder == nullptr) {
    added = AddRootNode(std::move(node));
  } else {
    added = AddChildNode(folder, node);
    // AddChildNode does not register, so the child is registered here.
    RegisterNode(added);
  }
  Tell({TProjectChange::Kind::NodeAdded, added->Id, added->NodeType});
  // The project is saved after observers are told; a failed save throws out of this method after
  // the node is already added.
  SaveProject();
  return added;
}

TProjectNode* TProjectManager::AddCodeNode(const QString& fullPath, int32_t folderId) {
  return AddFileNode(pnCode, fullPath, folderId);
}
TProjectNode* TProjectManager::AddImageNode(const QString& fullPath, int32_t folderId) {
  return AddFileNode(pnImage, fullPath, folderId);
}
TProjectNode* TProjectManager::AddSpriteNode(const QString& fullPath, int32_t folderId) {
  return AddFileNode(pnSprite, fullPath, folderId);
}
TProjectNode* TProjectManager::AddTileMapNode(const QString& fullPath, int32_t folderId) {
  return AddFileNode(pnTileMap, fullPath, folderId);
}
TProjectNode* TProjectManager::AddMusicNode(const QString& fullPath, int32_t folderId) {
  return AddFileNode(pnMusic, fullPath, folderId);
}

TProjectNode* TProjectManager::AddFolderNode(const QString& name, int32_t parentId) {
  if (!IsValidFileName(name)) throw ProjectError(QStringLiteral("The folder name is not valid."));
  TProjectNode* parent = nullptr;
  // -1 puts the folder at the top level.
  if (parentId != -1) {
    parent = FindNodeById(parentId);
    if (parent == nullptr || !parent->IsFolder()) {
      throw ProjectError(QStringLiteral("The parent folder with ID") + QString::number(parentId) +
                         QStringLiteral(" does not exist or is not a folder."));
    }
  }
  auto node = NewNode();
  node->InitKind(pnFolder);
  node->Name = name;
  node->FileName = name;
  node->RelativePath = JoinRelative(parent != nullptr ? parent->RelativePath : QString(), name);
  const QString path =
      parent != nullptr ? parent->FullPath + QLatin1Char('/') + name : HostPathOf(node->RelativePath);
  // The directory is made before the node exists, so a failure leaves the tree unchanged; a path
  // outside the project is refused.
  if (!IsInsideProjectOnDisk(path) || !QDir().mkpath(path)) {
    throw ProjectError(QStringLiteral("The directory could not be created on disk: ") + path);
  }
  node->FullPath = path;
  TProjectNode* added = nullptr;
  if (parent == nullptr) {
    added = AddRootNode(std::move(node));
  } else {
    added = AddChildNode(parent, node);
    RegisterNode(added);
  }
  Tell({TProjectChange::Kind::NodeAdded, added->Id, added->NodeType});
  SaveProject();
  return added;
}

// Failures are shown to the user and give nullptr, while MoveNode throws for most failures.
TProjectNode* TProjectManager::RenameNode(int32_t id, const QString& requestedName) {
  TProjectNode* node = FindNodeById(id);
  if (node == nullptr) {
    ShowError(QStringLiteral("Error"), QStringLiteral("The node to be renamed was not found."));
    return nullptr;
  }
  if (node->IsFolder()) {
    GetPrompter().message(MessageKind::Information, QStringLiteral("Not implemented"),
                          QStringLiteral("The function to rename folders is not yet available."));
    return nullptr;
  }
  if (node->Parent == nullptr) {
    ShowError(QStringLiteral("Error"), QStringLiteral("Project root items cannot be renamed."));
    return nullptr;
  }
  QString newName = requestedName;
  switch (node->NodeType) {
    // The kind's extension is added when the name lacks it; images and other kinds keep the name
    // as typed.
    case pnCode: EnsureFileExtension(newName, QStringLiteral(".zrv")); break;
    case pnSprite: EnsureFileExtension(newName, QStringLiteral(".spr")); break;
    case pnTileMap: EnsureFileExtension(newName, QStringLiteral(".map")); break;
    case pnMusic: EnsureFileExtension(newName, QStringLiteral(".zms")); break;
    default: break;
  }
  if (!IsValidFileName(newName)) {
    ShowError(QStringLiteral("Invalid name"), QStringLiteral("The file name contains invalid characters."));
    return nullptr;
  }
  // A change of letter case only, such as "Main.zrv" to "main.zrv", returns the node unchanged,
  // with nothing renamed on disk.
  if (AsciiUpper(newName) == AsciiUpper(node->FileName)) return node;
  // An existing sibling with the exact new name refuses the rename before the disk is touched.
  if (FolderHasFile(newName, node->Parent)) {
    ShowError(QStringLiteral("Error while renaming"),
              QStringLiteral("A file with the name \"") + newName + QStringLiteral("\" already exists in this location."));
    return nullptr;
  }
  // The file keeps its directory; only its last name changes.
  const QString newPath = QFileInfo(node->FullPath).absolutePath() + QLatin1Char('/') + newName;
  if (!IsInsideProjectOnDisk(node->FullPath) || !IsInsideProjectOnDisk(newPath)) {
    ShowError(QStringLiteral("Error while renaming"),
              QStringLiteral("An error occurred while attempting to rename the file: ") +
                  QStringLiteral("the file is outside the project folder."));
    return nullptr;
  }
  // Never over a file that is on disk without being part of the project.
  if (!RenameWithoutReplacing(node->FullPath, newPath)) {
    ShowError(QStringLiteral("File Error"),
              QStringLiteral("The file could not be renamed on disk. Please check if it is being used by another program."));
    return nullptr;
  }
  node->Name = newName;
  node->FileName = newName;
  node->FullPath = newPath;
  node->RelativePath = JoinRelative(node->Parent->RelativePath, newName);
  // MainFileName follows a rename of the main file; MainFileId stays as it is.
  if (MainFileId == node->Id) MainFileName = newName;
  Tell({TProjectChange::Kind::NodeRenamed, node->Id, node->NodeType});
  SaveProject();
  return node;
}

bool TProjectManager::MoveNode(int32_t id, int32_t destinationId) {
  TProjectNode* node = FindNodeById(id);
  TProjectNode* destination = FindNodeById(destinationId);
  if (node == nullptr || destination == nullptr) {
    throw ProjectError(QStringLiteral("Internal error: Source or destination node not found."));
  }
  if (node->Parent == nullptr) throw ProjectError(QStringLiteral("Project root nodes cannot be moved."));
  // Moving to the current parent succeeds without any disk access.
  if (destination == node->Parent) return true;
  if (!destination->IsFolder()) throw ProjectError(QStringLiteral("Selected folder not found or is not a folder."));
  // A folder never goes into itself or its own subtree.
  for (TProjectNode* up = destination; up != nullptr; up = up->Parent) {
    if (up == node) throw ProjectError(QStringLiteral("A folder cannot be moved into itself."));
  }
  const QString newPath = destination->FullPath + QLatin1Char('/') + node->FileName;
  // An existing entry at the destination is reported and false returned. The rename below refuses
  // to replace as well, covering an entry that appears meanwhile.
  if (QFileInfo::exists(newPath)) {
    ShowError(QStringLiteral("Operation canceled"), QStringLiteral("The destination folder already contains a file named \"") +
                                                        node->FileName + QStringLiteral("\"."));
    return false;
  }
  if (!IsInsideProjectOnDisk(node->FullPath) || !IsInsideProjectOnDisk(newPath) ||
      !RenameWithoutReplacing(node->FullPath, newPath)) {
    throw ProjectError(QStringLiteral("The file \"%1\" could not be moved to the new location.").arg(node->FileName));
  }
  // Ownership is taken out of the old parent's list and handed to the destination; the id mapping
  // is unchanged.
  auto& siblings = node->Parent->Children;
  auto position = std::find_if(siblings.begin(), siblings.end(),
                               [&](const std::unique_ptr<TProjectNode>& child) { return child.get() == node; });
  std::unique_ptr<TProjectNode> taken = std::move(*position);
  siblings.erase(position);
  AddChildNode(destination, taken);
  node->FullPath = newPath;
  node->RelativePath = JoinRelative(destination->RelativePath, node->FileName);
  // A moved folder's descendants get their paths rebuilt under its new place.
  RebaseDescendants(node);
  Tell({TProjectChange::Kind::NodeRenamed, node->Id, node->NodeType});
  SaveProject();
  return true;
}

void TProjectManager::DeleteNode(int32_t id) {
  if (TProjectNode* node = FindNodeById(id)) DeleteSubtree(node, true);
}

void TProjectManager::DeleteSubtree(TProjectNode* node, bool onDisk) {
  const QFileInfo info(node->FullPath);
  // Taken before anything is removed, so a link is still known as one when its node is handled.
  const bool link = info.isSymLink();
  // Never through a link: what lies beyond it is not the project's.
  while (!node->Children.empty()) DeleteSubtree(node->Children.back().get(), onDisk && !link);
  // Nothing outside the project folder is ever removed.
  if (onDisk && IsInsideProjectOnDisk(node->FullPath)) {
    if (link) {
      QFile::remove(node->FullPath);
    } else if (node->IsFolder()) {
      // Folders are removed only when already empty, so files on disk that are not in the tree
      // keep their folder.
      if (info.isDir()) QDir().rmdir(node->FullPath);  // only when empty
    } else if (info.exists()) {
      QFile::remove(node->FullPath);
    }
  }
  if (MainFileId == node->Id) {
    // Deleting the main file leaves the project with no main file.
    MainFileId = -1;
    MainFileName.clear();
  }
  UnregisterNode(node);
  // ParsedCodeNodes may point into the subtree about to be destroyed.
  ParsedCodeNodes.clear();
  // Captured before the erase below destroys the node.
  const TProjectChange removed{TProjectChange::Kind::NodeRemoved, node->Id, node->NodeType};
  auto& siblings = node->Parent == nullptr ? Roots : node->Parent->Children;
  std::erase_if(siblings, [&](const std::unique_ptr<TProjectNode>& sibling) { return sibling.get() == node; });
  Tell(removed);
}

// --- code analysis ---------------------------------------------------------------

std::string TProjectManager::ProjectFolder() const { return ProjectRoot().toStdString(); }

std::vector<TCodeFile*> TProjectManager::CodeFiles() {
  std::vector<TCodeFile*> files;
  // Pre-order over all roots; only code file nodes are collected.
  std::function<void(TProjectNode&)> walk = [&](TProjectNode& node) {
    if (node.IsCodeFile()) files.push_back(&node.AsCodeFile());
    for (const auto& child : node.Children) walk(*child);
  };
  for (const auto& root : Roots) walk(*root);
  return files;
}

bool TProjectManager::ReadSource(TCodeFile& file, std::string& text) {
  auto* code = dynamic_cast<ProjectCodeFile*>(&file);
  // Files that are not project code files have no node to read from.
  if (code == nullptr) return false;
  // Text from an open editor, when given, comes before the file on disk.
  if (OpenEditorText && OpenEditorText(code->node(), text)) return true;
  return ReadCodeFile(code->node().FullPath, text);
}

bool TProjectManager::ReadCodeFile(const QString& path, std::string& text) {
  QByteArray bytes;
  const ReadStatus status = ReadRegularFile(path, kMaxCodeFileBytes, &bytes);
  // Each too-large path is reported once, however often analysis reads it.
  if (status == ReadStatus::TooLarge && !reportedTooLarge_.contains(path)) {
    reportedTooLarge_ << path;
    // kMaxCodeFileBytes >> 20 gives the limit in whole MB.
    LogOutput(QStringLiteral("Code file too large to analyse (over %1 MB): %2").arg(kMaxCodeFileBytes >> 20).arg(path),
              0xFF3030, true);
  }
  if (status != ReadStatus::Ok) return false;
  text.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
  return true;
}

void TProjectManager::LogProblem(const std::string& text) {
  LogOutput(QString::fromStdString(text), 0xFF3030, true);
}

void TProjectManager::ParseNodeTree(TProjectNode* node) {
  if (node == nullptr) return;
  if (node->IsCodeFile()) {
    // Cleared before the read, so an unreadable file keeps no tree from an earlier parse.
    node->CodeUnit = TCodeUnit();
    std::string text;
    if (!ReadCodeFile(node->FullPath, text)) return;
    ParseCodeFile(node->AsCodeFile(), text, Diagnostics());
    return;
  }
  if (node->IsFolder()) {
    for (const auto& child : node->Children) ParseNodeTree(child.get());
  }
}

void TProjectManager::ParseAllAndInfer() {
  // A file that cannot be read keeps no tree from an earlier parse.
  for (TCodeFile* file : CodeFiles()) file->Code() = TCodeUnit();
  // Every code file's unit was emptied first, so AnalyzeAll starts with no unit left from an
  // earlier parse.
  AnalyzeAll();
}

std::vector<TCodeFile*> TProjectManager::CollectCodeASTs(int32_t exceptId) {
  std::vector<TCodeFile*> files = TCodeProject::CollectCodeASTs(exceptId);
  // Rebuilt from the files just collected, so it names exactly the nodes behind them.
  ParsedCodeNodes.clear();
  for (TCodeFile* file : files) {
    if (auto* code = dynamic_cast<ProjectCodeFile*>(file)) ParsedCodeNodes.push_back(&code->node());
  }
  return files;
}

void TProjectManager::RefreshProjectSymbols(TProjectNode* node) {
  // Only a parsed code file, one that holds an AST, has symbols to refresh.
  if (node == nullptr || !node->IsCodeFile() || !node->CodeUnit.AST) return;
  TCodeProject::RefreshProjectSymbols(node->AsCodeFile());
}

TProjectNode* GetImageNode(const TProjectManager& project, const TProjectNode& sprite) {
  const int32_t id = sprite.GetImageNodeId();
  // An id of 0 or below means no image. An id naming a non-image node also gives nullptr.
  if (id <= 0) return nullptr;
  TProjectNode* image = project.FindNodeById(id);
  return image != nullptr && image->NodeType == pnImage ? image : nullptr;
}

QString GetImageFilePath(const TProjectManager& project, const TProjectNode& sprite) {
  const TProjectNode* image = GetImageNode(project, sprite);
  // The image's relative path as stored in the project file; empty when the sprite has no valid
  // image.
  return image != nullptr ? image->RelativePath : QString();
}
