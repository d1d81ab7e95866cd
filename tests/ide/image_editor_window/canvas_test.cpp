// The drawing control offscreen: its picture (grabbed), its size and the
// mouse rules of the seven tools.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

#include <memory>

#include "ide/editors/core/zoomed_view.h"
#include "ide/editors/views/image_canvas.h"
#include "ide/shell/views/widget_utils.h"
#include "ide/image_editor/pixel_art.h"

namespace {

using namespace pixel_art;
using Art = std::vector<std::string>;

// Holds one document and one canvas showing it. Members are destroyed in reverse order, so the
// canvas goes before the document it points at. `held` remembers the pressed button: moves report
// it in `buttons`, and the release reports it as `button` with no buttons left down, the way Qt
// reports a release.
struct CanvasFixture {
  // The number of rows gives the height and the first row's length gives the width, so `art` must
  // not be empty. The image is created at that size first, its pixels are then replaced by the
  // art, and the zoom is set before the canvas takes the document.
  explicit CanvasFixture(const Art& art, double zoom = 1.0) {
    document.NewImage(static_cast<int>(art[0].size()), static_cast<int>(art.size()), kWhite);
    document.Bitmap() = imageOf(art);
    document.SetZoom(zoom);
    canvas.SetDocument(&document);
  }
  CanvasFixture(int width, int height, double zoom) {
    document.NewImage(width, height, kWhite);
    document.SetZoom(zoom);
    canvas.SetDocument(&document);
  }

  void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    // The event gets the local position and the global position the canvas maps it to. It is sent
    // to the canvas directly, so no window has to be shown.
    QMouseEvent event(type, QPointF(at), canvas.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &event);
  }
  void press(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    held = button;
    send(QEvent::MouseButtonPress, at, button, button);
  }
  void move(QPoint at) { send(QEvent::MouseMove, at, Qt::NoButton, held); }
  void release(QPoint at) {
    const Qt::MouseButton button = held;
    held = Qt::NoButton;
    send(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
  }
  void click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    press(at, button);
    release(at);
  }
  // Lists the undo captions in stack order. The tests use this to count steps: one caption means
  // one undo step.
  QStringList undoCaptions() const {
    QStringList captions;
    for (const auto& item : document.History().UndoStack()) captions << item.Caption();
    return captions;
  }

  TImageEditorFinalDocument document;
  TImageEditorFinalCanvas canvas;
  Qt::MouseButton held = Qt::NoButton;
};

// The checkerboard of the control's size with the image scaled over it by
// Qt's own nearest-neighbour drawing.
QImage expectedView(const QImage& image, QSize view) {
  // Draws the 8 x 8 checkerboard. The square at (0, 0) is 0xFF3A3A3A because (0 / 8 + 0 / 8) % 2
  // is 0. The square starting at x = 8 in the same row is 0xFF505050.
  QImage expected(view, QImage::Format_RGB32);
  for (int y = 0; y < view.height(); ++y) {
    for (int x = 0; x < view.width(); ++x) {
      expected.setPixel(x, y, ((x / 8 + y / 8) % 2) ? 0xFF505050 : 0xFF3A3A3A);
    }
  }
  QPainter painter(&expected);
  // With smooth transforms off, Qt scales by nearest neighbour. The image's alpha is blended over
  // the checkerboard, so half-transparent pixels show the grey under them.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRect(QPoint(0, 0), view), image);
  return expected;
}

// Returns the largest red, green or blue difference between matching pixels and ignores alpha. It
// walks the size of `a`, so `b` must be at least that large.
int largestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  }
  return largest;
}

TEST(ImageCanvas, SizeIsTheZoomedImageRoundedHalfToEven) {
  struct Case {
    int width, height;
    double zoom;
    QSize expected;
  };
  const Case cases[] = {{5, 3, 0.5, {2, 2}}, {7, 1, 0.5, {4, 1}}, {1, 1, 0.25, {1, 1}},
                        {10, 20, 3, {30, 60}}, {1024, 1024, 32, {32768, 32768}}};
  for (const Case& c : cases) {
    CanvasFixture fixture(c.width, c.height, c.zoom);
    EXPECT_EQ(fixture.canvas.size(), c.expected) << c.width << "x" << c.height << " at " << c.zoom;
  }
  // The size is recomputed when the document changes after SetDocument. A zoom of 3 gives 10 × 3 =
  // 30, and a width resized to 4 gives 4 × 3 = 12.
  CanvasFixture fixture(10, 10, 2);
  fixture.document.SetZoom(3);
  EXPECT_EQ(fixture.canvas.size(), QSize(30, 30)) << "follows the document";
  fixture.document.ResizeCanvas(4, 10, kWhite);
  EXPECT_EQ(fixture.canvas.size(), QSize(12, 30));
}

