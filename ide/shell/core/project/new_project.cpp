/*
 * Builds a new project on disk for the project wizard, either from scratch (folders, a main code
 * file, optional README, LICENSE and Git files, then the project file) or by copying an example
 * folder and rewriting its project file with the new name and description. README, license and
 * .gitignore text comes from the Resources folder beside the IDE, with built-in text when a
 * template is missing. Each failure shows an error box and makes the method return false. On
 * success the given model only receives the folder, name and description, and the project joins
 * the recent list. Project files are written or checked through a separate unconfigured
 * TProjectManager.
 */
#include "ide/shell/core/project/new_project.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "ide/shell/core/git/git_manager.h"
#include "ide/shell/core/git/git_safety.h"
#include "ide/shell/core/settings/ide_paths.h"
#include "ide/shell/core/json_text.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/project/recent_projects.h"
#include "ide/shell/core/staged_write.h"
#include "platform/files.h"

namespace {

// Caption of every box this file shows.
const QString kCaption = QStringLiteral("Project Wizard");

// Errors and warnings go through the Prompter, so they can be answered without a window.
void Show(const QString& text) { GetPrompter().message(MessageKind::Error, kCaption, text); }
void ShowWarning(const QString& text) { GetPrompter().message(MessageKind::Warning, kCaption, text); }

// cleanPath collapses doubled slashes and "." or ".." parts, e.g. "Projects/" + "/" + "Code" gives
// "Projects/Code".
QString Join(const QString& folder, const QString& name) {
  return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

}  // namespace

NewProjectBuilder::NewProjectBuilder(QString ideFolder) : ideFolder_(std::move(ideFolder)) {}

// Ends with a slash, so callers append "Licenses" or "Templates/..." directly.
QString NewProjectBuilder::ResourcesDir() const { return Join(ideFolder_, QStringLiteral("Resources")) + QLatin1Char('/'); }

QString NewProjectBuilder::ExamplesDir() const { return Join(ideFolder_, QStringLiteral("Examples")); }

// A read failure gives an empty string. Callers treat empty as missing, so an empty template file
// counts as missing too.
QString NewProjectBuilder::LoadTextFile(const QString& path) const {
  QByteArray bytes;
  return ReadWholeFile(path, &bytes) ? QString::fromUtf8(bytes) : QString();
}

// Written in stages through WriteFileStaged. On failure the box names the path and the reason. The
// README, LICENSE and .gitignore callers ignore the result, so their failures only show the box.
bool NewProjectBuilder::WriteText(const QString& path, const QString& text) {
  QString error;
  if (WriteFileStaged(path, text.toUtf8(), &error)) return true;
  Show(QStringLiteral("Error: Could not write %1: %2").arg(path, error));
  return false;
}

// Each "*.txt" file in Resources/Licenses gives one name without its last suffix, e.g.
// "GPL-3.0.txt" gives "GPL-3.0". The list is sorted. The reason is set only when the folder is
// missing or holds no such file.
QStringList NewProjectBuilder::LicenseNames(QString* unavailableReason) const {
  const QDir licenses(ResourcesDir() + QStringLiteral("Licenses"));
  if (!licenses.exists()) {
    if (unavailableReason != nullptr) *unavailableReason = QStringLiteral("No licenses available (directory not found)");
    return {};
  }
  QStringList names;
  for (const QFileInfo& file : licenses.entryInfoList({QStringLiteral("*.txt")}, QDir::Files)) {
    names << file.completeBaseName();
  }
  names.sort();
  if (names.isEmpty() && unavailableReason != nullptr) {
    *unavailableReason = QStringLiteral("No licenses available (empty directory)");
  }
  return names;
}

// Each subfolder of Examples, in name order, becomes one entry. Its title starts as the folder
// name and its description as a placeholder. The entry's project file must be
// <folder>/<folder>.zpr. Members missing from that file keep those defaults, and an unreadable
// file still yields the entry.
std::vector<ExampleProject> NewProjectBuilder::ExampleProjects(bool* examplesFolderExists) const {
  std::vector<ExampleProject> examples;
  const QDir folder(ExamplesDir());
  // The flag is set before the early return, so callers can tell a missing folder from an empty
  // one.
  if (examplesFolderExists != nullptr) *examplesFolderExists = folder.exists();
  if (!folder.exists()) return examples;
  for (const QFileInfo& entry : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    ExampleProject example{entry.fileName(), QStringLiteral("Could not read the description."), entry.absoluteFilePath()};
    const QString projectFile = Join(entry.absoluteFilePath(), entry.fileName() + QStringLiteral(".zpr"));
    OrderedJson json;
    if (ReadJsonFromFile(projectFile, json, nullptr, TProjectManager::ProjectFileLimits()) == JsonFileStatus::Ok &&
        json.is_object()) {
      example.title = JsonStringMember(json, "projectname", example.title);
      example.description = JsonStringMember(json, "description", example.description);
    }
    examples.push_back(example);
  }
  return examples;
}

// The model's own projects folder wins. Otherwise the global one is created on the way (a mkpath
// failure is not reported).
QString NewProjectBuilder::ProjectsFolder(const TProjectManager& model) {
  if (!model.ProjectsFolder.isEmpty()) return model.ProjectsFolder;
  const QString folder = ::ProjectsFolder();
  QDir().mkpath(folder);
  return folder;
}

// Blank names are refused before name[0] is read. Space and the path characters are forbidden, and
// the first character must be an ASCII letter: "Game1" passes, "1Game" and "My Game" do not.
bool NewProjectBuilder::IsValidProjectName(const QString& name) {
  if (name.trimmed().isEmpty()) return false;
  static const QString forbidden = QStringLiteral("/\\:*?\"<>| ");
  for (QChar c : name) {
    if (forbidden.contains(c)) return false;
  }
  const QChar first = name[0];
  return (first >= QLatin1Char('A') && first <= QLatin1Char('Z')) || (first >= QLatin1Char('a') && first <= QLatin1Char('z'));
}

QString NewProjectBuilder::FillTemplate(QString text, const QString& author, const QString& project,
                                        const QString& license) {
  // Every occurrence of each placeholder is replaced, in this order. The year is taken from the
  // current date.
  text.replace(QStringLiteral("{{YEAR}}"), QString::number(QDate::currentDate().year()));
  text.replace(QStringLiteral("{{AUTHOR}}"), author);
  text.replace(QStringLiteral("{{PROJECT}}"), project);
  text.replace(QStringLiteral("{{LICENSE}}"), license);
  return text;
}

// The first non-empty of USER, USERNAME and LOGNAME, else the name of the home folder.
QString NewProjectBuilder::DefaultAuthor() {
  for (const char* variable : {"USER", "USERNAME", "LOGNAME"}) {
    QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty()) return value;
  }
  return QDir::home().dirName();
}

