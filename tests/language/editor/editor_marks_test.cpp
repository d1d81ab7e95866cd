/*
 * Tests pure editor helpers: the delay before an analysis by file length, the marks one file gets
 * from the error store, and the minimap geometry for following the editor, clicks, drags, the
 * wheel, the viewport band, mark rows and colour blending.
 */
#include "ide/language/core/editing/editor_marks.h"

#include <gtest/gtest.h>

#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/editing/minimap_geometry.h"

namespace {

TEST(EditorMarksTest, AnalysisDelayGrowsWithTheFile) {
  struct Case {
    int lines;
    int delay;
  };
  for (Case c : {Case{0, 500}, Case{99, 500}, Case{100, 1000}, Case{499, 1000}, Case{500, 1500}, Case{20000, 1500}}) {
    EXPECT_EQ(AnalysisDelayMs(c.lines), c.delay) << c.lines << " lines";
  }
}

TEST(EditorMarksTest, ErrorsAndWarningsSortedNotesLeftOutErrorLinesOnce) {
  TErrorManager store;
  const char* path = "/p/Code/main.zrv";
  store.AddError(3, path, etSyntaxError, 7, 9, 7, 12, "second on line 7", dsParser);
  store.AddError(3, path, etSyntaxError, 7, 2, 7, 5, "first on line 7", dsSemantic);
  store.AddError(3, path, etSyntaxError, 2, 1, 2, 4, "line 2", dsLexer);
  store.AddError(3, path, etInfo, 1, 1, 1, 2, "a note", dsSemantic);
  store.AddError(3, path, etWarning, 5, 3, 5, 8, "later warning", dsSemantic);
  store.AddError(3, path, etWarning, 4, 1, 4, 2, "warning", dsSemantic);
  store.AddError(4, "/p/Code/other.zrv", etSyntaxError, 1, 1, 1, 2, "other file", dsParser);

  TFileMarks marks = FileMarks(store, 3, path);
  EXPECT_EQ(marks.Errors, (std::vector<TMarkRange>{{2, 1, 2, 4}, {7, 2, 7, 5}, {7, 9, 7, 12}}));
  EXPECT_EQ(marks.Warnings, (std::vector<TMarkRange>{{4, 1, 4, 2}, {5, 3, 5, 8}}));
  EXPECT_EQ(marks.ErrorLines, (std::vector<int32_t>{2, 7}));
}

TEST(MinimapGeometryTest, TheStripFollowsTheEditorWithATenthAsMargin) {
  TMinimapMetrics metrics{2, 200};  // 100 rows, margin 10
  struct Case {
    int firstLine, topLine, visible, expected;
    const char* why;
  };
  for (Case c : {Case{1, 150, 40, 100, "scrolled down past the strip: 150 + 40 - 100 + 10"},
                 Case{1, 30, 40, 1, "still inside"},
                 Case{1, 61, 40, 1, "last visible line is the strip's last row"},
                 Case{1, 62, 40, 12, "one line further"},
                 Case{100, 95, 40, 85, "scrolled up above the strip"},
                 Case{100, 5, 40, 1, "never above line 1"}}) {
    EXPECT_EQ(FollowFirstLine(metrics, c.firstLine, c.topLine, c.visible), c.expected) << c.why;
  }
}

TEST(MinimapGeometryTest, ClicksDragsAndWheelStayWithinTheText) {
  TMinimapMetrics metrics{2, 200};
  // 300 lines, 40 visible: the top line is at most 261.
  EXPECT_EQ(MaxTopLine(300, 40), 261);
  EXPECT_EQ(MaxTopLine(10, 40), 1);
  EXPECT_EQ(LineAtY(metrics, 1, 0, 300), 1);
  EXPECT_EQ(LineAtY(metrics, 1, 11, 300), 6);
  EXPECT_EQ(LineAtY(metrics, 50, 199, 120), 120) << "below the last line: the last line";
  EXPECT_EQ(CentredTopLine(100, 300, 40), 80);
  EXPECT_EQ(CentredTopLine(5, 300, 40), 1);
  EXPECT_EQ(CentredTopLine(300, 300, 40), 261);
  EXPECT_EQ(DraggedTopLine(metrics, 50, 10, 30, 300, 40), 60);
  EXPECT_EQ(DraggedTopLine(metrics, 50, 100, 0, 300, 40), 1);
  // One notch of 120 moves 3 lines; -240 moves 6 down, and 260 + 3 is held at MaxTopLine's 261.
  EXPECT_EQ(WheelTopLine(50, 120, 300, 40), 47) << "up a notch";
  EXPECT_EQ(WheelTopLine(50, -240, 300, 40), 56);
  EXPECT_EQ(WheelTopLine(260, -120, 300, 40), 261);
}

TEST(MinimapGeometryTest, BandMarksAndDimming) {
  TMinimapMetrics metrics{2, 200};
  TMinimapBand band = ViewportBand(metrics, 1, 11, 40);
  EXPECT_EQ(band.Y0, 20);
  EXPECT_EQ(band.Y1, 100);
  EXPECT_EQ(ViewportBand(metrics, 1, 90, 40).Y1, 200) << "clipped at the bottom";
  EXPECT_FALSE(ViewportBand(metrics, 1, 101, 40).Visible()) << "below the strip";
  EXPECT_EQ(ViewportBand(metrics, 20, 11, 40).Y0, 0) << "above the strip starts at 0";

  EXPECT_EQ(MarkRowY(metrics, 10, 10), 0);
  EXPECT_EQ(MarkRowY(metrics, 10, 9), -1);
  EXPECT_EQ(MarkRowY(metrics, 10, 109), 198);
  EXPECT_EQ(MarkRowY(metrics, 10, 110), -1) << "row 100 starts at the strip's height";
  EXPECT_EQ(MarkHeight(TMinimapMetrics{5, 100}), 2);
  EXPECT_EQ(MarkHeight(TMinimapMetrics{0, 100}), 1);
  EXPECT_EQ(TMinimapMetrics({0, 100}).Rows(), 100) << "line height below 1 counts as 1";

  EXPECT_EQ(BlendColour(0xFFFFFF, 0x191919, 1.0), 0xFFFFFFu);
  EXPECT_EQ(BlendColour(0xFFFFFF, 0x191919, 0.0), 0x191919u);
  // (160 - 25) * 0.35 + 25 = 72.25 -> 72 = 0x48
  EXPECT_EQ(BlendColour(0xA0A0A0, 0x191919, 0.35), 0x484848u);
  // (255 - 25) * 0.8 + 25 = 209; (0 - 25) * 0.8 + 25 = 5
  EXPECT_EQ(BlendColour(0xFF0000, 0x191919, 0.8), 0xD10505u);
}

}  // namespace
