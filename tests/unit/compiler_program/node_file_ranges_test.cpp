/*
 * Checks that each file's range runs from its opening node id up to one below the closing id, for
 * example 1 to 4 when opened at 1 and closed at 5. A file closed at its opening id adds no range.
 * findNodeFileRange finds the range that holds an id and returns null outside every range. Reset
 * empties the list.
 */
#include "compiler/driver/node_file_ranges.h"
#include "compiler/compile_context.h"

#include <gtest/gtest.h>

namespace {

TEST(NodeFileRanges, RangesTouchAndEmptyFilesAddNone) {
  resetNodeFileRanges();
  closeNodeRange(0);  // nothing open yet
  openNodeRange(1, "a.zrv");
  closeNodeRange(5);  // ids 1..4
  openNodeRange(5, "empty.zrv");
  closeNodeRange(5);  // no node taken
  openNodeRange(5, "b.zrv");
  closeNodeRange(9);
  ASSERT_EQ(compileContext.nodeFileRanges.size(), 2u);
  EXPECT_EQ(compileContext.nodeFileRanges[0].firstNodeId, 1u);
  EXPECT_EQ(compileContext.nodeFileRanges[0].lastNodeId, 4u);
  EXPECT_EQ(compileContext.nodeFileRanges[1].firstNodeId, 5u);
  EXPECT_EQ(compileContext.nodeFileRanges[1].lastNodeId, 8u);
  EXPECT_FALSE(compileContext.currentNodeRange.open);

  EXPECT_EQ(findNodeFileRange(0), nullptr);
  EXPECT_EQ(findNodeFileRange(4)->fileName, "a.zrv");
  EXPECT_EQ(findNodeFileRange(5)->fileName, "b.zrv");
  EXPECT_EQ(findNodeFileRange(9), nullptr);

  resetNodeFileRanges();
  EXPECT_TRUE(compileContext.nodeFileRanges.empty());
  EXPECT_EQ(compileContext.currentNodeRange.fileName, "");
}

}  // namespace
