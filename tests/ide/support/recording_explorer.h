// The explorer's tree as the editor windows reach it, recording the items
// they add (parent id, node id).
#pragma once

#include <utility>
#include <vector>

#include "ide/shell/core/project/explorer_commands.h"

class RecordingExplorer : public ExplorerTreeAccess {
 public:
  TProjectNode* SelectedNode() override { return nullptr; }
  void AddTreeNode(int32_t parentId, TProjectNode& node) override { added.emplace_back(parentId, node.Id); }
  void RemoveTreeNode(int32_t) override {}
  void UpdateTreeNode(TProjectNode&) override {}
  void MoveTreeNode(int32_t, int32_t) override {}
  void RefreshMainFileList() override {}
  std::vector<std::pair<int32_t, int32_t>> added;
};