QString NewProjectBuilder::DefaultGitIgnore() {
  // The usual lines, then build output and the files that can hold passwords.
  return QStringLiteral(
      "# ZORV compiler-generated files\n"
      "*.compiled\n"
      "*.o\n"
      "*.or\n"
      "*.ppu\n"
      "*.rst\n"
      "*.a\n"
      "\n"
      "# ZORV backup files\n"
      "*.bak\n"
      "*~\n"
      "\n"
      "# ZORV local files (user-specific)\n"
      "*.lps\n"
      "\n"
      "# Build directory\n"
      "Build/\n"
      "\n"
      "# Compiled programs, debug files and music resources\n"
      "*.zxr\n"
      "*.zxd\n"
      "*.zmu\n"
      "\n"
      "# Board configuration and file-system images that can hold passwords (Wi-Fi, MQTT)\n"
      "Config/windows.cfg\n"
      "Config/ESP32/device_profiles.json\n"
      "boot.cfg\n"
      "littlefs.bin\n");
}

// --- creating a project ----------------------------------------------------------

bool NewProjectBuilder::ConfirmFolder(const NewProjectSettings& settings) {
  const QDir folder(settings.folder);
  // A missing folder, or one with no entries at all (hidden and system entries counted), goes
  // ahead without asking.
  if (!folder.exists() || folder.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    return true;
  }
  QStringList replaced;
  // Only the files this builder would write with these settings are checked. The ones already
  // present are listed, indented, in the question.
  QStringList candidates = {settings.name + QStringLiteral(".zpr"),
                            QStringLiteral("Code/") + settings.name + QStringLiteral(".zrv")};
  if (settings.createReadme) candidates << QStringLiteral("README.md");
  if (settings.createLicense) candidates << QStringLiteral("LICENSE");
  if (settings.createGitRepository) candidates << QStringLiteral(".gitignore");
  for (const QString& candidate : candidates) {
    if (QFileInfo::exists(Join(settings.folder, candidate))) replaced << QStringLiteral("  ") + candidate;
  }
  QString question = QStringLiteral("The folder \"%1\" already holds files.").arg(settings.folder);
  if (!replaced.isEmpty()) {
    question += QStringLiteral("\n\nThese files would be replaced:\n") + replaced.join(QLatin1Char('\n'));
  }
  question += QStringLiteral("\n\nCreate the project in this folder?");
  return GetPrompter().confirm(kCaption, question);
}

