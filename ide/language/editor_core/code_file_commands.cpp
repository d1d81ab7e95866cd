/*
 * Decides and carries out the code editor's New File and Open File steps against the project's
 * "Code" folder, returning the message to show (empty on success) instead of raising errors.
 * CheckNewCodeFileName normalises the typed name before CreateEmptyCodeFile builds the folder path
 * from it. ChooseOpenFile classifies a picked file, and its CopyIn path is the target
 * CopyIntoCodeFolder later writes to.
 */
#include "ide/language/editor_core/code_file_commands.h"

#include <QDir>
#include <QFileInfo>

#include "ide/shell/core/ide_utils.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/staged_write.h"

namespace {

constexpr QLatin1StringView kCodeFolder("Code");

QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

}  // namespace

TProjectNode* FindCodeFolder(const TProjectManager& project) {
  for (const auto& root : project.Roots) {
    // The comparison with the Latin-1 view is case-sensitive, so a root folder named "code" is not
    // taken.
    if (root->IsFolder() && root->Name == kCodeFolder) return root.get();
  }
  return nullptr;
}

QString CheckNewCodeFileName(const TProjectManager* project, QString& name) {
  // `name` is an in/out argument: the caller gets back the trimmed name with ".zrv" added, even
  // when a refusal follows the extension step. With a null project only the name itself is
  // checked, not duplicates.
  name = name.trimmed();
  if (name.isEmpty() || !IsValidFileName(name)) return QStringLiteral("Invalid file name.");
  EnsureFileExtension(name, QStringLiteral(".zrv"));
  if (project != nullptr && project->FolderHasFile(name, project->FindFolderByName(kCodeFolder))) {
    return QStringLiteral("The file already exists at the selected project level.");
  }
  return QString();
}

QString CreateEmptyCodeFile(const TProjectManager* project, const QString& name, QString& path) {
  if (project == nullptr || FindCodeFolder(*project) == nullptr) return QStringLiteral("The \"Code\" node was not found.");
  path = QDir(project->ProjectDir).filePath(kCodeFolder + QLatin1Char('/') + name);
  // The existence check comes before the staged write, so an existing file is never overwritten
  // with the empty contents.
  if (PathTaken(path)) return QStringLiteral("The file ") + Quoted(name) + QStringLiteral(" already exists.");
  QString error;
  if (!WriteProjectFileStaged(project->ProjectDir, path, QByteArray(), &error)) {
    return QStringLiteral("Error creating the file ") + Quoted(name) + QLatin1Char('.') + QLatin1Char('\n') + error;
  }
  return QString();
}

TOpenFileChoice ChooseOpenFile(const TProjectManager& project, const QString& chosen) {
  TOpenFileChoice choice;
  const QFileInfo file(chosen);
  const QString fileName = file.fileName();
  if (!file.exists()) {
    choice.message = QStringLiteral("File not found: ") + chosen;
    return choice;
  }
  const QString codeFolder = QDir(project.ProjectDir).filePath(kCodeFolder);
  // The node lookup goes by file name alone and runs before the folder test, so a chosen file
  // anywhere on disk whose name matches a node shows that node.
  if (TProjectNode* node = project.FindNodeByFileName(fileName)) {
    choice.kind = TOpenFileChoice::ShowNode;
    choice.nodeId = node->Id;
    return choice;
  }
  // Both directories are cleaned and compared case-insensitively, so "…/code/" and "…/Code" count
  // as the Code folder.
  if (QDir::cleanPath(file.absolutePath()).compare(QDir::cleanPath(codeFolder), Qt::CaseInsensitive) == 0) {
    choice.kind = TOpenFileChoice::OpenFile;
    choice.path = file.absoluteFilePath();
    return choice;
  }
  const QString target = QDir(codeFolder).filePath(fileName);
  if (PathTaken(target)) {
    choice.message = QStringLiteral("A file named ") + Quoted(fileName) +
                     QStringLiteral(" already exists in the project's Code folder.");
    return choice;
  }
  choice.kind = TOpenFileChoice::CopyIn;
  choice.path = target;
  return choice;
}

QString CopyIntoCodeFolder(const QString& projectFolder, const QString& chosen, const QString& target) {
  const QString failed = QStringLiteral("Failed to copy the file to the project.");
  if (PathTaken(target)) return failed;
  QByteArray text;
  QString error;
  // The read and the write short-circuit: when the read fails, nothing is written, and `error`
  // carries the read's reason.
  if (!ReadWholeFile(chosen, &text, &error) || !WriteProjectFileStaged(projectFolder, target, text, &error)) {
    return failed + QLatin1Char('\n') + error;
  }
  return QString();
}
