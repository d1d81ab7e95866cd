/*
 * Animates a list of owned images, showing the one at a 1-based position scaled to fit and
 * centred. A QTimer calls Step every speed_ milliseconds; Step advances through SetAnimPosition,
 * which repaints and emits positionChanged. The timer runs only between SetAnimStatic(false) and
 * SetAnimStatic(true).
 */
#include "ide/editors/views/sprite_preview.h"

#include <QPainter>

#include <algorithm>

TSpritePreview::TSpritePreview(QWidget* parent) : QWidget(parent) {
  timer_.setInterval(speed_);
  connect(&timer_, &QTimer::timeout, this, &TSpritePreview::Step);
  setMinimumSize(64, 64);
}

void TSpritePreview::SetCells(std::vector<QImage> cells) {
  cells_ = std::move(cells);
  // A position still inside the new list is kept; anything else restarts at 1.
  if (position_ < 1 || position_ > SpriteCount()) position_ = 1;
  update();
}

void TSpritePreview::SetAnimPosition(int position) {
  position_ = position >= 1 && position <= SpriteCount() ? position : 1;
  update();
  emit positionChanged(position_);
}

void TSpritePreview::SetAnimSpeed(int milliseconds) {
  // Zero or negative intervals become 1 ms.
  speed_ = std::max(milliseconds, 1);
  timer_.setInterval(speed_);
}

void TSpritePreview::SetAnimStatic(bool stopped) {
  if (stopped) {
    timer_.stop();
  } else {
    timer_.start();
  }
}

void TSpritePreview::Step() {
  if (cells_.empty()) return;
  // Wraps after the last cell: with 3 cells, position 3 steps to 1.
  SetAnimPosition(position_ >= SpriteCount() ? 1 : position_ + 1);
}

const QImage* TSpritePreview::CurrentCell() const {
  // Converts the 1-based position to an index; null when the list is empty.
  return position_ >= 1 && position_ <= SpriteCount() ? &cells_[position_ - 1] : nullptr;
}

void TSpritePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0x27, 0x29, 0x2E));
  const QImage* cell = CurrentCell();
  if (cell == nullptr || cell->isNull()) return;
  const QSize shown = cell->size().scaled(size(), Qt::KeepAspectRatio);
  // Centres the fitted image: a 100 x 50 cell in a 200 x 200 widget becomes 200 x 100 at (0, 50).
  const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
  painter.drawImage(target, *cell);
}
