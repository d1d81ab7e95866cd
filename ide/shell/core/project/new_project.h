// Making new projects on disk: the folder layout, the main program, README,
// LICENSE and .gitignore from the templates shipped beside the IDE, a git
// repository with its first commit, and the project file; or a copy of one
// of the example projects shipped beside the IDE. Failures are shown through
// the Prompter. A folder that already holds files is used only after the
// user agreed, with every file that would be replaced listed.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class TProjectManager;

struct NewProjectSettings {
  QString name;    // trimmed
  QString folder;  // the project folder (full path), trimmed
  QString author;
  QString version = QStringLiteral("1.0.0");
  QString description;
  bool createGitRepository = false;
  bool createReadme = false;
  bool createLicense = false;
  QString licenseName;
};

struct ExampleProject {
  QString title;
  QString description;
  QString folder;
};

class NewProjectBuilder {
 public:
  // ideFolder holds Resources/ (Licenses, Templates) and Examples/.
  explicit NewProjectBuilder(QString ideFolder);

  QString ResourcesDir() const;  // with a trailing '/'
  QString ExamplesDir() const;
  // The licence templates' names (sorted), and why there are none.
  QStringList LicenseNames(QString* unavailableReason = nullptr) const;
  // Each folder of Examples, titled and described from its project file when
  // that reads; empty with examplesFolderExists false when there is no folder.
  std::vector<ExampleProject> ExampleProjects(bool* examplesFolderExists = nullptr) const;
  // The folder new projects go to: the model's ProjectsFolder, else
  // ~/Documents/ZORVProjects (made when missing).
  static QString ProjectsFolder(const TProjectManager& model);

  static bool IsValidProjectName(const QString& name);
  static QString FillTemplate(QString text, const QString& author, const QString& project, const QString& license);
  // The author a new project starts with: the user's login name.
  static QString DefaultAuthor();

  // The whole creation; true when the project file was written. On success
  // model names the new project (ProjectDir, ProjectName, Description); the
  // caller opens it.
  bool CreateProject(TProjectManager& model, const NewProjectSettings& settings);
  // A copy of the example in exampleFolder under name in newFolder (which
  // must not exist yet), its project file renamed and retitled.
  bool CreateFromExample(TProjectManager& model, const QString& name, const QString& newFolder,
                         const QString& description, const QString& exampleFolder, bool createGitRepository);

  // The steps, each showing its own failure.
  bool CreateProjectFolders(const QString& folder);
  bool CreateMainFile(const NewProjectSettings& settings);
  void CreateReadme(const NewProjectSettings& settings);
  void CreateLicenseFile(const NewProjectSettings& settings);
  void CreateGitFiles(const QString& folder);
  bool CopyDirectory(const QString& source, const QString& destination);

  // The text of a new project's .gitignore when no template is shipped.
  static QString DefaultGitIgnore();
  // A new repository's .gitignore: the shipped template, else
  // DefaultGitIgnore().
  QString GitIgnoreText() const;
  // The last CreateProject ended because the user chose not to use the folder.
  bool WasCancelled() const { return cancelled_; }

 private:
  // True when the folder is empty or missing, or the user agreed to use it.
  bool ConfirmFolder(const NewProjectSettings& settings);
  QString LoadTextFile(const QString& path) const;
  bool WriteText(const QString& path, const QString& text);

  QString ideFolder_;
  bool cancelled_ = false;
};