bool NewProjectBuilder::CreateProject(TProjectManager& model, const NewProjectSettings& settings) {
  // Records whether a false result came from the user's no rather than from an error.
  cancelled_ = !ConfirmFolder(settings);
  if (cancelled_) return false;
  // Folders and the main code file must succeed. README and license failures only show their box,
  // and creation continues.
  if (!CreateProjectFolders(settings.folder) || !CreateMainFile(settings)) return false;
  if (settings.createReadme) CreateReadme(settings);
  if (settings.createLicense) CreateLicenseFile(settings);

  // The project file is written through a model of its own, so the open
  // project stays as it is until the main window opens the new one.
  std::unique_ptr<TProjectManager> fresh = TProjectManager::Unconfigured();
  fresh->ProjectDir = settings.folder;
  fresh->ProjectName = settings.name;
  fresh->Description = settings.description;
  // The new model must already hold a base folder named Code, or creation stops here after the
  // files above are written.
  TProjectNode* code = fresh->FindFolderByName(QStringLiteral("Code"));
  if (code == nullptr) {
    Show(QStringLiteral("Error: Could not find the \"Code\" folder in the project."));
    return false;
  }
  try {
    // Every root gets its host path under the new ProjectDir before anything is saved or added.
    for (const auto& root : fresh->Roots) root->FullPath = fresh->HostPathOf(root->RelativePath);
    // Written first, so that every later save goes to it (an old file of that
    // name is replaced, as the user agreed).
    fresh->SaveToFile(settings.name + QStringLiteral(".zpr"));
    // The main file is added by its full path, under the Code folder's id.
    TProjectNode* main = fresh->AddCodeNode(
        Join(settings.folder, QStringLiteral("Code/") + settings.name + QStringLiteral(".zrv")), code->Id);
    if (main == nullptr) {
      Show(QStringLiteral("Error: Could not create the main.zrv node in the project."));
      return false;
    }
    // The main file is recorded, and the project file is saved again so it names that file.
    fresh->MainFileId = main->Id;
    fresh->MainFileName = main->RelativePath;
    fresh->SaveToFile(settings.name + QStringLiteral(".zpr"));
  } catch (const ProjectError& error) {
    Show(error.message());
    return false;
  }
  // Runs after the project file exists, so the folder already holds every file the builder writes.
  if (settings.createGitRepository) CreateGitFiles(settings.folder);
  model.ProjectDir = settings.folder;
  model.ProjectName = settings.name;
  model.Description = settings.description;
  AddRecentProject(settings.name, settings.folder);
  return true;
}

// mkpath also succeeds when a folder exists, so an existing project folder is reused. Build and
// Build/Data are made one by one so each failure names its own folder.
bool NewProjectBuilder::CreateProjectFolders(const QString& folder) {
  if (!QDir().mkpath(folder)) {
    Show(QStringLiteral("Error: Could not create project directory at ") + folder);
    return false;
  }
  for (const char* name : {"Code", "Images", "Sprites", "Maps", "Resources", "Config", "Music"}) {
    if (!QDir().mkpath(Join(folder, QLatin1String(name)))) {
      Show(QStringLiteral("Error: Could not create \"%1\" directory.").arg(QLatin1String(name)));
      return false;
    }
  }
  if (!QDir().mkpath(Join(folder, QStringLiteral("Build")))) {
    Show(QStringLiteral("Error: Could not create \"Build\" directory."));
    return false;
  }
  if (!QDir().mkpath(Join(folder, QStringLiteral("Build/Data")))) {
    Show(QStringLiteral("Error: Could not create \"Data\" directory inside \"Build\"."));
    return false;
  }
  return true;
}

