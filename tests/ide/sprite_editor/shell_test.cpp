// The sprite editor inside the main window: the ribbon's "Sprites" command
// docks it, and closing the project asks about its unsaved tabs first.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QSpinBox>
#include <QTemporaryDir>

#include "ide/editors/views/sprite_editor_form.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/ide_context.h"
#include "ide/shell/core/project/explorer_commands.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/views/form_registry.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/output_window.h"
#include "ide/support/sample_project.h"

namespace {

// Closing a project with an unsaved sprite tab asks first: Cancel keeps the project and the tab,
// while Yes writes the tab's file and then closes.
TEST(SpriteEditorInShell, RibbonDocksItAndClosingTheProjectAsksFirst) {
  ScriptedPrompter prompter;
  // Questions go to the scripted prompter while `installed` is in scope, so the Close commands
  // below get the queued answers and no dialog opens.
  ScopedPrompter installed(&prompter);
  QTemporaryDir folder;
  FormRegistry forms;
  // Only these two forms are registered. The sprite editor's factory looks up the explorer through
  // a lambda over the context, so the lookup happens when the lambda is called, not when the
  // editor is built.
  forms.registerForm(QLatin1String(FormNames::OutputWin), [](QWidget* parent) { return new TOutputWin(parent); });
  forms.registerForm(QLatin1String(FormNames::FormSpriteEditor), [](IdeContext& context, QWidget* parent) {
    return new TFormSpriteEditor(
        context.projectManager(),
        [&context] { return context.find<ExplorerPort>(QLatin1String(FormNames::FormExplorer)); }, parent);
  });
  MainWindowOptions options;
  options.configFolder = folder.filePath(QStringLiteral("config"));
  TMainIDEForm window(forms, options);
  // The sample project is copied into the temporary folder, so the sprite file written below and
  // the save at close touch only that copy.
  ASSERT_TRUE(window.OpenProject(CopySampleProject(folder.path())));
  TProjectManager& project = window.projectManager();
  TProjectNode* sprites = project.FindFolderByName(QStringLiteral("Sprites"));
  ASSERT_NE(sprites, nullptr);
  const QString path = sprites->FullPath + QStringLiteral("/walk.spr");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // A minimal sprite with fps 10 and no regions is enough for the editor to open. Setting fps to
  // 24 later is then the only change to save.
  file.write(R"({"animation":{"fps":10},"regions":[]})");
  file.close();
  TProjectNode* node = project.AddSpriteNode(path, sprites->Id);
  ASSERT_NE(node, nullptr);

  // The Sprites command must both create the editor form through the registry and dock it, so the
  // test checks both the form and its dock.
  window.runCommand(QStringLiteral("Sprites"));
  auto* editor = forms.findAs<TFormSpriteEditor>(QLatin1String(FormNames::FormSpriteEditor));
  ASSERT_NE(editor, nullptr);
  EXPECT_NE(window.dockOf(QLatin1String(FormNames::FormSpriteEditor)), nullptr);
  EXPECT_EQ(editor->windowTitle(), "Sprite Manager");
  editor->OpenDocument(node->Id);
  ASSERT_TRUE(editor->IsDocumentOpen(node->Id));
  editor->findChild<QSpinBox*>(QStringLiteral("edFps"))->setValue(24);
  EXPECT_TRUE(editor->HasUnsavedChanges());

  // Cancel aborts the close. The project and the tab stay open, and the last prompt's caption
  // shows the unsaved-changes question was asked.
  prompter.answerCancel();
  window.runCommand(QStringLiteral("Close"));
  EXPECT_TRUE(project.HasProject());
  EXPECT_TRUE(editor->IsDocumentOpen(node->Id));
  ASSERT_FALSE(prompter.prompts().empty());
  EXPECT_EQ(prompter.prompts().back().caption, "Unsaved changes");

  prompter.clear();
  // After the prompts are cleared, Yes saves before closing. The file on disk must then hold 24,
  // and the match expects the writer's spacing around the colon.
  prompter.answerYes();
  window.runCommand(QStringLiteral("Close"));
  EXPECT_FALSE(project.HasProject());
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(written.readAll().contains("\"fps\" : 24"));
}

}  // namespace
