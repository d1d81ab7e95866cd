// The image document: setters and their signals, new and loaded images, the
// image operations' pixel maps and their history steps.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

#include "ide/editors/core/image_document.h"
#include "ide/editors/core/image_size.h"
#include "ide/image_editor/pixel_art.h"

namespace {

using namespace pixel_art;
using Art = std::vector<std::string>;

// A document holding art, not modified, with no history.
void load(TImageEditorFinalDocument& document, const Art& art) {
  // The size comes from the first row's length and the number of rows, so art needs at least one
  // row and rows of equal length. The pixels are then written straight into Bitmap(), so they take
  // no history step and do not mark the document modified.
  document.NewImage(static_cast<int>(art[0].size()), static_cast<int>(art.size()), kWhite);
  document.Bitmap() = imageOf(art);
}

QStringList undoCaptions(const TImageEditorFinalDocument& document) {
  QStringList captions;
  // Captions are gathered in the order UndoStack() holds them, so a test can compare the whole
  // stack at once.
  for (const auto& item : document.History().UndoStack()) captions << item.Caption();
  return captions;
}

// The cases in the next test rely on these defaults. For example, a brush size that clamps to 1
// sends no signal because 1 is already the default.
TEST(ImageDocument, StartsAsThePartSays) {
  TImageEditorFinalDocument document;
  EXPECT_EQ(document.Bitmap().size(), QSize(1, 1));
  EXPECT_EQ(document.Bitmap().format(), QImage::Format_ARGB32);
  EXPECT_EQ(document.Bitmap().pixel(0, 0), kWhite);
  EXPECT_EQ(document.Zoom(), 1.0);
  EXPECT_EQ(document.BrushSize(), 1);
  EXPECT_EQ(document.ForegroundColor(), kBlack);
  EXPECT_EQ(document.BackgroundColor(), kWhite);
  EXPECT_FALSE(document.Modified());
  EXPECT_FALSE(document.FilledShapes());
  EXPECT_TRUE(document.ShowGrid());
  EXPECT_FALSE(document.CanUndo());
  EXPECT_FALSE(document.CanRedo());
}

TEST(ImageDocument, SettersClampAndSignalOnlyOnADifference) {
  struct Case {
    const char* what;
    std::function<void(TImageEditorFinalDocument&)> set;
    std::function<bool(const TImageEditorFinalDocument&)> check;
    int notifications;
  };
  // The NaN case expects the zoom to stay at 1.0 with no signal, while infinity clamps to the
  // upper limit of 32 like any large value.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The cases pin the ranges: zoom is held to 0.25..32 and brush size to 1..64. A zoom change of
  // 0.00005 is ignored while one of 0.0002 is kept. A value that clamps to the current one, such
  // as brush 0 or -5 becoming the default 1, counts as no difference and sends no signal. A
  // foreground with alpha 0 is stored with alpha forced to 0xFF.
  const Case cases[] = {
      {"zoom 0.1", [](auto& d) { d.SetZoom(0.1); }, [](auto& d) { return d.Zoom() == 0.25; }, 1},
      {"zoom 100", [](auto& d) { d.SetZoom(100); }, [](auto& d) { return d.Zoom() == 32; }, 1},
      {"zoom +0.00005", [](auto& d) { d.SetZoom(1.00005); }, [](auto& d) { return d.Zoom() == 1.0; }, 0},
      {"zoom +0.0002", [](auto& d) { d.SetZoom(1.0002); }, [](auto& d) { return d.Zoom() == 1.0002; }, 1},
      {"zoom NaN", [nan](auto& d) { d.SetZoom(nan); }, [](auto& d) { return d.Zoom() == 1.0; }, 0},
      {"zoom infinity", [](auto& d) { d.SetZoom(INFINITY); }, [](auto& d) { return d.Zoom() == 32; }, 1},
      {"brush 0", [](auto& d) { d.SetBrushSize(0); }, [](auto& d) { return d.BrushSize() == 1; }, 0},
      {"brush -5", [](auto& d) { d.SetBrushSize(-5); }, [](auto& d) { return d.BrushSize() == 1; }, 0},
      {"brush 65", [](auto& d) { d.SetBrushSize(65); }, [](auto& d) { return d.BrushSize() == 64; }, 1},
      {"modified", [](auto& d) { d.SetModified(true); }, [](auto& d) { return d.Modified(); }, 1},
      {"not modified", [](auto& d) { d.SetModified(false); }, [](auto& d) { return !d.Modified(); }, 0},
      {"same foreground", [](auto& d) { d.SetForegroundColor(kBlack); }, [](auto&) { return true; }, 0},
      {"foreground held opaque", [](auto& d) { d.SetForegroundColor(0x00123456); },
       [](auto& d) { return d.ForegroundColor() == 0xFF123456; }, 1},
      {"background", [](auto& d) { d.SetBackgroundColor(kRed); }, [](auto& d) { return d.BackgroundColor() == kRed; }, 1},
      {"filled", [](auto& d) { d.SetFilledShapes(true); }, [](auto& d) { return d.FilledShapes(); }, 1},
      {"grid stays", [](auto& d) { d.SetShowGrid(true); }, [](auto& d) { return d.ShowGrid(); }, 0},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh document and spy, so the expected count is measured from the defaults
    // alone.
    TImageEditorFinalDocument document;
    QSignalSpy spy(&document, &TImageEditorFinalDocument::changed);
    c.set(document);
    EXPECT_TRUE(c.check(document)) << c.what;
    EXPECT_EQ(spy.count(), c.notifications) << c.what;
  }
}

TEST(ImageDocument, NewImage) {
  TImageEditorFinalDocument document;
  document.PushUndo("x");
  document.SetModified(true);
  document.SetFileName("/somewhere/a.png");
  QSignalSpy spy(&document, &TImageEditorFinalDocument::changed);
  // NewImage(0, -3) still succeeds, clamping both sides to 1. It clears the undo history, the
  // modified flag and the file name, with a single changed signal.
  ASSERT_TRUE(document.NewImage(0, -3, kRed));
  EXPECT_EQ(document.Bitmap().size(), QSize(1, 1));
  EXPECT_EQ(document.Bitmap().pixel(0, 0), kRed);
  EXPECT_FALSE(document.Modified());
  EXPECT_TRUE(document.FileName().isEmpty());
  EXPECT_FALSE(document.CanUndo());
  EXPECT_EQ(spy.count(), 1);
}

TEST(ImageDocument, ImagesOverTheSizeLimitAreRefused) {
  struct Case {
    int width, height;
    bool allowed;
  };
  // The cases pin two limits. No side may exceed 16384, so 16385 x 1 is refused. The total may not
  // exceed 33,554,432 pixels: 16384 x 2048 and 8192 x 4096 reach it exactly, while 8192 x 4097 and
  // 5793 x 5793 (33,558,849) pass it.
  const Case cases[] = {{16384, 2048, true}, {16385, 1, false}, {1, 16385, false},
                        {8192, 4096, true},  {8192, 4097, false}, {5793, 5793, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsImageSizeAllowed(c.width, c.height), c.allowed) << c.width << " x " << c.height;
  }
  TImageEditorFinalDocument document;
  load(document, {"r."});
  QSignalSpy spy(&document, &TImageEditorFinalDocument::changed);
  // A refused size makes NewImage and ResizeCanvas return false and leaves pixels, history and
  // signals untouched.
  EXPECT_FALSE(document.NewImage(16385, 1, kWhite));
  EXPECT_FALSE(document.ResizeCanvas(8192, 4097, kWhite));
  EXPECT_EQ(artOf(document.Bitmap()), (Art{"r."}));
  EXPECT_FALSE(document.CanUndo());
  EXPECT_EQ(spy.count(), 0);
}

TEST(ImageDocument, LoadFromFile) {
  QTemporaryDir folder;
  const QString png = folder.filePath("sprite.png");
  QImage saved = imageOf({"r_", " #"});
  ASSERT_TRUE(saved.save(png));
  const QString indexed = folder.filePath("indexed.bmp");
  // An 8-bit indexed file checks that loading converts other pixel formats to ARGB32.
  ASSERT_TRUE(imageOf({"rb"}).convertToFormat(QImage::Format_Indexed8).save(indexed));

  TImageEditorFinalDocument document;
  document.PushUndo("x");
  document.SetModified(true);
  QSignalSpy spy(&document, &TImageEditorFinalDocument::changed);
  // A successful load clears the history and the modified flag, records the path as FileName and
  // signals once.
  ASSERT_TRUE(document.LoadFromFile(png));
  EXPECT_EQ(artOf(document.Bitmap()), (Art{"r_", " #"}));  // transparent pixels keep their colour
  EXPECT_EQ(document.Bitmap().format(), QImage::Format_ARGB32);
  EXPECT_EQ(document.FileName(), png);
  EXPECT_FALSE(document.Modified());
  EXPECT_FALSE(document.CanUndo());
  EXPECT_EQ(spy.count(), 1);

  ASSERT_TRUE(document.LoadFromFile(indexed));
  EXPECT_EQ(document.Bitmap().format(), QImage::Format_ARGB32);
  EXPECT_EQ(artOf(document.Bitmap()), (Art{"rb"}));
}

TEST(ImageDocument, LoadFailuresChangeNothing) {
  QTemporaryDir folder;
  const QString broken = folder.filePath("broken.png");
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The bytes begin with the standard PNG signature followed by junk, so the file is recognised as
  // PNG yet cannot be decoded.
  file.write("\x89PNG\r\n\x1a\nnot really");
  file.close();
  // Larger than the limit, yet small on disk.
  const QString huge = folder.filePath("huge.png");
  QImage wide(16385, 1, QImage::Format_ARGB32);
  wide.fill(kRed);
  ASSERT_TRUE(wide.save(huge));

  TImageEditorFinalDocument document;
  load(document, {"r."});
  document.PushUndo("x");
  document.SetFileName("kept.png");
  QSignalSpy spy(&document, &TImageEditorFinalDocument::changed);
  // A missing path or a folder makes LoadFromFile return false. A recognised file that cannot be
  // read, or that decodes past the size limit, throws ImageFileError instead. Either way the
  // document is left as it was.
  EXPECT_FALSE(document.LoadFromFile(folder.filePath("missing.png")));
  EXPECT_THROW(document.LoadFromFile(broken), ImageFileError);
  EXPECT_THROW(document.LoadFromFile(huge), ImageFileError);
  EXPECT_FALSE(document.LoadFromFile(folder.path()));  // a folder is no image file
  EXPECT_EQ(artOf(document.Bitmap()), (Art{"r."}));
  EXPECT_EQ(document.FileName(), "kept.png");
  EXPECT_TRUE(document.CanUndo());
  EXPECT_EQ(spy.count(), 0);
}

TEST(ImageDocument, ImageOperationsMapPixelsAndTakeOneStepEach) {
  struct Case {
    const char* caption;
    std::function<void(TImageEditorFinalDocument&)> run;
    Art expected;
  };
  const Art source = {"rgb", "#._"};  // 3 x 2
  // Traced for Rotate Left: the 3 x 2 source becomes 2 x 3, and its new top row is the old right
  // column read downward, "b" then "_". Invert turns red, green and blue into colours with no
  // character ('?'), swaps black and white, and turns '_' into ' ' because alpha is kept.
  // ResizeCanvas keeps the top-left corner, fills new area with the given colour, crops when
  // shrinking and clamps 0 x 0 to 1 x 1.
  const Case cases[] = {
      {"Rotate Left", [](auto& d) { d.RotateLeft(); }, {"b_", "g.", "r#"}},
      {"Rotate Right", [](auto& d) { d.RotateRight(); }, {"#r", ".g", "_b"}},
      {"Flip Horizontal", [](auto& d) { d.FlipHorizontal(); }, {"bgr", "_.#"}},
      {"Flip Vertical", [](auto& d) { d.FlipVertical(); }, {"#._", "rgb"}},
      {"Invert", [](auto& d) { d.Invert(); }, {"???", ".# "}},
      {"Resize Canvas", [](auto& d) { d.ResizeCanvas(4, 3, kBlue); }, {"rgbb", "#._b", "bbbb"}},
      {"Resize Canvas", [](auto& d) { d.ResizeCanvas(2, 1, kBlue); }, {"rg"}},
      {"Resize Canvas", [](auto& d) { d.ResizeCanvas(0, 0, kBlue); }, {"r"}},
  };
  for (const Case& c : cases) {
    TImageEditorFinalDocument document;
    load(document, source);
    QSignalSpy spy(&document, &TImageEditorFinalDocument::changed);
    c.run(document);
    EXPECT_EQ(artOf(document.Bitmap()), c.expected) << c.caption;
    EXPECT_EQ(document.Bitmap().format(), QImage::Format_ARGB32) << c.caption;
    EXPECT_TRUE(document.Modified()) << c.caption;
    EXPECT_EQ(undoCaptions(document), QStringList{c.caption});
    // Only at least one signal is required, since an operation may signal more than once.
    EXPECT_GE(spy.count(), 1);
    // Undo must give back the exact source pixels and Redo the exact result, including the resize
    // that clamped to 1 x 1.
    document.Undo();
    EXPECT_EQ(artOf(document.Bitmap()), source) << c.caption << " undone";
    document.Redo();
    EXPECT_EQ(artOf(document.Bitmap()), c.expected) << c.caption << " redone";
  }
}

TEST(ImageDocument, InvertAndGrayscaleKeepAlpha) {
  TImageEditorFinalDocument document;
  load(document, {".."});
  // Pixel (1, 0) is fully transparent red, to show that the colour channels are inverted even
  // where alpha is 0.
  document.Bitmap().setPixel(0, 0, qRgba(10, 200, 30, 77));
  document.Bitmap().setPixel(1, 0, qRgba(255, 0, 0, 0));
  document.Invert();
  // Inversion maps each colour channel c to 255 - c and leaves alpha alone: 10, 200, 30 become
  // 245, 55, 225, and alpha 77 stays.
  EXPECT_EQ(document.Bitmap().pixel(0, 0), qRgba(245, 55, 225, 77));
  EXPECT_EQ(document.Bitmap().pixel(1, 0), qRgba(0, 255, 255, 0));
  document.Grayscale();
  // The grey level is taken from the inverted colour, since Grayscale runs after Invert.
  const int grey = qGray(245, 55, 225);
  EXPECT_EQ(document.Bitmap().pixel(0, 0), qRgba(grey, grey, grey, 77));
  EXPECT_EQ(undoCaptions(document), (QStringList{"Invert", "Grayscale"}));
}

TEST(ImageDocument, ResizeToTheSameSizeAddsNoStep) {
  TImageEditorFinalDocument document;
  load(document, {"rgb", "#._"});
  QSignalSpy spy(&document, &TImageEditorFinalDocument::changed);
  // Resizing to the current size returns true, yet takes no step, does not mark the document
  // modified and sends no signal.
  EXPECT_TRUE(document.ResizeCanvas(3, 2, kBlue));
  EXPECT_FALSE(document.CanUndo());
  EXPECT_FALSE(document.Modified());
  EXPECT_EQ(spy.count(), 0);
}

TEST(ImageDocument, UndoAndRedo) {
  TImageEditorFinalDocument document;
  load(document, {"rgb", "#._"});
  QSignalSpy spy(&document, &TImageEditorFinalDocument::changed);
  // Both calls fall on empty stacks here.
  document.Undo();
  document.Redo();
  EXPECT_EQ(spy.count(), 0) << "empty stacks do not signal";
  EXPECT_FALSE(document.Modified());

  document.RotateRight();
  document.FlipVertical();
  document.SetModified(false);  // as a save would
  // Two undos take back both steps in reverse order, restoring 3 x 2 from the rotated 2 x 3.
  document.Undo();
  document.Undo();
  EXPECT_EQ(document.Bitmap().size(), QSize(3, 2));
  EXPECT_EQ(artOf(document.Bitmap()), (Art{"rgb", "#._"}));
  // Undo marks the document modified even when it lands back on the loaded pixels, so the flag
  // does not follow the position in history.
  EXPECT_TRUE(document.Modified()) << "back at the loaded image, still modified";
  ASSERT_EQ(document.History().RedoStack().size(), 2u);
  // The entry moved to the redo stack by the last undo is captioned "Redo", and the one Redo moves
  // back is captioned "Undo".
  EXPECT_EQ(document.History().RedoStack().back().Caption(), "Redo");
  document.Redo();
  EXPECT_EQ(document.History().UndoStack().back().Caption(), "Undo");
  // Redo reapplies the last undone step, the rotation, so the size is 2 x 3 again while the flip
  // stays on the redo stack.
  EXPECT_EQ(document.Bitmap().size(), QSize(2, 3));
  EXPECT_TRUE(document.CanRedo());

  // A new step after an undo clears redo.
  document.PushDrawingUndo("Pencil");
  EXPECT_FALSE(document.CanRedo());
}

}  // namespace
