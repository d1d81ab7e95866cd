// The undo and redo history of one image. A step keeps what undoing it needs:
// an operation on the whole image (resize, rotate, flip, grayscale, invert)
// keeps the whole image; a drawing step (pencil, eraser, fill, shape) keeps
// only the 64 x 64 tiles it touched, each copied the first time the drawing
// code announces a change in it (Cover), before the pixels change. A step's
// tiles are kept in blocks that double in size up to 2 MiB (128 tiles), the
// large ones on huge pages where the system offers them: a fill of a whole
// large image then costs a few thousand page faults fewer.
//
// Undoing a step puts its pixels back and moves to the redo stack a step of
// the same kind holding the pixels it replaced (captioned "Redo"; redoing
// makes an "Undo" step the same way), so undo and redo give the same images,
// sizes included, as whole-image snapshots would.
//
// The two stacks share one memory budget. After every change that adds
// memory the oldest steps are dropped until the history fits: first from the
// bottom of the undo stack, then from the bottom of the redo stack (the step
// that would be redone last). The step just added or grown is always kept,
// even alone over the budget.
#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

inline constexpr int64_t kImageHistoryBudgetBytes = int64_t{256} << 20;

class TImageEditorFinalHistoryItem {
 public:
  static constexpr int kTileSide = 64;

  // A step that keeps the whole image (shared with it until either changes).
  TImageEditorFinalHistoryItem(const QImage& image, QString caption);
  // A drawing step on an image of that size that keeps nothing yet.
  TImageEditorFinalHistoryItem(QSize imageSize, QString caption);

  const QString& Caption() const { return caption_; }
  bool IsWholeImage() const { return !whole_.isNull(); }
  // The memory the step holds.
  int64_t Bytes() const { return bytes_; }

  // A drawing step keeps the current pixels of every tile of box it does not
  // hold yet; image is the step's image, not changed since the step began
  // outside the tiles it holds. A whole-image step holds everything already.
  void Cover(const QImage& image, const QRect& box);
  // Puts the kept pixels back into image and returns the step that takes
  // them out again (the pixels replaced, under mirrorCaption).
  TImageEditorFinalHistoryItem Restore(QImage& image, const QString& mirrorCaption);

 private:
  struct Tile {
    int index;
    QRgb* pixels;  // in one of blocks_
  };
  struct FreeBlock {
    void operator()(QRgb* block) const;
  };
  struct Block {
    std::unique_ptr<QRgb, FreeBlock> pixels;
    int capacity;  // tiles
    int used;
  };

  QRect tileRect(int index) const;
  void keepTile(const QImage& image, int index);
  QRgb* newTileSlot();

  QString caption_;
  QImage whole_;
  QSize size_;
  int tilesAcross_ = 0;
  std::vector<uint8_t> kept_;  // one flag per tile; empty until the first Cover
  std::vector<Tile> tiles_;
  std::vector<Block> blocks_;
  int64_t bytes_ = 0;
};

class ImageHistory {
 public:
  explicit ImageHistory(int64_t budgetBytes = kImageHistoryBudgetBytes) : budget_(budgetBytes) {}

  // A whole-image step of image; clears the redo stack.
  void PushWhole(const QImage& image, const QString& caption);
  // A drawing step on an image of that size; clears the redo stack.
  void PushDrawing(QSize imageSize, const QString& caption);
  // The newest undo step keeps the pixels of box before they change.
  void Cover(const QImage& image, const QRect& box);

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  // Takes the newest undo step back into image; false when there is none.
  bool Undo(QImage& image);
  bool Redo(QImage& image);
  void Clear();

  // Oldest first.
  const std::deque<TImageEditorFinalHistoryItem>& UndoStack() const { return undo_; }
  const std::deque<TImageEditorFinalHistoryItem>& RedoStack() const { return redo_; }
  int64_t Bytes() const { return bytes_; }

 private:
  void push(std::deque<TImageEditorFinalHistoryItem>& stack, TImageEditorFinalHistoryItem item);
  bool takeBack(std::deque<TImageEditorFinalHistoryItem>& from, std::deque<TImageEditorFinalHistoryItem>& to,
                const QString& mirrorCaption, QImage& image);
  void dropRedo();
  // Drops the oldest steps until the history fits; keep is never dropped.
  void trim(const TImageEditorFinalHistoryItem* keep);

  int64_t budget_;
  std::deque<TImageEditorFinalHistoryItem> undo_;
  std::deque<TImageEditorFinalHistoryItem> redo_;
  int64_t bytes_ = 0;
};
