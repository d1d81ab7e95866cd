// After a branch switch the main window hands the changed files to the code
// editor: a file that changed is read again in its own tab, a file the branch
// does not have closes its tab without a question.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ide/language/editor/code_editor.h"
#include "ide/language/editor/source_code_form.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/git/git_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/views/form_registry.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/output_window.h"
#include "ide/support/git_identity.h"
#include "ide/support/sample_project.h"

namespace {

// A failed open records a fatal failure but returns only from this helper, so the test goes on.
// Truncate makes the file hold exactly the given bytes.
void Write(const QString& path, const QByteArray& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text);
}

TEST(BranchSwitchReload, ChangedTabsReloadInPlaceAndGoneFilesClose) {
  UseTestGitIdentity();

  QTemporaryDir folder;
  const QString projectFile = CopySampleProject(folder.path());
  const QString dir = QFileInfo(projectFile).absolutePath();
  const QString mainFile = dir + QStringLiteral("/Code/Demo.zrv");
  const QString utilFile = dir + QStringLiteral("/Code/lib/util.zrv");

  // A topic branch where the main file changed and util.zrv is gone.
  TGitManager git(dir);
  ASSERT_TRUE(git.InitRepository());
  ASSERT_TRUE(git.CreateInitialCommit(QStringLiteral("First commit")));
  // The first branch's name is kept so the test can return to it after committing on topic.
  const QString start = git.GetCurrentBranch();
  ASSERT_TRUE(git.CreateBranch(QStringLiteral("topic")));
  Write(mainFile, "var topic = 1\n");
  ASSERT_TRUE(QFile::remove(utilFile));
  // Staging the removed path along with the edited one puts util.zrv's deletion into the topic
  // commit.
  ASSERT_TRUE(git.StageFiles({QStringLiteral("Code/Demo.zrv"), QStringLiteral("Code/lib/util.zrv")}));
  ASSERT_TRUE(git.Commit(QStringLiteral("Topic")));
  QStringList changed;
  // Back on the first branch, util.zrv is restored on disk. The project then opens with both files
  // before the switch under test.
  ASSERT_TRUE(git.CheckoutBranch(start, changed));
  ASSERT_TRUE(QFile::exists(utilFile));

  FormRegistry forms;
  forms.registerForm(QLatin1String(FormNames::OutputWin), [](QWidget* parent) { return new TOutputWin(parent); });
  forms.registerForm(QLatin1String(FormNames::FormSourceCode), [](IdeContext& context, QWidget* parent) {
    return new TFormSourceCode(&context.projectManager(), &context.errorManager(), &context.debugManager(), parent,
                               &context);
  });
  // The installed prompter answers questions from a script and records each one, so the test can
  // count them and read their text.
  ScriptedPrompter prompter;
  ScopedPrompter installed(&prompter);
  MainWindowOptions options;
  options.configFolder = folder.filePath(QStringLiteral("config"));
  TMainIDEForm window(forms, options);
  ASSERT_TRUE(window.OpenProject(projectFile));
  auto* editor = forms.findAs<TFormSourceCode>(QLatin1String(FormNames::FormSourceCode));
  ASSERT_NE(editor, nullptr);
  // With the tab the opened project already shows for node 5, this makes two tabs. Node 7's tab is
  // the one expected to go.
  editor->OpenNodeById(7);
  ASSERT_EQ(editor->Tabs().size(), 2u);
  TCodeEditorTabData* mainTab = editor->TabOfNode(5);
  ASSERT_NE(mainTab, nullptr);
  // The tab's position is kept to prove that the reload leaves the tab where it was.
  const int mainIndex = editor->PageControl()->indexOf(mainTab->Sheet);

  ASSERT_TRUE(git.CheckoutBranch(QStringLiteral("topic"), changed));
  // Sorted because the test does not rely on the order in which the checkout reports files.
  changed.sort();
  ASSERT_EQ(changed, (QStringList{QStringLiteral("Code/Demo.zrv"), QStringLiteral("Code/lib/util.zrv")}));
  // The answer is queued before the reload asks. Only the changed file should ask.
  prompter.answerYes();  // reload Demo.zrv
  window.ReloadChangedFiles(changed);

  // A single question proves that the file missing on topic closed its tab without asking.
  ASSERT_EQ(prompter.prompts().size(), 1u);
  EXPECT_EQ(prompter.prompts()[0].text, QStringLiteral("File \"Demo.zrv\" has changed on disk. Do you want to reload it?"));
  ASSERT_EQ(editor->Tabs().size(), 1u);
  EXPECT_EQ(editor->TabOfNode(5), mainTab);  // the same tab, not a new one
  EXPECT_EQ(editor->PageControl()->indexOf(mainTab->Sheet), mainIndex);
  EXPECT_EQ(mainTab->Editor->Utf8Text(), "var topic = 1\n");
  EXPECT_FALSE(mainTab->Document->Modified());
  EXPECT_EQ(editor->TabOfNode(7), nullptr);
}

}  // namespace
