// The watch window: the watch expressions of a debugging run in a tree with
// paged collections. A thin view over the watch data model and the watch
// tree (ide/shell/core/debug/watch_tree.h); it decodes the VM's replies that the
// main window hands it.
#pragma once

#include <QWidget>

#include <memory>

#include "ide/shell/core/tool_ports.h"
#include "ide/shell/core/debug/watch_model.h"
#include "ide/shell/core/debug/watch_tree.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeView;

class TFormWatch : public QWidget, public WatchWindowPort {
  Q_OBJECT

 public:
  explicit TFormWatch(QWidget* parent = nullptr);
  ~TFormWatch() override;

  // The page size chosen in the window (10 when it shows no number).
  int PageSize() const;
  // Adds a watch (the add button, Enter in the text box, the code editor).
  void AddWatchExpression(const QString& text);
  void AddWatch(const QString& text) override { AddWatchExpression(text); }

  // WatchWindowPort.
  void RefreshWatches() override;
  void HandleVariableReply(const QString& data) override;
  void HandlePageReply(const QString& data) override;
  void HandleErrorReply(const QString& data) override;
  void SetDebugManager(TDebugManager* manager) override;

  void btNewWachtClick();
  void btDeleteWachtClick();
  void btRefreshWacht1Click();
  void cbPageSizeChange();

  TWatchModel& model() { return *Model; }
  TWatchTreeManager& treeManager() { return *TreeManager; }
  QTreeView* tree() const { return tree_; }
  QLineEdit* Edit1 = nullptr;
  QComboBox* cbPageSize = nullptr;
  QLabel* Label1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void updateCount();

  TDebugManager* DebugManager_ = nullptr;
  std::unique_ptr<TWatchModel> Model;
  std::unique_ptr<TWatchTreeManager> TreeManager;
  QTreeView* tree_ = nullptr;
};
