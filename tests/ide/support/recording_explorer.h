// The explorer as the editor windows reach it (its port), recording the items
// they add (parent id, node id).
#pragma once

#include <utility>
#include <vector>

#include "ide/shell/core/project/project_node.h"
#include "ide/shell/core/tool_ports.h"

class RecordingExplorer : public ExplorerPort {
 public:
  void SetupTree() override {}
  void RefreshTree() override {}
  void AddTreeNode(int32_t parentId, TProjectNode& node) override { added.emplace_back(parentId, node.Id); }
  void RepaintTree() override {}
  void NewMusicFile() override {}
  int32_t GetMainFileId() const override { return -1; }
  QString OutputName() const override { return QString(); }
  void SetOutputName(const QString&) override {}
  std::vector<std::pair<int32_t, int32_t>> added;
};