bool NewProjectBuilder::CreateMainFile(const NewProjectSettings& settings) {
  // Header lines come first. With a non-blank description, each of its lines becomes a comment
  // line with a trailing CR removed, so "a\r\nb" gives "// a" and "// b", followed by a blank
  // line.
  QStringList lines = {QStringLiteral("// ") + settings.name,
                       QStringLiteral("// Created: ") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                       QStringLiteral("// Author: ") + settings.author,
                       QStringLiteral("// Version: ") + settings.version};
  if (!settings.description.trimmed().isEmpty()) {
    lines << QStringLiteral("// Description:");
    for (const QString& line : settings.description.split(QLatin1Char('\n'))) {
      QString text = line;
      if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
      lines << QStringLiteral("// ") + text;
    }
    lines << QString();
  }
  lines << QStringLiteral("// Your code here");
  lines << QStringLiteral("println('Hello World from ") + settings.name + QStringLiteral("');");
  // Lines are joined with LF and end with one, whatever the description used.
  return WriteText(Join(settings.folder, QStringLiteral("Code/") + settings.name + QStringLiteral(".zrv")),
                   lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void NewProjectBuilder::CreateReadme(const NewProjectSettings& settings) {
  QString text = LoadTextFile(ResourcesDir() + QStringLiteral("Templates/README.md"));
  // No README template, or an empty one, means no README and no box.
  if (text.isEmpty()) return;
  // Without a license, the placeholder becomes empty and everything from "## License" on is cut.
  text = FillTemplate(text, settings.author, settings.name, settings.createLicense ? settings.licenseName : QString());
  if (!settings.createLicense) {
    qsizetype cut = text.indexOf(QStringLiteral("## License"));
    if (cut >= 0) text.truncate(cut);
  }
  WriteText(Join(settings.folder, QStringLiteral("README.md")), text);
}

void NewProjectBuilder::CreateLicenseFile(const NewProjectSettings& settings) {
  const QString templatePath = ResourcesDir() + QStringLiteral("Licenses/") + settings.licenseName + QStringLiteral(".txt");
  QString text = LoadTextFile(templatePath);
  if (!text.isEmpty()) {
    text = FillTemplate(text, settings.author, settings.name, settings.licenseName);
  } else {
    text = QStringList{settings.licenseName + QStringLiteral(" License"), QString(),
                       QStringLiteral("Copyright (c) %1 %2").arg(QDate::currentDate().year()).arg(settings.author),
                       QString(),
                       QStringLiteral("Please replace this file with the full text of the ") + settings.licenseName +
                           QStringLiteral(" license."),
                       QString(), QStringLiteral("License template file not found at:"), templatePath}
               .join(QLatin1Char('\n')) +
           QLatin1Char('\n');
  }
  WriteText(Join(settings.folder, QStringLiteral("LICENSE")), text);
}

QString NewProjectBuilder::GitIgnoreText() const {
  const QString text = LoadTextFile(ResourcesDir() + QStringLiteral("Templates/gitignore.txt"));
  // An empty or missing template falls back to the built-in list.
  return text.isEmpty() ? DefaultGitIgnore() : text;
}

void NewProjectBuilder::CreateGitFiles(const QString& folder) {
  // The .gitignore is written before the refusal check, so it exists even when no repository is
  // made.
  WriteText(Join(folder, QStringLiteral(".gitignore")), GitIgnoreText());
  const QString refusal = RepositoryRefusal(folder);
  if (!refusal.isEmpty()) {
    Show(refusal);
    return;
  }
  TGitManager git(folder);
  // A failed init stops with an error. A failed first commit only warns, because the repository
  // already exists.
  if (!git.InitRepository()) {
    Show(QStringLiteral("Error: Failed to initialize Git repository. Please ensure Git is installed and in your "
                        "system's PATH."));
    return;
  }
  if (!git.CreateInitialCommit(QStringLiteral("First commit"))) {
    ShowWarning(QStringLiteral("Warning: Git repository was initialized, but the initial commit failed."));
  }
}

// --- copying an example ----------------------------------------------------------

bool NewProjectBuilder::CopyDirectory(const QString& source, const QString& destination) {
  // Recursive copy in name order, with hidden and system entries included. The first failure stops
  // it and leaves a partial copy.
  if (!QDir().mkpath(destination)) {
    Show(QStringLiteral("Error: Could not create the destination directory:\n") + destination);
    return false;
  }
  const QFileInfoList entries =
      QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& entry : entries) {
    const QString target = Join(destination, entry.fileName());
    // Real folders are copied recursively. A folder named Build in any case, e.g. "build", is
    // created empty instead.
    if (entry.isDir() && !entry.isSymLink()) {
      // Build output is never copied: the folder comes empty.
      if (entry.fileName().compare(QLatin1String("Build"), Qt::CaseInsensitive) == 0) {
        if (!QDir().mkpath(target)) {
          Show(QStringLiteral("Error: Could not create the destination directory:\n") + target);
          return false;
        }
        continue;
      }
      if (!CopyDirectory(entry.absoluteFilePath(), target)) return false;
      continue;
    }
    if (entry.isSymLink() && entry.isDir()) continue;  // never follows a link out of the example
    QByteArray bytes;
    QString error;
    // Each file is read whole into memory and written in stages. The box names the source file and
    // the reason.
    if (!ReadWholeFile(entry.absoluteFilePath(), &bytes, &error) || !WriteFileStaged(target, bytes, &error)) {
      Show(QStringLiteral("Error copying file:\n%1\nReason: %2").arg(entry.absoluteFilePath(), error));
      return false;
    }
  }
  return true;
}

bool NewProjectBuilder::CreateFromExample(TProjectManager& model, const QString& name, const QString& newFolder,
                                          const QString& description, const QString& exampleFolder,
                                          bool createGitRepository) {
  // An existing folder is refused outright, so the copy never mixes with an older project.
  if (QFileInfo::exists(newFolder)) {
    Show(QStringLiteral("Error: The directory \"%1\" already exists in your projects folder. Please choose another name.")
             .arg(newFolder));
    return false;
  }
  if (!CopyDirectory(exampleFolder, newFolder)) return false;
  // The copied project file carries the example folder's name, e.g. Examples/Snake/Snake.zpr
  // becomes <new>/Snake.zpr, and is then renamed to <name>.zpr.
  const QString copied = Join(newFolder, QFileInfo(exampleFolder).fileName() + QStringLiteral(".zpr"));
  if (!QFileInfo::exists(copied)) {
    Show(QStringLiteral("CRITICAL ERROR: Original project file not found \"%1\" at the destination in order to rename it.")
             .arg(copied));
    return false;
  }
  const QString renamed = Join(newFolder, name + QStringLiteral(".zpr"));
  // When the new name equals the example's, no rename is needed.
  if (renamed != copied &&
      !RenameNoReplace(QFile::encodeName(copied).constData(), QFile::encodeName(renamed).constData())) {
    Show(QStringLiteral("CRITICAL ERROR: Could not rename the project file."));
    return false;
  }
  OrderedJson json;
  // Only a file that reads as a JSON object gets the new name and description. Anything else stays
  // as copied, and the open check below decides.
  if (ReadJsonFromFile(renamed, json, nullptr, TProjectManager::ProjectFileLimits()) == JsonFileStatus::Ok) {
    if (json.is_object()) {
      json.erase("projectname");
      json["projectname"] = name.toStdString();
      json.erase("description");
      json["description"] = description.toStdString();
      WriteText(renamed, QString::fromStdString(JsonToText(json, JsonLayout::Indented)));
    }
  }
  // The copy must open before it is offered.
  std::unique_ptr<TProjectManager> check = TProjectManager::Unconfigured();
  // A throwaway model opens the copy. On failure the copied folder stays on disk and false is
  // returned.
  try {
    check->OpenProject(renamed);
  } catch (const ProjectError& error) {
    Show(error.message());
    return false;
  }
  // Git files come after the check, so a refused copy gets no repository.
  if (createGitRepository) CreateGitFiles(newFolder);
  model.ProjectName = name;
  model.ProjectDir = newFolder;
  model.Description = description;
  AddRecentProject(name, newFolder);
  return true;
}
