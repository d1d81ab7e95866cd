// The image grid control and the frames' layout: what a release selects at a
// zoom, the eyedropper, the outline kept on a background click, the hover
// cleared on leaving, and the strip's and preview's geometry.
#include <QSignalSpy>

#include "ide/editors/core/sprite_frames.h"
#include "sprite_window.h"

namespace {

void Release(TImageGrid& grid, QPoint at) {
  SpriteWindow::mouse(&grid, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

TEST(ImageGridControl, ReleasesSelectByTruncatedPixels) {
  TImageGrid grid;
  grid.SetImage(TestSheet());
  EXPECT_EQ(grid.BackgroundColor(), 0xFF00FFu);  // magenta guessed
  grid.SetZoom(8.0);
  EXPECT_EQ(grid.size(), QSize(512, 256));
  QSignalSpy regions(&grid, &TImageGrid::regionSelected);
  // Zoom 8, grid: the right half of image pixel 15 is still in cell 0.
  Release(grid, {127, 4});
  ASSERT_EQ(regions.count(), 1);
  EXPECT_EQ(QRect(grid.SelX(), grid.SelY(), grid.SelWidth(), grid.SelHeight()), QRect(0, 0, 16, 16));
  Release(grid, {128, 4});
  EXPECT_EQ(grid.SelX(), 16);

  // Automatic: a click on the right half of the square's last column picks it.
  grid.SetEditMode(emAuto);
  Release(grid, {13 * 8 + 7, 5 * 8});
  ASSERT_EQ(regions.count(), 3);
  EXPECT_EQ(grid.AutoRegion(), QRect(2, 2, 12, 12));
  // On the background: nothing, and the outline stays.
  Release(grid, {14 * 8 + 1, 5 * 8});
  EXPECT_EQ(regions.count(), 3);
  EXPECT_EQ(grid.AutoRegion(), QRect(2, 2, 12, 12));

  // The eyedropper sets the colour and adds no region; the next release selects.
  QSignalSpy picked(&grid, &TImageGrid::backgroundPicked);
  grid.SetPickingColor(true);
  Release(grid, {5 * 8 + 7, 5 * 8});
  EXPECT_EQ(regions.count(), 3);
  ASSERT_EQ(picked.count(), 1);
  EXPECT_EQ(grid.BackgroundColor(), PixelTColor(TestSheet().pixel(5, 5)));
  EXPECT_FALSE(grid.PickingColor());
  Release(grid, {20 * 8, 5 * 8});
  EXPECT_EQ(regions.count(), 4);
}

TEST(ImageGridControl, ZoomIsBoundedAndLeavingClearsTheHover) {
  TImageGrid grid;
  grid.SetImage(TestSheet());
  grid.SetZoom(1e9);
  EXPECT_EQ(grid.Zoom(), 32.0);
  grid.SetZoom(0);
  EXPECT_EQ(grid.Zoom(), 0.1);
  grid.SetZoom(std::nan(""));
  EXPECT_EQ(grid.Zoom(), 1.0);
  SpriteWindow::mouse(&grid, QEvent::MouseMove, {10, 10}, Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(grid.HoverVisible());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&grid, &leave);
  EXPECT_FALSE(grid.HoverVisible());
  // No image: a release does nothing.
  TImageGrid empty;
  QSignalSpy regions(&empty, &TImageGrid::regionSelected);
  Release(empty, {1, 1});
  EXPECT_EQ(regions.count(), 0);
}

TEST(SpriteFrames, StripLayoutAndHits) {
  const StripLayout layout = LayOutStrip({QSize(16, 16), QSize(32, 8)}, 170);
  ASSERT_EQ(layout.frames.size(), 2u);
  // Scaled to 170 - 80 = 90 pixels high.
  EXPECT_EQ(layout.frames[0].rect, QRect(10, 20 + 20, 90, 90));
  EXPECT_EQ(layout.frames[1].rect.left(), 10 + 90 + 20);
  EXPECT_EQ(layout.frames[1].rect.width(), 360);
  EXPECT_EQ(layout.size, QSize(120 + 360 + 20 + 10, 170));
  EXPECT_EQ(StripFrameAt(layout, 10), 0u);
  EXPECT_EQ(StripFrameAt(layout, 110), 0u);
  EXPECT_EQ(StripFrameAt(layout, 115), std::nullopt);  // between frames
  EXPECT_EQ(StripFrameAt(layout, 120), 1u);
  EXPECT_EQ(StripFrameAt(layout, 5), std::nullopt);
}

TEST(SpriteFrames, PreviewCellsAlignAndClearTheBackground) {
  QImage frame(4, 2, QImage::Format_ARGB32);
  frame.fill(kSheetMagenta);
  frame.setPixel(1, 0, 0xFF00FF00);
  struct Case {
    int alignment;
    int top;
  };
  for (const Case c : {Case{0, 3}, Case{1, 0}, Case{2, 6}}) {
    SCOPED_TRACE(c.alignment);
    PreviewOptions options{QSize(8, 8), c.alignment, 0x000000FF /* TColor red */, false, 16};
    const QImage cell = PreviewCell(frame, options);
    EXPECT_EQ(cell.pixel(0, 0), 0xFFFF0000u);  // the swatch colour
    EXPECT_EQ(cell.pixel(3, c.top), 0xFF00FF00u);
    EXPECT_EQ(cell.pixel(2, c.top), kSheetMagenta);
  }
  // Transparent background: magenta pixels cleared over a checkerboard of 2-pixel squares.
  PreviewOptions options{QSize(8, 8), 0, 0xFF00FF, true, 2};
  const QImage cell = PreviewCell(frame, options);
  EXPECT_EQ(cell.pixel(0, 0), kFrameCheckerLight);
  EXPECT_EQ(cell.pixel(2, 0), kFrameCheckerDark);
  EXPECT_EQ(cell.pixel(2, 3), kFrameCheckerLight);  // a cleared pixel: column 1 + row 1 is even
  EXPECT_EQ(cell.pixel(3, 3), 0xFF00FF00u);
  EXPECT_EQ(ClearedFrame(frame, 0xFF00FF).pixel(0, 0), 0u);
  // Only exact, opaque pixels are cleared.
  frame.setPixel(2, 1, 0x80FF00FF);
  EXPECT_EQ(ClearedFrame(frame, 0xFF00FF).pixel(2, 1), 0x80FF00FFu);
}

}  // namespace
