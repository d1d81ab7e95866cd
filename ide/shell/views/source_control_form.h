// The source-control window ("SourceControlForm", "Version Control"): the
// git state of the open project in four views, of which one shows at a time:
// a project without a repository (init view), the working view (staged and
// unstaged files, commit, branches, remotes), the remote set-up and the
// commit history with its lane graph. Quick git commands run through
// TGitManager; fetch, pull, push, merge and remote-branch deletion run in the
// background with their output streamed to the console, and the window
// checks the repository again when they end; after a pull or merge, the
// files it changed go to the changed-files handler first. A pull reconciles
// a branch that has diverged from its upstream as the user's git
// configuration says, and by a merge where it says nothing. Each path is
// listed once, as named on disk. A .git that would lead git out of the
// project is refused (the init view says why), a name from the repository
// that git would read as an option is refused before git runs, and Stage All
// and the first commit leave the owner-only files out.
#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ide/shell/core/git/git_manager.h"
#include "ide/shell/core/tool_ports.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TProjectManager;

class TSourceControlForm : public QWidget, public SourceControlPort {
  Q_OBJECT

 public:
  explicit TSourceControlForm(TProjectManager& project, QWidget* parent = nullptr);
  ~TSourceControlForm() override;

  // The main window's notice that a project was opened, created or closed.
  void ProjectChanged() override;
  // Told the files a branch switch, pull or merge changed (the main window
  // reloads them).
  void setChangedFilesHandler(std::function<void(const QStringList&)> handler) { changedFiles_ = std::move(handler); }

  void CheckRepository();
  void Refresh();
  void RefreshStatus();
  void RefreshBranches();
  void StageSelected();
  void UnstageSelected();
  void StageAll();
  void CommitChanges();
  void CheckoutSelectedBranch();
  void BranchChosen(int index);
  void NewBranch();
  void DeleteLocalBranch();
  void MergeBranch();
  void DeleteRemoteBranch();
  void Fetch();
  void Pull();
  void Push();
  void ShowRemoteConfig();
  void ConnectAndPush();
  void InitializeRepository();
  void ShowHistoryView();
  void ShowMainView();
  void LoadHistory();
  void LoadCommitDetails();

  enum class View { None, Init, Main, AddRemote, History };
  View currentView() const;
  // Background git commands still running.
  int runningCommands() const { return running_; }

 signals:
  // A background command ended (after the reload pass and the new check).
  void CommandFinished(int exitCode);

 public:
  QTreeWidget* stagedList() const { return staged_; }
  QTreeWidget* unstagedList() const { return unstaged_; }
  QTreeWidget* branchList() const { return branches_; }
  QComboBox* branchCombo() const { return branchCombo_; }
  QPlainTextEdit* commitMessage() const { return commitMessage_; }
  QLineEdit* remoteUrl() const { return remoteUrl_; }
  QTreeWidget* historyTree() const { return history_; }
  QTextEdit* commitInfo() const { return commitInfo_; }
  QTreeWidget* changedFilesList() const { return changedFiles_list_; }
  QPushButton* button(const QString& text) const;
  QLabel* branchLabel() const { return branchName_; }
  QLabel* commitCountLabel() const { return commitCount_; }

 private:
  void StartBackground(const QStringList& arguments);
  // Runs one after the other, reported as the command name; whenDone gets
  // the exit code before the window checks the repository again.
  void StartBackground(const QString& name, std::vector<QStringList> runs, std::function<void(int)> whenDone = {});
  // A pull or merge: the files it changed go to the changed-files handler.
  void StartChangingWorkTree(const QStringList& arguments);
  // A project without a .gitignore gets the wizard's before its repository.
  void AddGitIgnore(const QString& folder);
  const TGitBranch* SelectedBranch() const;
  QString ProjectFolder() const;
  void FillStatusList(QTreeWidget* list, const TGitStatusEntry& entry);

  TProjectManager& project_;
  std::unique_ptr<TGitManager> git_;
  std::function<void(const QStringList&)> changedFiles_;
  std::vector<TGitBranch> branchRecords_;
  std::vector<TGitHistoryCommitData> records_;
  std::map<QString, int> hashToRow_;
  int running_ = 0;

  QStackedWidget* views_ = nullptr;
  QWidget* initView_ = nullptr;
  QLabel* initText_ = nullptr;
  QPushButton* initButton_ = nullptr;
  QWidget* mainView_ = nullptr;
  QWidget* remoteView_ = nullptr;
  QWidget* historyView_ = nullptr;
  QComboBox* branchCombo_ = nullptr;
  QTreeWidget* staged_ = nullptr;
  QTreeWidget* unstaged_ = nullptr;
  QTreeWidget* branches_ = nullptr;
  QPlainTextEdit* commitMessage_ = nullptr;
  QLineEdit* remoteUrl_ = nullptr;
  QWidget* loading_ = nullptr;
  QLabel* loadingStatus_ = nullptr;
  QTreeWidget* history_ = nullptr;
  QTextEdit* commitInfo_ = nullptr;
  QTreeWidget* changedFiles_list_ = nullptr;
  QLabel* branchName_ = nullptr;
  QLabel* commitCount_ = nullptr;
};
