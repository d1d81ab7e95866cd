/*
 * Records and looks up which source file owns each range of syntax tree node ids, kept in
 * compileContext. A range is opened when a file's parse starts and closed with the next free id
 * when it ends. Lookups rely on the closed ranges being appended in ascending, non-overlapping
 * order.
 */
#include "compiler/driver/node_file_ranges.h"

#include <algorithm>

#include "compiler/compile_context.h"


void openNodeRange(uint32_t firstNodeId, const std::string& fileName) {
  compileContext.currentNodeRange.firstNodeId = firstNodeId;
  compileContext.currentNodeRange.fileName = fileName;
  compileContext.currentNodeRange.open = true;
}

void closeNodeRange(uint32_t nextNodeId) {
  // An empty range is not recorded: with firstNodeId 10 and nextNodeId 15 the record is 10..14,
  // but with nextNodeId 10 nothing is appended.
  if (compileContext.currentNodeRange.open && compileContext.currentNodeRange.firstNodeId < nextNodeId) {
    compileContext.nodeFileRanges.push_back({compileContext.currentNodeRange.firstNodeId, nextNodeId - 1, compileContext.currentNodeRange.fileName});
  }
  compileContext.currentNodeRange.open = false;
}

void resetNodeFileRanges() {
  compileContext.nodeFileRanges.clear();
  compileContext.currentNodeRange = CurrentNodeRange();
}

const NodeFileRange* findNodeFileRange(uint32_t nodeId) {
  // upper_bound finds the first range that starts after nodeId, so only the range just before it
  // can hold the id. With ranges 0..9 and 20..24, id 12 picks 0..9 and fails the end check.
  auto after = std::upper_bound(compileContext.nodeFileRanges.begin(), compileContext.nodeFileRanges.end(), nodeId,
                                [](uint32_t id, const NodeFileRange& range) { return id < range.firstNodeId; });
  if (after == compileContext.nodeFileRanges.begin()) return nullptr;
  const NodeFileRange& range = *(after - 1);
  return nodeId <= range.lastNodeId ? &range : nullptr;
}
