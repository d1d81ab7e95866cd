/*
 * Paints a horizontal strip of frame images it does not own, placed by LayOutStrip for the
 * widget's height, and reports right clicks as the frame index StripFrameAt finds at the click's
 * x. SetFrames and Relayout rebuild the layout and fix the widget's width to it. SetBackground and
 * SetCurrent change only what is drawn, so they just schedule a repaint. paintEvent reads the
 * layout and the frame vector together, and draws for each frame the image, a separator to its
 * right, its 1-based number, and a bar when it is the current frame.
 */
#include "ide/editors/views/sprite_frame_strip.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr QRgb kStripBackground = 0xFF27292E;
constexpr QRgb kSeparatorYellow = 0xFFFFFF00;
constexpr QRgb kNumberBar = 0xFF00ADFF;
constexpr QRgb kNumberBarOutline = 0xFF5CCBFF;
}  // namespace

TSpriteFrameStrip::TSpriteFrameStrip(QWidget* parent) : QWidget(parent) {}

void TSpriteFrameStrip::SetFrames(const std::vector<QImage>* frames) {
  frames_ = frames;
  // Keeps the current height, so only the width follows the new frame count and sizes.
  Relayout(height());
}

void TSpriteFrameStrip::SetBackground(uint32_t colour, bool clearBackground) {
  background_ = colour;
  clearBackground_ = clearBackground;
  update();
}

void TSpriteFrameStrip::SetCurrent(int position) {
  current_ = position;
  update();
}

void TSpriteFrameStrip::Relayout(int height) {
  std::vector<QSize> sizes;
  if (frames_ != nullptr) {
    for (const QImage& frame : *frames_) sizes.push_back(frame.size());
  }
  layout_ = LayOutStrip(sizes, height);
  // A negative layout width becomes a zero-wide widget; the height is always the one passed in.
  setFixedSize(std::max(layout_.size.width(), 0), height);
  update();
}

void TSpriteFrameStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgb(kStripBackground));
  if (frames_ == nullptr) return;
  const int stripHeight = height();
  QFont font = painter.font();
  font.setBold(true);
  font.setPointSize(12);
  painter.setFont(font);
  // Stops at the shorter of the layout and the frame vector, so frames replaced since the last
  // Relayout are never read past either end.
  for (size_t i = 0; i < layout_.frames.size() && i < frames_->size(); ++i) {
    const QRect target = layout_.frames[i].rect;
    // Skips frames outside the repaint region, widened by the margins the separator and number
    // text use around the frame; an empty clip rectangle is taken as no clipping, so everything is
    // drawn.
    if (!painter.clipBoundingRect().isEmpty() && !painter.clipBoundingRect().intersects(QRectF(target.adjusted(-10, -40, 30, 40)))) {
      continue;
    }
    const QImage& frame = (*frames_)[i];
    if (clearBackground_) {
      // With clearing on, a checkerboard goes under the frame first, so the pixels ClearedFrame
      // removes show as transparent.
      QImage checker(target.size(), QImage::Format_ARGB32);
      FillChecker(checker, checker.rect(), 16);
      painter.drawImage(target.topLeft(), checker);
      painter.drawImage(target, ClearedFrame(frame, background_));
    } else {
      painter.drawImage(target, frame);
    }
    // left + width is one past the right edge, so the separator starts 10 px after the frame.
    const int separator = target.left() + target.width() + 10;
    painter.fillRect(QRect(separator, 10, 2, stripHeight - 20), QColor::fromRgb(kSeparatorYellow));
    // current_ is 1-based: with current_ 1 the bar goes under the frame at index 0.
    if (static_cast<int>(i) + 1 == current_) {
      painter.setPen(QColor::fromRgb(kNumberBarOutline));
      painter.setBrush(QColor::fromRgb(kNumberBar));
      painter.drawRoundedRect(QRect(target.left(), stripHeight - 34, target.width(), 6), 3, 3);
    }
    painter.setPen(Qt::white);
    painter.drawText(QRect(target.left() - 10, stripHeight - 40, target.width() + 20, 24), Qt::AlignHCenter | Qt::AlignTop,
                     QString::number(i + 1));
  }
}

void TSpriteFrameStrip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) return;
  // Only the x position matters; StripFrameAt yields no index between frames.
  emit rightClicked(StripFrameAt(layout_, event->position().toPoint().x()));
}