TEST(ImageCanvas, PictureIsNearestNeighbourOverTheCheckerboard) {
  // Zoom 4: every pixel kind, half transparency included.
  Art art = {"rgb.", "# _#", "..rr"};
  CanvasFixture large(art, 4);
  // This pixel is half transparent so the checkerboard blends through it. The tolerance of 1
  // allows for rounding in that blend.
  large.document.Bitmap().setPixel(3, 2, qRgba(200, 10, 90, 128));
  const QImage image = large.document.Bitmap();
  QImage grabbed = large.canvas.grab().toImage();
  ASSERT_EQ(grabbed.size(), QSize(16, 12));
  EXPECT_LE(largestDifference(grabbed, expectedView(image, {16, 12})), 1);

  // Zoom 0.25 of an image in 4 x 4 blocks of one colour each.
  QImage blocks(32, 16, QImage::Format_ARGB32);
  const QRgb colours[] = {kRed, kGreen, kBlue, kClear, kBlack, kWhite, kClearWhite};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) blocks.setPixel(x, y, colours[(x / 4 + 3 * (y / 4)) % 7]);
  }
  // The one-pixel art is replaced by a 32 x 16 image. At zoom 0.25 each view pixel covers exactly
  // one 4 x 4 block of one colour, so the test expects an exact match (difference 0) whichever
  // source pixel is sampled.
  CanvasFixture small({"."}, 0.25);
  small.document.NewImage(32, 16, kWhite);
  small.document.Bitmap() = blocks;
  grabbed = small.canvas.grab().toImage();
  ASSERT_EQ(grabbed.size(), QSize(8, 4));
  EXPECT_EQ(largestDifference(grabbed, expectedView(blocks, {8, 4})), 0);
}

// At any zoom a view pixel shows the image pixel a click there edits.
TEST(ImageCanvas, PictureShowsThePixelAClickEdits) {
  // A fixed seed makes the picture repeatable. The alpha is forced to 255 so no checkerboard
  // blends in, and a grabbed pixel must equal the bitmap pixel exactly.
  QRandomGenerator random(3);
  for (double zoom : {0.3, 0.75, 1.5, 2.6, 7.0}) {
    CanvasFixture fixture(23, 17, zoom);
    for (int y = 0; y < 17; ++y) {
      for (int x = 0; x < 23; ++x) fixture.document.Bitmap().setPixel(x, y, 0xFF000000 | random.generate());
    }
    const QImage grabbed = fixture.canvas.grab().toImage();
    for (int y = 0; y < grabbed.height(); ++y) {
      for (int x = 0; x < grabbed.width(); ++x) {
        // Every view pixel inside the grab must map to an image pixel. That pixel's colour must be
        // the one drawn there.
        const std::optional<QPoint> pixel = fixture.canvas.ScreenToImage({x, y});
        ASSERT_TRUE(pixel);
        ASSERT_EQ(grabbed.pixel(x, y), fixture.document.Bitmap().pixel(*pixel)) << zoom << " at " << x << "," << y;
      }
    }
  }
}

// At zoom 8 image pixels span 8 view pixels. Grid lines fall on multiples of 8, such as x = 8, y =
// 16 and the origin, while (9, 3) lies inside a white pixel. At 7.99 no grid is drawn, and
// SetShowGrid(false) removes it at zoom 8.
TEST(ImageCanvas, GridFromZoomEight) {
  for (double zoom : {8.0, 7.99}) {
    CanvasFixture fixture(4, 4, zoom);
    const QImage grabbed = fixture.canvas.grab().toImage();
    const bool grid = zoom >= 8;
    EXPECT_EQ(grabbed.pixel(8, 3), grid ? 0xFF454545 : kWhite) << zoom;
    EXPECT_EQ(grabbed.pixel(3, 16), grid ? 0xFF454545 : kWhite) << zoom;
    EXPECT_EQ(grabbed.pixel(0, 0), grid ? 0xFF454545 : kWhite) << zoom;
    EXPECT_EQ(grabbed.pixel(9, 3), kWhite) << zoom;
    fixture.document.SetShowGrid(false);
    EXPECT_EQ(fixture.canvas.grab().toImage().pixel(8, 3), kWhite);
  }
}

