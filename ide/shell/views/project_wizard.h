// The project wizard ("FormProjectWizard", "Project Wizard"): a start page
// with a new project, the open dialog, the recent projects and the shipped
// examples, and a configuration page for a new project. It closes with 1
// when the project model names a project to open (created, copied or chosen
// from the recent list), 6 for "Load Project", anything else when cancelled.
#pragma once

#include <QDialog>

#include <memory>

#include "ide/shell/core/project/new_project.h"
#include "ide/shell/core/tool_ports.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TProjectManager;

class TFormProjectWizard : public QDialog, public ProjectWizardPort {
  Q_OBJECT

 public:
  static constexpr int kLoadProjectResult = 6;

  // ideFolder holds Resources/ and Examples/ (the executable's folder when
  // empty); configFolder holds recents.cfg (the IDE's when empty).
  explicit TFormProjectWizard(TProjectManager& project, QWidget* parent = nullptr, const QString& ideFolder = QString(),
                              const QString& configFolder = QString());
  ~TFormProjectWizard() override;

  // Shows the wizard modally, on the configuration page of a new project when
  // asked; the dialog's result.
  int ShowWizard(bool newProjectPage) override;

  // The handlers of the window's controls.
  void NewProjectClicked();
  void LoadRecentProjects();
  void LoadExampleProjects();
  void OpenRecentEntry();
  void CreateFromExampleEntry();
  void ProjectNameChanged();
  void BrowseClicked();
  void FinishClicked();
  void CancelClicked();
  bool ValidateInputs() const;
  void UpdateFinishButton();
  void UpdateDirectoryPreview();
  void ShowStartPage();

  QTabWidget* pages() const { return pages_; }
  QListWidget* recentList() const { return recents_; }
  QListWidget* exampleList() const { return examples_; }
  QLineEdit* nameEdit() const { return name_; }
  QLineEdit* folderEdit() const { return folder_; }
  QLineEdit* authorEdit() const { return author_; }
  QLineEdit* versionEdit() const { return version_; }
  QPlainTextEdit* descriptionEdit() const { return description_; }
  QCheckBox* gitBox() const { return git_; }
  QCheckBox* readmeBox() const { return readme_; }
  QCheckBox* licenseBox() const { return license_; }
  QComboBox* licenseList() const { return licenses_; }
  QPushButton* finishButton() const { return finish_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void LoadLicenses();
  QString ProjectsFolder() const;

  TProjectManager& project_;
  NewProjectBuilder builder_;
  QString configFolder_;
  bool openOnConfiguration_ = false;

  QTabWidget* pages_ = nullptr;
  QListWidget* recents_ = nullptr;
  QListWidget* examples_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QLineEdit* author_ = nullptr;
  QLineEdit* version_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QCheckBox* git_ = nullptr;
  QCheckBox* readme_ = nullptr;
  QCheckBox* license_ = nullptr;
  QComboBox* licenses_ = nullptr;
  QPushButton* finish_ = nullptr;
};
