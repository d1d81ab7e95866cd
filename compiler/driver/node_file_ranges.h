// Which source file each syntax tree node came from: node ids are taken in
// creation order and every file is parsed in one go, so each file owns one
// range of ids.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NodeFileRange {
  uint32_t firstNodeId;
  uint32_t lastNodeId;
  std::string fileName;
};

// The range of the file being parsed.
struct CurrentNodeRange {
  uint32_t firstNodeId = 0;
  std::string fileName;
  bool open = false;
};

// The ranges are compileContext.nodeFileRanges, one record per parsed file in
// parse order: ascending, non-overlapping.

// Starts the range of fileName at node id firstNodeId.
void openNodeRange(uint32_t firstNodeId, const std::string& fileName);
// Appends the open range when it holds at least one node (ids below
// nextNodeId), then closes it.
void closeNodeRange(uint32_t nextNodeId);
// Empties the list and closes the current range.
void resetNodeFileRanges();
// The file of a node id, or null when no range holds it.
const NodeFileRange* findNodeFileRange(uint32_t nodeId);