// A view coordinate divided by 32 gives the image pixel: 32767 → 1023, 31 → 0 and 32 → 1. With the
// default tool, a left click paints kBlack.
TEST(ImageCanvas, ClickOnTheLastScreenPixelAtHighZoom) {
  CanvasFixture fixture(1024, 1024, 32);
  ASSERT_EQ(fixture.canvas.size(), QSize(32768, 32768));
  fixture.click({32767, 32767});
  EXPECT_EQ(fixture.document.Bitmap().pixel(1023, 1023), kBlack);
  EXPECT_EQ(fixture.document.Bitmap().pixel(1022, 1023), kWhite);
  fixture.click({31, 0});
  EXPECT_EQ(fixture.document.Bitmap().pixel(0, 0), kBlack);
  fixture.click({32, 0});
  EXPECT_EQ(fixture.document.Bitmap().pixel(1, 0), kBlack);
}

// At zoom 4, view (9, 13) maps to pixel (2, 3), and the drag visits (0, 0), (3, 0) and (3, 5). One
// press-to-release stroke is one undo step, so a single Undo brings back the one-pixel picture.
TEST(ImageCanvas, PencilStrokeIsOneStep) {
  CanvasFixture fixture(8, 6, 4);
  QSignalSpy modified(&fixture.document, &TImageEditorFinalDocument::changed);
  fixture.click({9, 13});  // pixel (2, 3)
  EXPECT_EQ(artOf(fixture.document.Bitmap()),
            (Art{"........", "........", "........", "..#.....", "........", "........"}));
  EXPECT_EQ(fixture.undoCaptions(), QStringList{"Pencil"});
  EXPECT_TRUE(fixture.document.Modified());
  EXPECT_FALSE(fixture.canvas.Drawing());

  fixture.press({1, 1});
  fixture.move({13, 1});
  fixture.move({13, 21});
  fixture.release({13, 21});
  EXPECT_EQ(artOf(fixture.document.Bitmap()),
            (Art{"####....", "...#....", "...#....", "..##....", "...#....", "...#...."}));
  EXPECT_EQ(fixture.undoCaptions(), (QStringList{"Pencil", "Pencil"}));
  fixture.document.Undo();
  EXPECT_EQ(artOf(fixture.document.Bitmap()),
            (Art{"........", "........", "........", "..#.....", "........", "........"}));
}

TEST(ImageCanvas, ColoursByButtonAndTool) {
  struct Case {
    TImageEditorFinalTool tool;
    Qt::MouseButton button;
    QRgb expected;
    const char* caption;
  };
  // The pencil and the fill use the foreground colour on the left button and the background colour
  // on the right. The eraser uses the background colour on both buttons.
  const Case cases[] = {
      {iftPencil, Qt::LeftButton, kRed, "Pencil"},  {iftPencil, Qt::RightButton, kBlue, "Pencil"},
      {iftEraser, Qt::LeftButton, kBlue, "Eraser"}, {iftEraser, Qt::RightButton, kBlue, "Eraser"},
      {iftFill, Qt::LeftButton, kRed, "Fill"},      {iftFill, Qt::RightButton, kBlue, "Fill"},
  };
  for (const Case& c : cases) {
    CanvasFixture fixture(3, 3, 1);
    fixture.document.SetForegroundColor(kRed);
    fixture.document.SetBackgroundColor(kBlue);
    fixture.canvas.SetCurrentTool(c.tool);
    fixture.click({1, 1}, c.button);
    EXPECT_EQ(fixture.document.Bitmap().pixel(1, 1), c.expected) << c.caption;
    EXPECT_EQ(fixture.undoCaptions(), QStringList{c.caption});
  }
}

