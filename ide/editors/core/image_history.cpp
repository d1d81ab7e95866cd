/*
 * Implements tiled undo steps and a history of two stacks under one byte budget. A drawing step
 * starts empty, and Cover copies each not-yet-kept 64-pixel tile into slots carved from growing
 * blocks. Restore swaps those tiles back into the image and builds the mirror step from the pixels
 * it overwrites. ImageHistory moves steps between the undo and redo deques through takeBack. It
 * keeps bytes_ as the sum of its steps' Bytes and trims the oldest steps whenever memory grows.
 */
#include "ide/editors/core/image_history.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr int kTilePixels = TImageEditorFinalHistoryItem::kTileSide * TImageEditorFinalHistoryItem::kTileSide;
constexpr int kLargestBlockTiles = 128;
constexpr size_t kHugePage = size_t{2} << 20;
// A full block of 128 tiles of 64 x 64 four-byte pixels is exactly one 2 MiB huge page.
static_assert(kLargestBlockTiles * kTilePixels * sizeof(QRgb) == kHugePage);

}  // namespace

// Blocks come from malloc or aligned_alloc, so they are released with free.
void TImageEditorFinalHistoryItem::FreeBlock::operator()(QRgb* block) const { std::free(block); }

TImageEditorFinalHistoryItem::TImageEditorFinalHistoryItem(const QImage& image, QString caption)
    : caption_(std::move(caption)), whole_(image), size_(image.size()), bytes_(image.sizeInBytes()) {}

TImageEditorFinalHistoryItem::TImageEditorFinalHistoryItem(QSize imageSize, QString caption)
    : caption_(std::move(caption)), size_(imageSize) {}

QRect TImageEditorFinalHistoryItem::tileRect(int index) const {
  const int x = index % tilesAcross_ * kTileSide;
  const int y = index / tilesAcross_ * kTileSide;
  // Edge tiles are clipped to the image: on a 100-pixel-wide image the second tile of a row covers
  // x 64..99, 36 pixels wide.
  return QRect(x, y, kTileSide, kTileSide) & QRect(QPoint(0, 0), size_);
}

