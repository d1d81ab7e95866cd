/*
 * Carries out the project explorer's commands: creating code, sprite, map and music files,
 * importing images, making folders, renaming, deleting, moving by drag and drop, choosing the main
 * file and showing an item in the file manager. Most commands follow the same path: ask through
 * the prompter, change the project model (project_), mirror the change in the tree (tree_), then
 * tell the editors (editors_). A model call that throws ProjectError is caught and shown, and the
 * tree is left untouched. Revealing files and supplying music templates can be replaced through
 * installed hooks.
 */
#include "ide/shell/core/project/explorer_commands.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "ide/shell/core/ide_utils.h"
#include "ide/shell/core/project/project_paths.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/build/resource_builder.h"
#include "ide/shell/core/staged_write.h"

namespace {

// Holds one row of command text per new-file kind. clash is the start of the name-clash message,
// completed with the folder name and a closing quote, and kind is the node type passed to
// NewFileText.
struct NewFileCommand {
  const char* baseFolder;
  const char* caption;
  const char* prompt;
  const char* extension;
  const char* clash;
  const char* creationFailure;
  const char* modelFailure;
  int32_t kind;
};

const NewFileCommand& CommandOf(ExplorerCommands::NewFileKind kind) {
  // Rows follow the order Code, Sprite, TileMap, Music and are picked by the kind's integer value,
  // so they must keep the order of NewFileKind.
  static const NewFileCommand commands[] = {
      {"Code", "New Code File", "Enter the file name:", ".zrv", "A file with that name already exists in the folder. \"",
       "Error creating the file: ", "Could not create the item in the Project Manager.", pnCode},
      {"Sprites", "New Sprite", "Enter the sprite file name:", ".spr",
       "A file with that name already exists in the folder \"", "Error creating the physical file: ",
       "Could not create the sprite node in the Project Manager.", pnSprite},
      {"Maps", "New Tilemap", "Enter the map file name:", ".map", "A file with that name already exists in the folder \"",
       "Error creating the file : ", "Could not create the tilemap node in the Project Manager", pnTileMap},
      {"Music", "New Music", "Enter the music file name:", ".zms", "A file with that name already exists in the folder \"",
       "Error creating the music file: ", "Could not create the music node in the Project Manager.", pnMusic},
  };
  return commands[static_cast<int>(kind)];
}

// Notices go out as information messages titled "Explorer".
void ShowNotice(const QString& text) { GetPrompter().message(MessageKind::Information, QStringLiteral("Explorer"), text); }

// "Error creating the file on disk: " and the path, with the reason on a line
// of its own when there is one.
QString CreationOnDiskFailure(const QString& path, const QString& reason = QString()) {
  QString text = QStringLiteral("Error creating the file on disk: ") + path;
  if (!reason.isEmpty()) text += QLatin1Char('\n') + reason;
  return text;
}

// The first entry between the project folder and path (path included) that is
// a symbolic link, as the refusal names it; empty when none.
QString LinkRefusal(const QString& projectFolder, const QString& path) {
  const QString root = QFileInfo(projectFolder).absoluteFilePath();
  const QString relative = QDir(root).relativeFilePath(path);
  // A path outside the project folder, whose relative form starts with "..", gets no refusal text.
  if (relative.startsWith(QLatin1String(".."))) return QString();
  QString reached = root;
  // Each component is appended and checked in turn. For root /p and path /p/Code/a.zrv, /p/Code is
  // tested before /p/Code/a.zrv, so the outermost link is the one named.
  for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    reached += QLatin1Char('/') + part;
    if (QFileInfo(reached).isSymLink()) return reached + QStringLiteral(" is a symbolic link (refused)");
  }
  return QString();
}

QString MissingFolderText(const char* baseFolder) {
  return QStringLiteral("The destination folder \"%1\" does not exist in the project and no other folder is selected.")
      .arg(QLatin1String(baseFolder));
}