TEST(ImageCanvas, MiddleButtonAndClicksOffTheImageDoNothing) {
  for (TImageEditorFinalTool tool : {iftPencil, iftFill, iftRectangle, iftColorPicker}) {
    CanvasFixture fixture(4, 4, 2);
    QSignalSpy picked(&fixture.canvas, &TImageEditorFinalCanvas::colorPicked);
    fixture.canvas.SetCurrentTool(tool);
    // The canvas is 8 x 8 (4 × 2), so y = 8 is one row past the bottom edge and x = -1 is one
    // column left of it.
    fixture.click({3, 3}, Qt::MiddleButton);
    fixture.click({-1, 3});
    fixture.click({3, 8});
    EXPECT_EQ(artOf(fixture.document.Bitmap()), (Art{"....", "....", "....", "...."}));
    EXPECT_FALSE(fixture.document.CanUndo());
    EXPECT_FALSE(fixture.document.Modified());
    EXPECT_FALSE(fixture.canvas.Drawing());
    EXPECT_EQ(picked.count(), 0);
  }
}

// At zoom 1 view and image coordinates are the same. Moves outside draw nothing but keep the
// stroke open. On coming back, the line runs from the last inside point (4, 1) through (5, 2), (6,
// 3) and (7, 4) to (8, 5), all in one step.
TEST(ImageCanvas, PencilDragLeavingAndComingBackIsJoined) {
  CanvasFixture fixture(12, 8, 1);
  fixture.press({1, 1});
  fixture.move({4, 1});
  fixture.move({30, 1});   // outside: nothing, the stroke waits
  fixture.move({-3, 20});  // still outside
  fixture.move({8, 5});    // back: joined to (4, 1)
  fixture.release({8, 5});
  EXPECT_EQ(artOf(fixture.document.Bitmap()), (Art{"............",
                                                   ".####.......",
                                                   ".....#......",
                                                   "......#.....",
                                                   ".......#....",
                                                   "........#...",
                                                   "............",
                                                   "............"}));
  EXPECT_EQ(fixture.undoCaptions(), QStringList{"Pencil"});
}

// The canvas is 16 x 10. The press at (3, 3) is pixel (1, 1), the move to (9, 7) is pixel (4, 3),
// and EndPoint reports that move in image coordinates. The left-button rectangle gets a foreground
// outline and a background fill, so its inside stays '.'. Even with brush size 10 the outline is
// one pixel wide here.
TEST(ImageCanvas, ShapesCommitAtRelease) {
  CanvasFixture fixture(8, 5, 2);
  fixture.document.SetFilledShapes(true);
  fixture.document.SetBrushSize(10);
  fixture.canvas.SetCurrentTool(iftRectangle);
  fixture.press({3, 3});  // pixel (1, 1)
  fixture.move({9, 7});
  EXPECT_TRUE(fixture.canvas.ShapeActive());
  EXPECT_EQ(fixture.canvas.EndPoint(), QPoint(4, 3));
  EXPECT_FALSE(fixture.document.CanUndo()) << "nothing is drawn before the release";
  EXPECT_EQ(artOf(fixture.document.Bitmap())[1], "........");
  // Released outside: the nearest edge point, (7, 4).
  fixture.release({100, 100});
  EXPECT_EQ(artOf(fixture.document.Bitmap()), (Art{"........", ".#######", ".#.....#", ".#.....#", ".#######"}));
  EXPECT_EQ(fixture.undoCaptions(), QStringList{"Shape"});
  EXPECT_FALSE(fixture.canvas.ShapeActive());
  EXPECT_FALSE(fixture.canvas.Drawing());

  // The right button draws in the background colour, filled with the foreground.
  fixture.document.SetBackgroundColor(kRed);
  // Pixels (1, 1) to (3, 3): the outline is red, pixel (2, 2) inside is filled black, and the
  // earlier rectangle's pixels outside this one are kept.
  fixture.press({3, 3}, Qt::RightButton);
  fixture.release({7, 7});
  EXPECT_EQ(artOf(fixture.document.Bitmap())[1], ".rrr####");
  EXPECT_EQ(artOf(fixture.document.Bitmap())[2], ".r#r...#");
}

TEST(ImageCanvas, ChangingToolEndsAShapeDrag) {
  CanvasFixture fixture(6, 6, 1);
  fixture.canvas.SetCurrentTool(iftLine);
  fixture.press({0, 0});
  fixture.move({5, 5});
  // Switching tools mid-drag drops the shape, so the later release commits nothing and no undo
  // step is pushed.
  fixture.canvas.SetCurrentTool(iftEllipse);
  EXPECT_FALSE(fixture.canvas.ShapeActive());
  fixture.release({5, 5});
  EXPECT_FALSE(fixture.document.CanUndo());
  EXPECT_EQ(fixture.document.Bitmap().pixel(3, 3), kWhite);
}

