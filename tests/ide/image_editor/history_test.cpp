// The history: drawing steps keep only the tiles they touch, whole-image
// steps keep the image, both within one budget, and every step undoes and
// redoes to exactly the pixels a full snapshot would give.
#include <gtest/gtest.h>

#include <QHashFunctions>
#include <QRandomGenerator>

#include <vector>

#include "ide/editors/core/image_document.h"
#include "ide/image_editor/pixel_art.h"

namespace {

using namespace pixel_art;

// 1,048,576 bytes.
constexpr int64_t kMiB = int64_t{1} << 20;

// The size and a digest of the pixels, to compare many large states.
QByteArray digestOf(const QImage& image) {
  // The digest hashes every byte with seed 68. Width and height are prefixed, so equal byte
  // buffers of different shapes still differ.
  const size_t hash = qHashBits(image.constBits(), static_cast<size_t>(image.sizeInBytes()), 68);
  return QByteArray::number(image.width()) + "x" + QByteArray::number(image.height()) + ":" +
         QByteArray::number(static_cast<qulonglong>(hash));
}

TEST(ImageHistory, APencilDotOnALargeImageKeepsOneTile) {
  TImageEditorFinalDocument document;
  // A 4096 x 4096 ARGB32 image is 64 MiB, far more than one tile.
  ASSERT_TRUE(document.NewImage(4096, 4096, kWhite));
  document.PushDrawingUndo("Pencil");
  // UndoCover() is the callback through which the stamp reports the area it will change; that
  // reported area is what the drawing step keeps.
  StampBrush(document.Bitmap(), {2000, 3000}, 1, kBlack, document.UndoCover());
  EXPECT_LE(document.History().Bytes(), 64 * 1024);
  // The lower bound is one 64 x 64 tile at 4 bytes a pixel, 16,384 bytes. The upper bound of 64
  // KiB is far below the 64 MiB image.
  EXPECT_GT(document.History().Bytes(), 64 * 64 * 4 - 1);
  document.Undo();
  EXPECT_EQ(document.Bitmap().pixel(2000, 3000), kWhite);
  // After the undo, the step's data sits on the redo side and stays within the same bound.
  EXPECT_LE(document.History().Bytes(), 64 * 1024);
  document.Redo();
  EXPECT_EQ(document.Bitmap().pixel(2000, 3000), kBlack);
}

TEST(ImageHistory, FiftyWholeImageStepsStayWithinTheBudget) {
  TImageEditorFinalDocument document;
  ASSERT_TRUE(document.NewImage(2048, 2048, kWhite));
  std::vector<QByteArray> states;
  for (int step = 0; step < 50; ++step) {
    states.push_back(digestOf(document.Bitmap()));
    // The width alternates between 2048 and 2047, so every call is a real resize and takes a step
    // of about 16 MiB; a same-size resize would take none. The fill colour differs per step.
    document.ResizeCanvas(step % 2 == 0 ? 2048 : 2047, 2048, qRgb(step, 0, 0));
    document.Bitmap().setPixel(step, step, kBlue);  // each state its own pixels
    // The budget must hold after every step, not just at the end.
    ASSERT_LE(document.History().Bytes(), kImageHistoryBudgetBytes);
  }
  const size_t kept = document.History().UndoStack().size();
  // At least 14 of these 16 MiB steps must fit, and some of the 50 must have been dropped.
  EXPECT_GE(kept, 14u);
  EXPECT_LT(kept, 50u) << "the oldest steps are dropped";
  for (size_t i = 0; i < kept; ++i) {
    document.Undo();
    // Undo number i returns to the state saved before step 49 - i, so the steps kept are the
    // newest ones.
    ASSERT_EQ(digestOf(document.Bitmap()), states[49 - i]) << "step " << 49 - i;
    ASSERT_LE(document.History().Bytes(), kImageHistoryBudgetBytes);
  }
  EXPECT_FALSE(document.CanUndo());
  // Every undone step is available for redo.
  EXPECT_EQ(document.History().RedoStack().size(), kept);
}

TEST(ImageHistory, TheNewestStepIsKeptEvenAloneOverTheBudget) {
  // The second argument sets a 1 MiB budget, a quarter of the 4 MiB image, so any whole-image step
  // is over budget on its own.
  TImageEditorFinalDocument document(nullptr, 1 * kMiB);
  ASSERT_TRUE(document.NewImage(1024, 1024, kWhite));  // 4 MiB
  document.Invert();
  document.Invert();
  // The second inversion's step pushes out the first, leaving one.
  ASSERT_EQ(document.History().UndoStack().size(), 1u);
  document.Undo();
  // The white image inverted once is black at (0, 0).
  EXPECT_EQ(document.Bitmap().pixel(0, 0), qRgb(0, 0, 0)) << "back to the first inversion";
  EXPECT_FALSE(document.CanUndo());
  ASSERT_TRUE(document.CanRedo());

  // A drawing step growing past the budget drops the older ones, not itself.
  document.PushDrawingUndo("Pencil");
  EXPECT_FALSE(document.CanRedo());
  // A 64-pixel-wide diagonal across the whole image reports many tiles through UndoCover(),
  // growing the step past 1 MiB. The older inversion step is the one dropped.
  DrawBrushLine(document.Bitmap(), {0, 0}, {1023, 1023}, 64, kRed, document.UndoCover());
  ASSERT_EQ(document.History().UndoStack().size(), 1u);
  document.Undo();
  // The centre lies on the line, and undo brings back the black from before the pencil.
  EXPECT_EQ(document.Bitmap().pixel(512, 512), qRgb(0, 0, 0));
}

// Random sequences of drawing steps, image operations, undos and redos,
// checked after every action against whole snapshots kept by the test.
TEST(ImageHistory, UndoAndRedoGiveWhatWholeSnapshotsGive) {
  // A fixed seed makes every run draw the same sequence.
  QRandomGenerator random(6868);
  for (int round = 0; round < 20; ++round) {
    TImageEditorFinalDocument document;
    // bounded(n) yields 0..n-1, so sizes range from 100..219 by 70..189.
    ASSERT_TRUE(document.NewImage(100 + random.bounded(120), 70 + random.bounded(120), kWhite));
    std::vector<QImage> undo;
    std::vector<QImage> redo;
    // Points are drawn from the current size, which rotations and resizes change.
    auto point = [&] { return QPoint(random.bounded(document.Bitmap().width()), random.bounded(document.Bitmap().height())); };
    // The mirror takes a full copy before each step and clears its redo list, the same rule the
    // document follows.
    auto step = [&](const QString& caption, bool whole) {
      undo.push_back(document.Bitmap().copy());
      redo.clear();
      if (whole) {
        document.PushUndo(caption);
      } else {
        document.PushDrawingUndo(caption);
      }
    };
    for (int action = 0; action < 40; ++action) {
      const QRgb colour = qRgb(random.bounded(4) * 80, 0, random.bounded(2) * 255);
      // Cases 0 to 2 draw, case 3 runs a whole-image operation, 4 and 5 undo, and 6 and 7 redo, so
      // undo and redo each come up a quarter of the time.
      switch (random.bounded(8)) {
        case 0: {
          step("Pencil", false);
          QPoint last = point();
          StampBrush(document.Bitmap(), last, 1 + random.bounded(20), colour, document.UndoCover());
          for (int move = random.bounded(5); move > 0; --move) {
            const QPoint next = point();
            DrawBrushLine(document.Bitmap(), last, next, 1 + random.bounded(10), colour, document.UndoCover());
            last = next;
          }
          break;
        }
        case 1:
          step("Fill", false);
          FloodFill(document.Bitmap(), point(), colour, document.UndoCover());
          break;
        case 2: {
          step("Shape", false);
          const TImageEditorFinalTool tool = random.bounded(2) ? iftEllipse : iftRectangle;
          CommitShape(document.Bitmap(), tool, point(), point(), ShapeStyle{1 + random.bounded(12), colour, kGreen, random.bounded(2) == 1},
                      document.UndoCover());
          break;
        }
        case 3: {
          const QImage before = document.Bitmap().copy();
          if (random.bounded(2)) {
            document.RotateRight();
          } else {
            document.ResizeCanvas(60 + random.bounded(150), 60 + random.bounded(150), colour);
          }
          // An operation may take no step, such as a resize to the current size, so the mirror
          // records a snapshot only when the document's undo stack grew.
          if (document.History().UndoStack().size() > undo.size()) {
            undo.push_back(before);
            redo.clear();
          }
          break;
        }
        case 4:
        case 5:
          // Undo is only tried when the mirror has something to undo.
          if (!undo.empty()) {
            redo.push_back(document.Bitmap().copy());
            document.Undo();
            ASSERT_TRUE(samePixels(document.Bitmap(), undo.back())) << "round " << round << " action " << action;
            undo.pop_back();
          }
          break;
        default:
          if (!redo.empty()) {
            undo.push_back(document.Bitmap().copy());
            document.Redo();
            ASSERT_TRUE(samePixels(document.Bitmap(), redo.back())) << "round " << round << " action " << action;
            redo.pop_back();
          }
          break;
      }
      // Stack sizes are compared after every action, so a step taken or dropped differently from
      // the mirror fails at once.
      ASSERT_EQ(document.History().UndoStack().size(), undo.size());
      ASSERT_EQ(document.History().RedoStack().size(), redo.size());
    }
    // Unwinding at the end also checks the oldest steps, back to the new white image.
    while (!undo.empty()) {
      document.Undo();
      ASSERT_TRUE(samePixels(document.Bitmap(), undo.back())) << "round " << round << " unwinding";
      undo.pop_back();
    }
  }
}

}  // namespace