bool IsBaseFolderRoot(const TProjectNode& node) {
  // Only a top-level node counts; its name is compared with each base folder, ignoring ASCII case.
  if (node.Parent != nullptr) return false;
  for (const char* base : TProjectManager::kBaseFolders) {
    if (AsciiUpper(node.Name) == AsciiUpper(QLatin1String(base))) return true;
  }
  return false;
}

QString KindWord(int32_t kind) {
  static const char* const words[] = {"the folder", "the code file", "the image",         "the sprite",
                                      "the tilemap", "the music",    "the text document"};
  // Node types index the word list; any type outside it is called "the item".
  return kind >= 0 && kind <= pnTextDocument ? QLatin1String(words[kind]) : QStringLiteral("the item");
}

std::function<bool(const QString&)>& Revealer() {
  // Empty until SetFileManagerRevealer installs a function.
  static std::function<bool(const QString&)> revealer;
  return revealer;
}

// org.freedesktop.FileManager1.ShowItems through dbus-send: the file manager
// opens the folder with the item selected.
bool ShowItemInDesktopFileManager(const QString& path) {
  QProcess process;
  process.setProgram(QStringLiteral("dbus-send"));
  process.setArguments({QStringLiteral("--session"), QStringLiteral("--print-reply"),
                        QStringLiteral("--dest=org.freedesktop.FileManager1"), QStringLiteral("--type=method_call"),
                        QStringLiteral("/org/freedesktop/FileManager1"),
                        QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                        QStringLiteral("array:string:") + QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded),
                        QStringLiteral("string:")});
  process.start();
  // Success needs the call to end within three seconds with exit code 0; otherwise the caller
  // opens the folder instead.
  return process.waitForFinished(3000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

TProjectNode* ExplorerCommands::GetSelectedFolder() {
  for (TProjectNode* node = tree_.SelectedNode(); node != nullptr; node = node->Parent) {
    // The nearest folder at or above the selection is used only while the model still maps its id
    // to this very node. Otherwise the result is null, without climbing further.
    if (node->IsFolder()) return project_.FindNodeById(node->Id) == node ? node : nullptr;
  }
  return nullptr;
}

TProjectNode* ExplorerCommands::GetTargetFolder(const QString& baseFolderName) {
  if (TProjectNode* folder = GetSelectedFolder()) return folder;
  return project_.FindFolderByName(baseFolderName);
}

TProjectNode* ExplorerCommands::NewFile(NewFileKind kind) {
  const NewFileCommand& command = CommandOf(kind);
  TProjectNode* folder = GetTargetFolder(QLatin1String(command.baseFolder));
  if (folder == nullptr) {
    ShowError(QLatin1String(command.caption), MissingFolderText(command.baseFolder));
    return nullptr;
  }
  int templateIndex = 0;
  // The template is chosen before the name is asked, so cancelling the choice ends the command
  // with nothing asked or written.
  if (kind == NewFileKind::Music) {
    std::optional<int> chosen = editors_.ChooseMusicTemplate();
    if (!chosen) return nullptr;
    templateIndex = *chosen;
  }
  std::optional<QString> entered =
      GetPrompter().inputText(QLatin1String(command.caption), QLatin1String(command.prompt), QString());
  if (!entered) return nullptr;
  QString name = *entered;
  if (name.isEmpty() || !IsValidFileName(name)) {
    ShowError(QLatin1String(command.caption), QStringLiteral("Invalid file name."));
    return nullptr;
  }
  // The extension test is case-sensitive: "main" becomes "main.zrv" and "main.ZRV" becomes
  // "main.ZRV.zrv".
  if (!name.endsWith(QLatin1String(command.extension))) name += QLatin1String(command.extension);
  // A clash here is a file the model already lists in the folder; files that exist only on disk
  // are handled below.
  if (project_.FolderHasFile(name, folder)) {
    ShowError(QLatin1String(command.caption), QLatin1String(command.clash) + folder->Name + QStringLiteral("\"."));
    return nullptr;
  }
  const QString path = folder->FullPath + QLatin1Char('/') + name;
  // The path is checked against the project on disk before anything is written. When there is one,
  // the refusal names the first link on the way.
  if (!project_.IsInsideProjectOnDisk(path)) {
    ShowError(QLatin1String(command.caption), CreationOnDiskFailure(path, LinkRefusal(project_.ProjectDir, path)));
    return nullptr;
  }
  QByteArray content = kind == NewFileKind::Music ? editors_.MusicTemplateText(templateIndex).toUtf8()
                                                   : editors_.NewFileText(command.kind);
  // A file of that name that is not part of the project is never emptied:
  // it can only be added as it is (an empty one gets the new file's content).
  // A link that names nothing cannot be added: refused, naming it.
  const QFileInfo existing(path);
  // QFileInfo::exists follows links, so a dangling link reports false here and is caught by
  // isSymLink.
  if (existing.isSymLink() && !existing.exists()) {
    ShowError(QLatin1String(command.caption), CreationOnDiskFailure(path, LinkRefusal(project_.ProjectDir, path)));
    return nullptr;
  }
  if (existing.exists()) {
    // A non-regular entry such as a folder ends the command without a question. A regular file
    // needs the user's consent before it is added.
    if (!existing.isFile() ||
        !GetPrompter().confirm(QLatin1String(command.caption),
                               QStringLiteral("The file \"%1\" already exists in the folder \"%2\" but is not part of "
                                              "the project.\n\nAdd the existing file to the project?")
                                   .arg(name, folder->Name))) {
      return nullptr;
    }
    // Clearing the content skips the write below, so the existing bytes are kept. An empty
    // existing file keeps the new content and is written.
    if (existing.size() > 0) content.clear();
  }
  // Written on the explorer's own, never through a link: a link as the file
  // (to an empty file) is replaced by the new file, a link as a folder of the
  // project on the way is refused, naming it.
  if (!content.isEmpty() || !existing.exists()) {
    // A write happens when there is content or no file. An existing empty file paired with empty
    // new content is added untouched.
    QString error;
    if (!WriteProjectFileStaged(project_.ProjectDir, path, content, &error)) {
      // Music failures show the command's own prefix with the error; the other kinds name the
      // path.
      if (kind == NewFileKind::Music) {
        ShowError(QLatin1String(command.caption), QLatin1String(command.creationFailure) + error);
      } else {
        ShowError(QLatin1String(command.caption), CreationOnDiskFailure(path, error));
      }
      return nullptr;
    }
  }
  TProjectNode* node = nullptr;
  try {
    // The model adds a node for the file already on disk. A ProjectError from it is shown with the
    // creation prefix, and the written file stays.
    switch (kind) {
      case NewFileKind::Code: node = project_.AddCodeNode(path, folder->Id); break;
      case NewFileKind::Sprite: node = project_.AddSpriteNode(path, folder->Id); break;
      case NewFileKind::TileMap: node = project_.AddTileMapNode(path, folder->Id); break;
      case NewFileKind::Music: node = project_.AddMusicNode(path, folder->Id); break;
    }
  } catch (const ProjectError& error) {
    ShowError(QLatin1String(command.caption), QLatin1String(command.creationFailure) + error.message());
    return nullptr;
  }
  if (node == nullptr) {
    ShowError(QLatin1String(command.caption), QLatin1String(command.modelFailure));
    // A null node without an exception gets the model-failure text.
    return nullptr;
  }
  tree_.AddTreeNode(folder->Id, *node);
  // Only code files refresh the main-file list, matching SetMain, which accepts code files only.
  if (kind == NewFileKind::Code) tree_.RefreshMainFileList();
  // The new file opens in an editor right after it appears in the tree.
  editors_.OpenNode(*node);
  return node;
}

TProjectNode* ExplorerCommands::ImportImage() {
  TProjectNode* folder = GetTargetFolder(QStringLiteral("Images"));
  if (folder == nullptr) {
    ShowError(QStringLiteral("Import Image"), MissingFolderText("Images"));
    return nullptr;
  }
  // ImportImageAsBmp does its own work; a null node leaves the tree and editors untouched.
  TProjectNode* node = ImportImageAsBmp(project_, folder);
  if (node == nullptr) return nullptr;
  tree_.AddTreeNode(folder->Id, *node);
  editors_.OpenNode(*node);
  return node;
}

TProjectNode* ExplorerCommands::NewFolder() {
  const QString caption = QStringLiteral("New Folder");
  std::optional<QString> name = GetPrompter().inputText(caption, QStringLiteral("Enter the folder name:"), QString());
  if (!name) return nullptr;
  if (name->isEmpty() || !IsValidFileName(*name)) {
    ShowError(caption, QStringLiteral("The folder name is not valid."));
    return nullptr;
  }
  // With no folder selected, the new folder goes to the top level (parent id -1), and no name
  // clash is checked here.
  TProjectNode* parent = GetSelectedFolder();
  if (parent != nullptr && project_.FolderHasFile(*name, parent)) {
    ShowError(caption, QStringLiteral("An item with that name already exists \"") + *name +
                           QStringLiteral("\" in this location."));
    return nullptr;
  }
  try {
    TProjectNode* node = project_.AddFolderNode(*name, parent != nullptr ? parent->Id : -1);
    if (node != nullptr) tree_.AddTreeNode(parent != nullptr ? parent->Id : -1, *node);
    return node;
  } catch (const ProjectError& error) {
    ShowError(caption, QStringLiteral("Error creating the folder: ") + error.message());
    return nullptr;
  }
}

TProjectNode* ExplorerCommands::RenameSelected() {
  TProjectNode* node = tree_.SelectedNode();
  // Only a selected non-folder can be renamed.
  if (node == nullptr || node->IsFolder()) return nullptr;
  const QString oldName = node->Name;
  std::optional<QString> entered = GetPrompter().inputText(
      QStringLiteral("Rename File"), QStringLiteral("New name for \"") + oldName + QStringLiteral("\":"), oldName);
  // An entry equal to the old name when ASCII case is ignored changes nothing.
  if (!entered || entered->isEmpty() || AsciiUpper(*entered) == AsciiUpper(oldName)) return nullptr;
  // A null result from the model means the rename did not happen, so the tree and editors stay as
  // they were.
  TProjectNode* renamed = project_.RenameNode(node->Id, *entered);
  if (renamed == nullptr) return nullptr;
  tree_.UpdateTreeNode(*renamed);
  if (renamed->NodeType == pnCode) tree_.RefreshMainFileList();
  editors_.NodePathChanged(*renamed);
  return renamed;
}

bool ExplorerCommands::DeleteSelected() {
  TProjectNode* node = tree_.SelectedNode();
  if (node == nullptr) {
    ShowNotice(QStringLiteral("Please select an item to delete."));
    return false;
  }
  // Top-level base folders are refused before any confirmation is asked.
  if (IsBaseFolderRoot(*node)) {
    ShowNotice(QStringLiteral("The project base folders (Code, Images, Sprites, Maps, Music) cannot be deleted."));
    return false;
  }
  QString question = QStringLiteral("Are you sure you want to permanently delete %1 \"%2\"?").arg(KindWord(node->NodeType), node->Name);
  if (node->IsFolder()) question += QStringLiteral("\n\nAll of its content will also be deleted!");
  if (!GetPrompter().confirm(QStringLiteral("Confirm Deletion"), question)) return false;
  try {
    // The id is copied so that the steps after DeleteNode use it rather than node.
    const int32_t id = node->Id;
    // Every open tab of the subtree closes without asking.
    std::function<void(const TProjectNode&)> close = [&](const TProjectNode& item) {
      // Children are closed before their parent, depth first; folders are only walked, not closed.
      for (const auto& child : item.Children) close(*child);
      if (!item.IsFolder()) editors_.CloseNode(item.Id, item.NodeType);
    };
    close(*node);
    project_.DeleteNode(id);
    // The model is saved right after the delete and before the tree changes, so a ProjectError
    // from either step skips the tree update.
    project_.SaveProject();
    tree_.RemoveTreeNode(id);
    tree_.RefreshMainFileList();
    return true;
  } catch (const ProjectError& error) {
    ShowNotice(QStringLiteral("Error deleting the item: ") + error.message());
    return false;
  }
}

bool ExplorerCommands::CanDrop(const TProjectNode* target, DropPosition position) {
  const TProjectNode* source = tree_.SelectedNode();
  // Only files move: a folder source, a missing target, or dropping an item on itself is refused.
  if (source == nullptr || target == nullptr || source->IsFolder() || target == source) return false;
  // Between items any target will do; onto an item, only a folder.
  return position != DropPosition::OnItem || target->IsFolder();
}

bool ExplorerCommands::Drop(const TProjectNode* target, DropPosition position) {
  if (!CanDrop(target, position)) return false;
  TProjectNode* source = tree_.SelectedNode();
  int32_t destinationId = -1;
  if (position == DropPosition::OnItem) {
    destinationId = target->Id;
  } else if (target->Parent != nullptr) {
    destinationId = target->Parent->Id;
  }
  try {
    // A plain false from MoveNode ends the drop silently; only a thrown ProjectError is shown.
    if (!project_.MoveNode(source->Id, destinationId)) return false;
  } catch (const ProjectError& error) {
    ShowError(QStringLiteral("Error moving the file"), error.message());
    return false;
  }
  tree_.MoveTreeNode(source->Id, destinationId);
  editors_.NodePathChanged(*source);
  return true;
}

bool ExplorerCommands::SetMain(TProjectNode* node) {
  if (node == nullptr || !node->IsCodeFile()) return false;
  // Both the name and the id of the main file are set, then the list and the editors follow.
  project_.MainFileName = node->FileName;
  project_.MainFileId = node->Id;
  tree_.RefreshMainFileList();
  editors_.MainFileChanged();
  return true;
}

// Installing an empty function restores the desktop lookup.
void SetFileManagerRevealer(std::function<bool(const QString& path)> revealer) { Revealer() = std::move(revealer); }

void RevealInFileManager(const TProjectNode* node) {
  if (node == nullptr) {
    ShowNotice(QStringLiteral("Could not find the information for the selected item."));
    return;
  }
  const QString path = node->FullPath;
  if (!QFileInfo::exists(path)) {
    ShowNotice(QStringLiteral("The item path does not exist on disk: ") + path);
    return;
  }
  // An installed revealer replaces the desktop lookup entirely, and its result is not checked.
  if (Revealer()) {
    Revealer()(path);
    return;
  }
  if (!ShowItemInDesktopFileManager(path)) {
    // As a fallback, a folder opens itself and a file opens the folder that holds it, without
    // selecting anything.
    const QString folder = QFileInfo(path).isDir() ? path : QFileInfo(path).absolutePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  }
}

namespace {

MusicTemplateSource& InstalledMusicTemplates() {
  static MusicTemplateSource source;
  return source;
}

}  // namespace

// Either member of the source may be empty, and each empty one falls back on its own.
void SetMusicTemplateSource(MusicTemplateSource source) { InstalledMusicTemplates() = std::move(source); }

std::optional<int> ChooseInstalledMusicTemplate() {
  const MusicTemplateSource& source = InstalledMusicTemplates();
  // With no chooser installed, the first template (index 0) is taken without asking.
  return source.choose ? source.choose() : std::optional<int>(0);
}

QString InstalledMusicTemplateText(int templateIndex) {
  const MusicTemplateSource& source = InstalledMusicTemplates();
  // With no text source installed, every index gives the default template.
  return source.text ? source.text(templateIndex) : DefaultMusicTemplateText();
}

QString DefaultMusicTemplateText() {
  // The default is a tracker song with one instrument and a single empty row, written indented.
  return QStringLiteral(
      "{\n  \"version\": 1,\n  \"format\": \"tracker\",\n  \"tickMs\": 72,\n  \"volume\": 185,\n  \"loop\": true,\n"
      "  \"rowTicks\": 8,\n  \"instruments\": [\n    { \"id\": 0, \"name\": \"Instrument 1\", \"type\": \"tone\", "
      "\"wave\": \"square\", \"volume\": 192 }\n  ],\n  \"rows\": [\n    {}\n  ]\n}\n");
}
