#include "compiler/driver/node_file_ranges.h"

#include <algorithm>

std::vector<NodeFileRange> nodeFileRanges;
CurrentNodeRange currentNodeRange;

void openNodeRange(uint32_t firstNodeId, const std::string& fileName) {
  currentNodeRange.firstNodeId = firstNodeId;
  currentNodeRange.fileName = fileName;
  currentNodeRange.open = true;
}

void closeNodeRange(uint32_t nextNodeId) {
  if (currentNodeRange.open && currentNodeRange.firstNodeId < nextNodeId) {
    nodeFileRanges.push_back({currentNodeRange.firstNodeId, nextNodeId - 1, currentNodeRange.fileName});
  }
  currentNodeRange.open = false;
}

void resetNodeFileRanges() {
  nodeFileRanges.clear();
  currentNodeRange = CurrentNodeRange();
}

const NodeFileRange* findNodeFileRange(uint32_t nodeId) {
  auto after = std::upper_bound(nodeFileRanges.begin(), nodeFileRanges.end(), nodeId,
                                [](uint32_t id, const NodeFileRange& range) { return id < range.firstNodeId; });
  if (after == nodeFileRanges.begin()) return nullptr;
  const NodeFileRange& range = *(after - 1);
  return nodeId <= range.lastNodeId ? &range : nullptr;
}
