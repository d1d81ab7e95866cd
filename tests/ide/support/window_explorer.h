// The explorer's commands over a test project, reaching the editor windows
// the way ZorvIDE wires them (PortEditorAccess, by form name) with only the
// given windows present. The tree is a stand-in whose selection the test sets.
#pragma once

#include <QString>
#include <QWidget>

#include <map>

#include "ide/shell/core/project/explorer_commands.h"
#include "ide/shell/views/explorer_editor_ports.h"

class WindowExplorer : public ExplorerTreeAccess {
 public:
  WindowExplorer(TProjectManager& project, std::map<QString, QWidget*> windows)
      : windows_(std::move(windows)),
        editors_([this](const QString& name) { return window(name); }, [this](const QString& name) { return window(name); }),
        commands(project, *this, editors_) {}

  TProjectNode* SelectedNode() override { return selected; }
  void AddTreeNode(int32_t, TProjectNode&) override {}
  void RemoveTreeNode(int32_t) override {}
  void UpdateTreeNode(TProjectNode&) override {}
  void MoveTreeNode(int32_t, int32_t) override {}
  void RefreshMainFileList() override {}

  TProjectNode* selected = nullptr;

 private:
  QWidget* window(const QString& name) const {
    auto found = windows_.find(name);
    return found == windows_.end() ? nullptr : found->second;
  }

  std::map<QString, QWidget*> windows_;
  PortEditorAccess editors_;

 public:
  ExplorerCommands commands;
};
