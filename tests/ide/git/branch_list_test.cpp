// The source-control window's branch list on screen right after a command
// changed the branches, with no refresh.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "ide/shell/views/source_control_form.h"
#include "ide/support/temp_project.h"
#include "ide/git/git_support.h"
#include "ide/git/painted_rows.h"

namespace branch_list_test {

// The branch named name selected, as a click leaves it.
void SelectBranch(QTreeWidget* list, const QString& name) {
  list->clearSelection();
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    if (list->topLevelItem(i)->text(0).mid(2) == name) list->setCurrentItem(list->topLevelItem(i));
  }
  SettlePainting();
}

// A branch deleted from the list, the one created from it, a switch: the
// list shows its branches, each once, and a row that went away does not stay
// painted.
TEST(BranchList, ShowsItsBranchesRightAfterEachCommand) {
  TempProject project;
  const QString dir = project.dir();
  project.write("Code/main.zrv", "one\n");
  const QString main = InitWithFirstCommit(dir);
  for (const char* name : {"alpha", "beta", "gamma"}) Git(dir, {"branch", name});
  TSourceControlForm form(*project.model);
  form.resize(360, 700);
  form.show();
  SettlePainting();
  QTreeWidget* list = form.branchList();
  const auto names = [list] {
    QStringList shown;
    for (int i = 0; i < list->topLevelItemCount(); ++i) shown << list->topLevelItem(i)->text(0);
    return Text(shown.join('|'));
  };
  ASSERT_EQ(names(), Text("  alpha|  beta|  gamma|* " + main));

  const auto check = [&](const char* step, const QString& expected) {
    SCOPED_TRACE(step);
    SettlePainting();
    EXPECT_EQ(names(), Text(expected));
    EXPECT_TRUE(StaleOnScreen(list).isEmpty()) << Text(StaleOnScreen(list).join(", "));
  };
  SelectBranch(list, "alpha");
  project.prompter.answerYes();
  form.DeleteLocalBranch();
  check("alpha deleted", "  beta|  gamma|* " + main);

  SelectBranch(list, "beta");
  form.CheckoutSelectedBranch();
  check("switched to beta", "* beta|  gamma|  " + main);

  SelectBranch(list, "gamma");
  project.prompter.answerYes();
  form.DeleteLocalBranch();
  check("gamma deleted", "* beta|  " + main);
}

}  // namespace branch_list_test
