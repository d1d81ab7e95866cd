/*
 * Tests the image editor's view arithmetic and its canvas-size prompt, using small sizes so each
 * expected value can be worked out by hand. The view-math tests call free functions directly: fit
 * zoom, stepped zoom, centring, and wheel zoom that keeps the image point under the cursor. They
 * also cover crop clamping and the image prepared for saving, including its size limit and error
 * text. The prompt tests queue canned answers in a ScriptedPrompter, then read back the refusal
 * messages it recorded and check that no queued answer was left unused.
 */
#include <gtest/gtest.h>

#include "ide/editors/core/image_editor_prompts.h"
#include "ide/editors/core/image_editor_view_math.h"
#include "ide/editors/core/image_size.h"

TEST(ImageEditorViewMath, FitZoom) {
  // 18.75 is 300 / 16, so the smaller axis decides the fit here. The next two cases show the
  // result held between 0.25 and 32.
  EXPECT_DOUBLE_EQ(FitZoom(QSize(420, 320), QSize(16, 16)), 18.75);
  EXPECT_DOUBLE_EQ(FitZoom(QSize(420, 320), QSize(16000, 16000)), 0.25);
  EXPECT_DOUBLE_EQ(FitZoom(QSize(420, 320), QSize(1, 1)), 32.0);
  EXPECT_DOUBLE_EQ(FitZoom(QSize(10, 10), QSize(4, 4)), 0.25);  // client below the margin counts as 1
}

TEST(ImageEditorViewMath, ZoomSteps) {
  // Stepping in multiplies by 1.25 (2 -> 2.5) and stops at 32 (30 * 1.25 = 37.5 -> 32).
  EXPECT_DOUBLE_EQ(ZoomStepIn(2), 2.5);
  EXPECT_DOUBLE_EQ(ZoomStepIn(30), 32);
  // Stepping out divides by 1.25 (2 -> 1.6). 0.3 / 1.25 = 0.24 is raised to the 0.25 floor.
  EXPECT_DOUBLE_EQ(ZoomStepOut(2), 1.6);
  EXPECT_DOUBLE_EQ(ZoomStepOut(0.3), 0.25);
  // (400 - 100) / 2 = 150. An image wider than the client gets 0 rather than a negative offset.
  EXPECT_EQ(CentredOffset(400, 100), 150);
  EXPECT_EQ(CentredOffset(400, 401), 0);
}

TEST(ImageEditorViewMath, WheelZoomKeepsThePointUnderTheMouse) {
  // A 100 x 100 image at zoom 4 in a 300 x 300 client, scrolled to (50, 70).
  const QSize image(100, 100);
  const QPoint mouse(120, 90);
  // (50 + 120) / 4 = 42.5 and (70 + 90) / 4 = 40: the scroll plus the mouse position, divided by
  // the zoom.
  const QPointF point = ImagePointUnder(QPoint(50, 70), mouse, QPoint(0, 0), 4, image);
  EXPECT_DOUBLE_EQ(point.x(), 42.5);
  EXPECT_DOUBLE_EQ(point.y(), 40);
  const double zoom = 5;
  // After zooming to 5 the point should sit under the same mouse pixel: 42.5 * 5 - 120 = 92.5.
  // That is not a whole pixel, hence the 1 / zoom tolerance below.
  const int scrollX = ScrollKeepingPoint(300, 500, 0, point.x(), zoom, mouse.x());
  const int scrollY = ScrollKeepingPoint(300, 500, 0, point.y(), zoom, mouse.y());
  EXPECT_NEAR((scrollX + mouse.x()) / zoom, point.x(), 1 / zoom);
  EXPECT_NEAR((scrollY + mouse.y()) / zoom, point.y(), 1 / zoom);
  // A view narrower than the client does not scroll; points outside clamp.
  EXPECT_EQ(ScrollKeepingPoint(300, 200, 50, 10, 2, 10), 0);
  // The mouse is left of and far below the image, so x clamps to 0 and y to the last row, 99, not
  // to 100.
  EXPECT_EQ(ImagePointUnder(QPoint(0, 0), QPoint(-50, 9999), QPoint(0, 0), 1, image), QPointF(0, 99));
}

TEST(ImageEditorViewMath, CropClamps) {
  const QSize image(40, 30);
  struct Case {
    CropEdges in;
    bool reset;
    CropEdges out;
  };
  // Fractional edges are truncated on both sides (20.7 -> 20). Edges past the image clamp to it. A
  // left or top on or past the far edge still keeps one pixel (39, 29 to 40, 30). A reset, or an
  // empty width, gives the whole image.
  const Case cases[] = {
      {{5, 6, 20, 25}, false, {5, 6, 20, 25}},
      {{5.9, 6.2, 20.7, 25.1}, false, {5, 6, 20, 25}},
      {{-10, -5, 100, 100}, false, {0, 0, 40, 30}},
      {{39.5, 29.5, 80, 80}, false, {39, 29, 40, 30}},
      {{10, 10, 10, 20}, false, {0, 0, 40, 30}},  // empty: the whole image
      {{5, 6, 20, 25}, true, {0, 0, 40, 30}},
      {{50, 40, 60, 50}, false, {39, 29, 40, 30}},
  };
  for (const Case& c : cases) {
    const CropEdges got = ClampCropEdges(c.in, image, c.reset);
    EXPECT_EQ(got, c.out) << c.in.left << " " << c.in.top << " " << c.in.right << " " << c.in.bottom;
  }
  // The left edge -8 clamps to 0 and the bottom 60 clamps to 30, so the save rectangle is 12 wide
  // and 30 - 10 = 20 high.
  EXPECT_EQ(CropRectForSave({-8, 10, 12, 60}, image), QRect(0, 10, 12, 20));
}