QRgb* TImageEditorFinalHistoryItem::newTileSlot() {
  if (blocks_.empty() || blocks_.back().used == blocks_.back().capacity) {
    // Capacities run 1, 2, 4 and on up to 128 tiles, so small edits waste little and large fills
    // use 2 MiB blocks.
    const int capacity = blocks_.empty() ? 1 : std::min(blocks_.back().capacity * 2, kLargestBlockTiles);
    const size_t bytes = static_cast<size_t>(capacity) * kTilePixels * sizeof(QRgb);
    void* memory = bytes == kHugePage ? std::aligned_alloc(kHugePage, bytes) : std::malloc(bytes);
    if (memory == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (bytes == kHugePage) madvise(memory, bytes, MADV_HUGEPAGE);
#endif
    blocks_.push_back(Block{std::unique_ptr<QRgb, FreeBlock>(static_cast<QRgb*>(memory)), capacity, 0});
    // The whole block counts toward the step's bytes at once, before its slots are used.
    bytes_ += static_cast<int64_t>(bytes);
  }
  Block& block = blocks_.back();
  return block.pixels.get() + static_cast<size_t>(block.used++) * kTilePixels;
}

void TImageEditorFinalHistoryItem::keepTile(const QImage& image, int index) {
  const QRect rect = tileRect(index);
  const int width = rect.width();
  QRgb* pixels = newTileSlot();
  for (int y = 0; y < rect.height(); ++y) {
    const auto* source = reinterpret_cast<const QRgb*>(image.constScanLine(rect.top() + y)) + rect.left();
    // Tile rows are packed at the clipped width, so Restore must use the same tileRect when
    // copying them back.
    std::memcpy(pixels + static_cast<size_t>(y) * width, source, sizeof(QRgb) * width);
  }
  tiles_.push_back(Tile{index, pixels});
  kept_[index] = 1;
  bytes_ += int64_t{sizeof(Tile)};
}

void TImageEditorFinalHistoryItem::Cover(const QImage& image, const QRect& box) {
  if (IsWholeImage()) return;
  const QRect clipped = box & QRect(QPoint(0, 0), size_);
  if (clipped.isEmpty()) return;
  // Tile flags are made on the first Cover, so a step that never draws holds none; a 100 x 70
  // image gets 2 x 2 flags.
  if (kept_.empty()) {
    tilesAcross_ = (size_.width() + kTileSide - 1) / kTileSide;
    const int tilesDown = (size_.height() + kTileSide - 1) / kTileSide;
    kept_.assign(static_cast<size_t>(tilesAcross_) * tilesDown, 0);
    bytes_ += static_cast<int64_t>(kept_.size());
  }
  for (int ty = clipped.top() / kTileSide; ty <= clipped.bottom() / kTileSide; ++ty) {
    for (int tx = clipped.left() / kTileSide; tx <= clipped.right() / kTileSide; ++tx) {
      const int index = ty * tilesAcross_ + tx;
      if (!kept_[index]) keepTile(image, index);
    }
  }
}

TImageEditorFinalHistoryItem TImageEditorFinalHistoryItem::Restore(QImage& image, const QString& mirrorCaption) {
  if (IsWholeImage()) {
    TImageEditorFinalHistoryItem mirror(image, mirrorCaption);
    image = whole_;
    return mirror;
  }
  Q_ASSERT(image.size() == size_);
  TImageEditorFinalHistoryItem mirror(size_, mirrorCaption);
  // A step holding no tiles gives a mirror with no tile flags either.
  if (tiles_.empty()) return mirror;
  mirror.tilesAcross_ = tilesAcross_;
  mirror.kept_.assign(kept_.size(), 0);
  mirror.bytes_ += static_cast<int64_t>(kept_.size());
  for (const Tile& tile : tiles_) {
    // Each tile's current pixels go into the mirror before the kept ones overwrite them, so the
    // mirror reverses exactly this restore.
    mirror.keepTile(image, tile.index);
    const QRect rect = tileRect(tile.index);
    const int width = rect.width();
    for (int y = 0; y < rect.height(); ++y) {
      auto* target = reinterpret_cast<QRgb*>(image.scanLine(rect.top() + y)) + rect.left();
      std::memcpy(target, tile.pixels + static_cast<size_t>(y) * width, sizeof(QRgb) * width);
    }
  }
  return mirror;
}

void ImageHistory::push(std::deque<TImageEditorFinalHistoryItem>& stack, TImageEditorFinalHistoryItem item) {
  bytes_ += item.Bytes();
  stack.push_back(std::move(item));
  // Bytes are counted before the move, and trim gets the pushed item's address so that item
  // survives.
  trim(&stack.back());
}

void ImageHistory::dropRedo() {
  for (const TImageEditorFinalHistoryItem& item : redo_) bytes_ -= item.Bytes();
  redo_.clear();
}

void ImageHistory::PushWhole(const QImage& image, const QString& caption) {
  dropRedo();
  push(undo_, TImageEditorFinalHistoryItem(image, caption));
}

void ImageHistory::PushDrawing(QSize imageSize, const QString& caption) {
  dropRedo();
  push(undo_, TImageEditorFinalHistoryItem(imageSize, caption));
}

void ImageHistory::Cover(const QImage& image, const QRect& box) {
  if (undo_.empty()) return;
  TImageEditorFinalHistoryItem& newest = undo_.back();
  const int64_t before = newest.Bytes();
  newest.Cover(image, box);
  if (newest.Bytes() == before) return;
  bytes_ += newest.Bytes() - before;
  trim(&newest);
}

bool ImageHistory::takeBack(std::deque<TImageEditorFinalHistoryItem>& from,
                            std::deque<TImageEditorFinalHistoryItem>& to, const QString& mirrorCaption,
                            QImage& image) {
  if (from.empty()) return false;
  // The mirror is built before the step is popped, since Restore reads that step's tiles; its
  // bytes are subtracted only afterwards.
  TImageEditorFinalHistoryItem mirror = from.back().Restore(image, mirrorCaption);
  bytes_ -= from.back().Bytes();
  from.pop_back();
  push(to, std::move(mirror));
  return true;
}

bool ImageHistory::Undo(QImage& image) { return takeBack(undo_, redo_, QStringLiteral("Redo"), image); }

bool ImageHistory::Redo(QImage& image) { return takeBack(redo_, undo_, QStringLiteral("Undo"), image); }

void ImageHistory::Clear() {
  undo_.clear();
  redo_.clear();
  bytes_ = 0;
}

void ImageHistory::trim(const TImageEditorFinalHistoryItem* keep) {
  for (std::deque<TImageEditorFinalHistoryItem>* stack : {&undo_, &redo_}) {
    // In each deque dropping stops at keep. Undo is trimmed first, so redo steps go only when
    // dropping undo steps cannot bring bytes_ within budget_.
    while (bytes_ > budget_ && !stack->empty() && &stack->front() != keep) {
      bytes_ -= stack->front().Bytes();
      stack->pop_front();
    }
  }
}
