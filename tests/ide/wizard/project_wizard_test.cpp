// The project wizard's page logic offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "ide/shell/core/project/recent_projects.h"
#include "ide/shell/views/project_wizard.h"
#include "ide/shell/views/widget_utils.h"
#include "ide/support/temp_project.h"

namespace {

// Bundles everything one wizard test needs. Members are built in declaration order and destroyed
// in reverse, so the prompter exists before scope installs it, and the wizard is destroyed before
// the model and the temporary directory it refers to.
struct WizardWindow {
  QTemporaryDir temp;
  ScriptedPrompter prompter;
  ScopedPrompter scope{&prompter};
  // The project manager starts unconfigured. The constructor then points ProjectsFolder inside the
  // temporary directory, so nothing a test creates lands outside it.
  std::unique_ptr<TProjectManager> model = TProjectManager::Unconfigured();
  std::unique_ptr<TFormProjectWizard> wizard;

  WizardWindow() {
    // The folder is created so that a new project's default folder, ProjectsFolder plus the name,
    // has an existing parent and Finish can be enabled.
    model->ProjectsFolder = temp.path() + "/projects";
    QDir().mkpath(model->ProjectsFolder);
  }
  // The wizard is built only here, so a test can first clear ProjectsFolder or write recent
  // entries that the wizard reads when it is constructed. The config path given here must equal
  // config(), or AddRecentProject would write to a list the wizard never reads.
  TFormProjectWizard& open() {
    wizard = std::make_unique<TFormProjectWizard>(*model, nullptr, QString(ZORV_TEST_SOURCE_DIR) + "/ide/shipped",
                                                  temp.path() + "/config");
    wizard->show();
    return *wizard;
  }
  QString config() const { return temp.path() + "/config"; }
};

TEST(ProjectWizard, ConfigurationPageLogic) {
  WizardWindow window;
  TFormProjectWizard& wizard = window.open();
  // Page 0 is the start page with the recent and example lists; page 1 is the configuration page
  // of a new project.
  EXPECT_EQ(wizard.pages()->currentIndex(), 0);
  EXPECT_EQ(Text(wizard.versionEdit()->text()), "1.0.0");
  EXPECT_FALSE(wizard.authorEdit()->text().isEmpty());

  // Finish stays off on the start page, even with good inputs.
  wizard.nameEdit()->setText("Demo");
  // ValidateInputs only judges the fields; whether Finish is enabled also depends on the current
  // page.
  EXPECT_TRUE(wizard.ValidateInputs());
  EXPECT_FALSE(wizard.finishButton()->isEnabled());

  // Switching to the configuration page clears the name typed on the start page, so "Demo" above
  // leaves no trace.
  wizard.NewProjectClicked();
  EXPECT_EQ(wizard.pages()->currentIndex(), 1);
  EXPECT_TRUE(wizard.nameEdit()->text().isEmpty());
  EXPECT_TRUE(wizard.folderEdit()->text().isEmpty());
  EXPECT_FALSE(wizard.finishButton()->isEnabled());

  // A name that starts with a digit is painted red and keeps Finish off.
  wizard.nameEdit()->setText("2048");
  EXPECT_TRUE(wizard.nameEdit()->styleSheet().contains("#FF0000"));
  EXPECT_FALSE(wizard.finishButton()->isEnabled());
  wizard.nameEdit()->setText("Demo");
  // Until the folder is edited by hand, it follows the name: ProjectsFolder + "/" + "Demo".
  EXPECT_EQ(Text(wizard.folderEdit()->text()), Text(window.model->ProjectsFolder + "/Demo"));
  EXPECT_TRUE(wizard.finishButton()->isEnabled());
  // The folder itself need not exist, but its parent must. Here "missing/parent" does not exist,
  // so Finish turns off.
  wizard.folderEdit()->setText(window.temp.path() + "/missing/parent/Demo");
  EXPECT_FALSE(wizard.finishButton()->isEnabled());

  // Browse puts the name under the chosen folder.
  window.prompter.answerText(window.temp.path());
  wizard.BrowseClicked();
  EXPECT_EQ(Text(wizard.folderEdit()->text()), Text(window.temp.path() + "/Demo"));
  EXPECT_TRUE(wizard.finishButton()->isEnabled());

  // Licences: MIT chosen, the list usable only while the box is ticked.
  EXPECT_EQ(Text(wizard.licenseList()->currentText()), "MIT");
  EXPECT_FALSE(wizard.licenseList()->isEnabled());
  wizard.licenseBox()->setChecked(true);
  EXPECT_TRUE(wizard.licenseList()->isEnabled());

  wizard.readmeBox()->setChecked(true);
  // With valid inputs, Finish accepts the dialog, stores the name in the model and writes the
  // project file and the LICENSE inside the chosen folder.
  wizard.FinishClicked();
  EXPECT_EQ(wizard.result(), QDialog::Accepted);
  EXPECT_EQ(Text(window.model->ProjectName), "Demo");
  EXPECT_TRUE(QFileInfo::exists(window.temp.path() + "/Demo/Demo.zpr"));
  EXPECT_TRUE(QFileInfo::exists(window.temp.path() + "/Demo/LICENSE"));
}

TEST(ProjectWizard, ProjectsFolderDefaultsToDocuments) {
  WizardWindow window;
  // Cleared before open() so that the wizard sees no projects folder when it is built.
  window.model->ProjectsFolder.clear();
  TFormProjectWizard& wizard = window.open();
  wizard.NewProjectClicked();
  wizard.nameEdit()->setText("Demo");
  // Only the suffix is checked, because the documents folder depends on the user running the test;
  // the full text is printed on failure.
  EXPECT_TRUE(wizard.folderEdit()->text().endsWith("/Documents/ZORVProjects/Demo")) << Text(wizard.folderEdit()->text());
}

TEST(ProjectWizard, FinishRefusesBadInputs) {
  WizardWindow window;
  TFormProjectWizard& wizard = window.open();
  wizard.NewProjectClicked();
  // The blank in "My Game" makes the name invalid. Finish reports this through the prompter
  // instead of closing.
  wizard.nameEdit()->setText("My Game");
  wizard.FinishClicked();
  EXPECT_EQ(Text(window.prompter.texts().value(0)), "Please check the project name and directory. Something is not right.");
  EXPECT_TRUE(wizard.isVisible());
}

TEST(ProjectWizard, RecentEntries) {
  WizardWindow window;
  // "Kept" gets a real folder and project file; "Gone" points at a folder that is never created.
  const QString existing = window.temp.path() + "/Kept";
  QDir().mkpath(existing);
  QFile(existing + "/Kept.zpr").open(QIODevice::WriteOnly);
  AddRecentProject("Gone", window.temp.path() + "/Gone", window.config());
  AddRecentProject("Kept", existing, window.config());
  TFormProjectWizard& wizard = window.open();
  ASSERT_EQ(wizard.recentList()->count(), 2);
  // "Kept" was added last yet sits in row 0, so the list shows the newest entry first. Each item's
  // text joins name, folder and age with '|'.
  EXPECT_EQ(Text(wizard.recentList()->item(0)->text()), Text("Kept|" + existing + "|just now"));

  // A project that is gone: told, then asked; No keeps the entry.
  wizard.recentList()->setCurrentRow(1);
  window.prompter.answerNo();
  wizard.OpenRecentEntry();
  ASSERT_EQ(window.prompter.prompts().size(), 2u);
  EXPECT_TRUE(window.prompter.prompts()[0].text.startsWith("Could not open the project.\n\nFile \""));
  EXPECT_EQ(Text(window.prompter.prompts()[1].text), "¿Do you want to remove this entry from the recent projects list?");
  EXPECT_EQ(wizard.recentList()->count(), 2);
  // Yes drops the entry both from the widget and from the list saved under the config folder.
  window.prompter.answerYes();
  wizard.OpenRecentEntry();
  EXPECT_EQ(wizard.recentList()->count(), 1);
  EXPECT_EQ(LoadRecentList(window.config()).size(), 1u);

  wizard.recentList()->setCurrentRow(0);
  // An entry whose project exists opens at once: the dialog is accepted and the model takes the
  // entry's folder and name.
  wizard.OpenRecentEntry();
  EXPECT_EQ(wizard.result(), QDialog::Accepted);
  EXPECT_EQ(Text(window.model->ProjectDir), Text(existing));
  EXPECT_EQ(Text(window.model->ProjectName), "Kept");
}

TEST(ProjectWizard, ExampleEntries) {
  WizardWindow window;
  TFormProjectWizard& wizard = window.open();
  // The examples come from the shipped folder passed in open(), not from the temporary directory.
  ASSERT_GE(wizard.exampleList()->count(), 1);
  EXPECT_TRUE(wizard.exampleList()->item(0)->text().startsWith("HelloZorv|Prints a greeting"));
  wizard.exampleList()->setCurrentRow(0);
  // Creating from an example asks for a name. "2bad" starts with a digit, so it is refused with a
  // message; the next answer, "Mine", is copied into ProjectsFolder/Mine.
  window.prompter.answerText("2bad");
  wizard.CreateFromExampleEntry();
  EXPECT_EQ(Text(window.prompter.texts().last()), "The project name is not valid.");
  window.prompter.answerText("Mine");
  wizard.CreateFromExampleEntry();
  EXPECT_EQ(wizard.result(), QDialog::Accepted);
  EXPECT_TRUE(QFileInfo::exists(window.model->ProjectsFolder + "/Mine/Mine.zpr"));
  EXPECT_EQ(Text(window.model->ProjectName), "Mine");
}

TEST(ProjectWizard, LoadAndCancel) {
  WizardWindow window;
  TFormProjectWizard& wizard = window.open();
  // The load button is found by its object name, so renaming it in the form breaks this lookup.
  wizard.findChild<QPushButton*>("BCButtonLoadProject1")->click();
  EXPECT_EQ(wizard.result(), TFormProjectWizard::kLoadProjectResult);

  // With a project open, Cancel asks first.
  window.model->ProjectName = "Open";
  wizard.show();
  // Resetting the result to -1 makes the later Rejected check prove that Cancel set it.
  wizard.setResult(-1);
  // With a project name set, Cancel asks first; No leaves the wizard open.
  window.prompter.answerNo();
  wizard.CancelClicked();
  EXPECT_TRUE(wizard.isVisible());
  window.prompter.answerYes();
  wizard.CancelClicked();
  EXPECT_FALSE(wizard.isVisible());
  EXPECT_EQ(wizard.result(), QDialog::Rejected);
  EXPECT_EQ(Text(window.prompter.prompts().back().text), "Cancel project creation?");

  // Without a project, no question.
  window.model->ProjectName.clear();
  // The earlier prompts are cleared, so the emptiness check covers only this Cancel.
  window.prompter.clear();
  wizard.show();
  wizard.CancelClicked();
  EXPECT_TRUE(window.prompter.prompts().empty());
  EXPECT_FALSE(wizard.isVisible());
}

// With ZORV_SCREENSHOT_DIR set (scripts/screenshots/project_wizard.sh): the
// start page with two recent projects and the shipped examples, and the
// configuration page of a new project.
TEST(ProjectWizard, Screenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  // Without the variable the test is skipped, so normal runs write no files.
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  ApplyDarkTheme(*qApp);
  WizardWindow window;
  AddRecentProject("Asteroids", window.temp.path() + "/games/Asteroids", window.config());
  AddRecentProject("WeatherStation", window.temp.path() + "/boards/WeatherStation", window.config());
  TFormProjectWizard& wizard = window.open();
  // A fixed size keeps the pictures the same dimensions from run to run.
  wizard.resize(820, 600);
  wizard.recentList()->setCurrentRow(0);
  // Processing pending events lets layout and selection settle before the widget is drawn into the
  // file.
  QApplication::processEvents();
  ASSERT_TRUE(SaveWidgetPicture(&wizard, QDir(folder).filePath("project_wizard_start.png")));
  wizard.NewProjectClicked();
  wizard.nameEdit()->setText("Platformer");
  wizard.authorEdit()->setText("Ana");
  wizard.descriptionEdit()->setPlainText("A small platform game for the desktop.");
  wizard.gitBox()->setChecked(true);
  wizard.readmeBox()->setChecked(true);
  wizard.licenseBox()->setChecked(true);
  QApplication::processEvents();
  ASSERT_TRUE(SaveWidgetPicture(&wizard, QDir(folder).filePath("project_wizard_config.png")));
}

}  // namespace