// Filling the black region at (0, 0) with the same black changes no pixel. It still pushes a
// "Fill" step and marks the document modified.
TEST(ImageCanvas, FillWithTheRegionsOwnColourStillTakesAStep) {
  CanvasFixture fixture({"##.", "#.."}, 1);
  fixture.canvas.SetCurrentTool(iftFill);
  fixture.click({0, 0});
  EXPECT_EQ(artOf(fixture.document.Bitmap()), (Art{"##.", "#.."}));
  EXPECT_EQ(fixture.undoCaptions(), QStringList{"Fill"});
  EXPECT_TRUE(fixture.document.Modified());
}

// The right button picks into the background slot and the left into the foreground slot. The
// picked colour has its alpha dropped: qRgba(10, 20, 30, 100) arrives as qRgb(10, 20, 30). Picking
// never pushes an undo step.
TEST(ImageCanvas, PickerGivesThePixelOpaque) {
  CanvasFixture fixture(2, 1, 1);
  fixture.document.Bitmap().setPixel(1, 0, qRgba(10, 20, 30, 100));
  fixture.canvas.SetCurrentTool(iftColorPicker);
  QSignalSpy picked(&fixture.canvas, &TImageEditorFinalCanvas::colorPicked);
  fixture.press({1, 0}, Qt::RightButton);
  EXPECT_FALSE(fixture.canvas.Drawing());
  fixture.release({1, 0});
  fixture.click({0, 0});
  ASSERT_EQ(picked.count(), 2);
  EXPECT_EQ(picked[0][0].value<QRgb>(), qRgb(10, 20, 30));
  EXPECT_EQ(picked[0][1].value<TImageEditorFinalColorTarget>(), iectBackground);
  EXPECT_EQ(picked[1][0].value<QRgb>(), kWhite);
  EXPECT_EQ(picked[1][1].value<TImageEditorFinalColorTarget>(), iectForeground);
  EXPECT_FALSE(fixture.document.CanUndo());
}

TEST(ImageCanvas, ForgetsADocumentThatGoesAway) {
  auto document = std::make_unique<TImageEditorFinalDocument>();
  document->NewImage(10, 10, kWhite);
  TImageEditorFinalCanvas canvas;
  canvas.SetDocument(document.get());
  // Deleting the document clears the canvas's pointer. After that, a press and a repaint must
  // still work with no document.
  document.reset();
  EXPECT_EQ(canvas.Document(), nullptr);
  QMouseEvent event(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&canvas, &event);
  EXPECT_FALSE(canvas.grab().isNull());
}

// The canvas in a scroll area, scrolled to its bottom right, with the grid
// and an ellipse being dragged, for a person to look at.
TEST(ImageCanvas, Screenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  // Locals are destroyed in reverse order, so the fixture and its canvas go before the area. The
  // area, which took the canvas with setWidget, therefore never deletes the canvas the fixture
  // still owns.
  QScrollArea area;  // before the fixture: the canvas goes first
  CanvasFixture fixture(48, 32, 16);
  QImage& image = fixture.document.Bitmap();
  image.fill(kClear);
  FillEllipseInside(image, {4, 4}, {27, 27}, 0xFFE0A030);
  DrawEllipseOutline(image, {4, 4}, {27, 27}, 2, 0xFF603010);
  DrawRectangleShape(image, {30, 6}, {44, 20}, 0xFF2060E0, true, 0x802060E0);
  DrawBrushLine(image, {2, 30}, {45, 24}, 2, 0xFF20C040);
  fixture.canvas.SetCurrentTool(iftEllipse);
  // Image pixel (33, 22) at zoom 16. The ellipse drag is left open with no release, so the picture
  // shows its preview.
  fixture.press(QPoint(33 * 16, 22 * 16));
  fixture.move(QPoint(44 * 16, 29 * 16));
  area.setWidget(&fixture.canvas);
  area.resize(640, 420);
  area.show();
  QApplication::processEvents();
  // The scroll bars are set only after processing events, because their maximums exist only once
  // the area has laid out the canvas.
  area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->maximum());
  area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
  QApplication::processEvents();
  EXPECT_TRUE(SaveWidgetPicture(&area, QDir(folder).filePath("image_canvas.png")));
}

}  // namespace
