// The new-music template dialog offscreen, and the explorer's new-music
// command with the music tools installed: Cancel creates no file, OK writes
// the chosen template.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "ide/music/core/music_templates.h"
#include "ide/music/views/music_template_dialog.h"
#include "ide/music/views/music_tools.h"
#include "ide/music_dialogs/dark_theme_scope.h"
#include "ide/shell/views/explorer_editor_ports.h"
#include "ide/shell/views/widget_utils.h"
#include "ide/support/qt_test_main.h"
#include "ide/support/temp_project.h"

// Gives this test binary a main that creates a QApplication, which the widget tests below need.
ZORV_QT_TEST_MAIN(QApplication)

namespace {

// Runs `answer` on the modal dialog once it shows.
void WhenShown(std::function<void(TMusicTemplateDialog&)> answer) {
  // A zero-delay timer fires inside Execute's modal loop, where the dialog is the active modal
  // widget.
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<TMusicTemplateDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    answer(*dialog);
  });
}

// Finds a push button by its visible text. The first match wins, and nullptr is returned when no
// button has that text.
QPushButton* Button(QDialog& dialog, const QString& text) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

TEST(MusicTemplateDialog, ListsTheTemplates) {
  QWidget owner;
  TMusicTemplateDialog dialog(&owner);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New music — pick a template"));
  EXPECT_EQ(dialog.size(), QSize(420, 320));
  ASSERT_EQ(dialog.templateList()->count(), kMusicTemplateCount);
  EXPECT_EQ(dialog.templateList()->item(1)->text(), QStringLiteral("Basic 4/4 beat"));
  // The first template is selected on opening, and the label shows its description.
  EXPECT_EQ(dialog.templateList()->currentRow(), 0);
  EXPECT_EQ(dialog.descriptionLabel()->text(), QStringLiteral("A blank song with default instruments and one END row."));
  // The description follows the current row.
  dialog.templateList()->setCurrentRow(3);
  EXPECT_EQ(dialog.descriptionLabel()->text(), QStringLiteral("Fast minor ostinato with noise drums."));
  ASSERT_NE(Button(dialog, QStringLiteral("OK")), nullptr);
  EXPECT_TRUE(Button(dialog, QStringLiteral("OK"))->isDefault());
  EXPECT_EQ(Button(dialog, QStringLiteral("Cancel"))->geometry(), QRect(316, 250, 80, 28));
}

TEST(MusicTemplateDialog, ExecuteAnswers) {
  // Starts at -1, so the test can see that Execute writes the index.
  int index = -1;
  WhenShown([](TMusicTemplateDialog& dialog) {
    dialog.templateList()->setCurrentRow(2);
    Button(dialog, QStringLiteral("OK"))->click();
  });
  EXPECT_TRUE(TMusicTemplateDialog::Execute(nullptr, index));
  EXPECT_EQ(index, 2);
  WhenShown([](TMusicTemplateDialog& dialog) {
    dialog.templateList()->setCurrentRow(2);
    Button(dialog, QStringLiteral("Cancel"))->click();
  });
  // Cancel returns false and sets the index to 0, even though row 2 was selected.
  EXPECT_FALSE(TMusicTemplateDialog::Execute(nullptr, index));
  EXPECT_EQ(index, 0);
}

// Tree access that reports no selected node and ignores every change, so ExplorerCommands can run
// without a tree widget.
class NoTree : public ExplorerTreeAccess {
 public:
  TProjectNode* SelectedNode() override { return nullptr; }
  void AddTreeNode(int32_t, TProjectNode&) override {}
  void RemoveTreeNode(int32_t) override {}
  void UpdateTreeNode(TProjectNode&) override {}
  void MoveTreeNode(int32_t, int32_t) override {}
  void RefreshMainFileList() override {}
};

TEST(MusicTemplateDialog, NewMusicCommand) {
  InstallMusicTools();
  TempProject project;
  NoTree tree;
  PortEditorAccess editors({}, {});
  ExplorerCommands commands(*project.model, tree, editors);

  // Rejecting the template dialog ends the command before any file name is asked for, so no prompt
  // is recorded and the Music folder stays empty.
  WhenShown([](TMusicTemplateDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(commands.NewFile(ExplorerCommands::NewFileKind::Music), nullptr);
  EXPECT_TRUE(project.prompter.prompts().empty());  // no file name asked
  EXPECT_TRUE(QDir(project.path("Music")).isEmpty());

  WhenShown([](TMusicTemplateDialog& dialog) {
    dialog.templateList()->setCurrentRow(3);
    dialog.accept();
  });
  // The name "battle" answers the file-name prompt. The file gets the .zms extension and exactly
  // the bytes of template 3.
  project.prompter.answerText(QStringLiteral("battle"));
  TProjectNode* node = commands.NewFile(ExplorerCommands::NewFileKind::Music);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->FileName, QStringLiteral("battle.zms"));
  EXPECT_EQ(project.read("Music/battle.zms"), QByteArray::fromStdString(MusicTemplateJson(3)));
  // The template source is set back to empty before the test ends.
  SetMusicTemplateSource({});
}

// With ZORV_SCREENSHOT_DIR set (scripts/screenshots/music_template_dialog.sh):
// the dialog with the chiptune template chosen.
TEST(MusicTemplateDialog, Screenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  ScopedDarkTheme theme;
  TMusicTemplateDialog dialog(nullptr);
  dialog.templateList()->setCurrentRow(2);
  dialog.show();
  QApplication::processEvents();
  ASSERT_TRUE(SaveWidgetPicture(&dialog, QDir(folder).filePath("music_template_dialog.png")));
}

}  // namespace
