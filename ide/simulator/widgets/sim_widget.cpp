#include "ide/simulator/widgets/sim_widget.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

#include "ide/simulator/widgets/canvas.h"

TSimWidget::TSimWidget(QWidget* parent) : QWidget(parent) {
  // The image covers the whole widget, so the window system need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSimWidget::Invalidate() {
  valid_ = false;
  update();
}

QColor TSimWidget::ParentColor() const {
  const QWidget* owner = parentWidget() != nullptr ? parentWidget() : this;
  return owner->palette().color(owner->backgroundRole());
}

const QImage& TSimWidget::RenderedImage() {
  const int w = std::max(1, width());
  const int h = std::max(1, height());
  if (!valid_ || image_.width() != w || image_.height() != h) {
    if (image_.width() != w || image_.height() != h) image_ = QImage(w, h, QImage::Format_RGB32);
    {
      Canvas canvas(image_);
      Render(canvas, w, h);
    }
    valid_ = true;
    ++renderCount_;
  }
  return image_;
}

void TSimWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ParentColor());
  painter.drawImage(0, 0, RenderedImage());
}

// Rendering a hidden widget sends it a resize event each time without a
// change of size: only a real change invalidates the image.
void TSimWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (event->size().expandedTo(QSize(1, 1)) != image_.size()) Invalidate();
}

void TSimWidget::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
    case QEvent::ParentChange:
      Invalidate();
      break;
    default:
      break;
  }
  QWidget::changeEvent(event);
}