TEST(ImageEditorViewMath, ImageForSave) {
  QImage image(8, 4, QImage::Format_ARGB32);
  // Every pixel gets a different colour, so a copy taken from the wrong offset would not compare
  // equal.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) image.setPixel(x, y, qRgb(x * 30, y * 60, 7));
  QString error;
  // With a crop rectangle, the result equals a plain copy of that area even though a 100 x 100
  // size is passed.
  const QImage cropped = ImageForSave(image, QRect(2, 1, 3, 2), QSize(100, 100), &error);
  EXPECT_EQ(cropped, image.copy(2, 1, 3, 2));
  EXPECT_EQ(ImageForSave(image, std::nullopt, image.size(), &error), image);
  // Resampling to a new size keeps the source's ARGB32 format.
  const QImage resampled = ImageForSave(image, std::nullopt, QSize(16, 8), &error);
  EXPECT_EQ(resampled.size(), QSize(16, 8));
  EXPECT_EQ(resampled.format(), QImage::Format_ARGB32);
  // A zero or negative target size yields a 1 x 1 image rather than a null one.
  EXPECT_EQ(ImageForSave(image, std::nullopt, QSize(0, -3), &error).size(), QSize(1, 1));
  // 100000 exceeds the 16384-per-side limit, so a null image is returned and the error text is
  // set.
  EXPECT_TRUE(ImageForSave(image, std::nullopt, QSize(100000, 100000), &error).isNull());
  EXPECT_EQ(error, QStringLiteral("The image can be at most 16384 pixels a side and 33554432 pixels in all."));
}

TEST(ImageEditorPrompts, CanvasSizeRefusesAndAsksAgain) {
  ScriptedPrompter prompter;
  // The answers "abc", "0" and "-5" are each refused as not positive, and "20000" is refused as
  // over the side limit. " 64 " is accepted once trimmed, so it becomes the width.
  for (const char* answer : {"abc", "0", "-5", "20000", " 64 "}) prompter.answerText(QLatin1String(answer));
  prompter.answerText(QStringLiteral("10"));
  // Cancelling the colour still lets the size stand, and the fill stays as it was.
  prompter.answerCancel();  // the colour
  int width = 32, height = 16;
  QRgb fill = 0xFF112233;
  ASSERT_TRUE(AskCanvasSize(prompter, QStringLiteral("Resize Canvas"), width, height, fill));
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 10);
  EXPECT_EQ(fill, 0xFF112233u);
  QStringList refusals;
  for (const auto& prompt : prompter.prompts())
    if (prompt.kind == ScriptedPrompter::Kind::Message) refusals << prompt.text;
  // There is one refusal per rejected width answer. Index 1 is the refusal for "0", which carries
  // the same text as the others.
  ASSERT_EQ(refusals.size(), 4);
  EXPECT_EQ(refusals[0], QStringLiteral("Enter an integer greater than 0."));
  EXPECT_EQ(refusals[2], QStringLiteral("Enter an integer greater than 0."));
  EXPECT_EQ(refusals[3], QStringLiteral("The image can be at most 16384 pixels a side and 33554432 pixels in all."));
  EXPECT_EQ(prompter.unansweredCount(), 0);
}

TEST(ImageEditorPrompts, CanvasSizeTotalLimitAndCancel) {
  ScriptedPrompter prompter;
  prompter.answerText(QStringLiteral("16384"));
  // Each side alone is within 16384, but 16384 * 16384 exceeds the 33554432 total, so the height
  // is refused and then cancelled.
  prompter.answerText(QStringLiteral("16384"));  // 2^28 pixels: refused
  prompter.answerCancel();
  int width = 32, height = 16;
  QRgb fill = 0;
  EXPECT_FALSE(AskCanvasSize(prompter, QStringLiteral("Resize Canvas"), width, height, fill));
  // The width accepted before the cancel has already been written back. The height keeps its old
  // value of 16.
  EXPECT_EQ(width, 16384);
  EXPECT_EQ(height, 16);
  ScriptedPrompter colour;
  colour.answerText(QStringLiteral("4"));
  colour.answerText(QStringLiteral("5"));
  // A colour typed as #RRGGBB comes back opaque, with alpha 0xFF.
  colour.answerText(QStringLiteral("#00FF00"));
  ASSERT_TRUE(AskCanvasSize(colour, QStringLiteral("Resize Canvas"), width, height, fill));
  EXPECT_EQ(fill, 0xFF00FF00u);
}
