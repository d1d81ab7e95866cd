/*
 * Shows a source image magnified by a zoom factor and turns mouse releases into selected regions
 * of it. Grid mode draws cell lines from the pan and size in grid_ and outlines the cell under the
 * mouse. Automatic mode instead outlines the last region AutoRegionAt found around the clicked
 * pixel, stopping at backgroundColor_. mouse_ holds the pointer position, with (-1, -1) meaning
 * outside the widget; hoverVisible_ and firstMove_ decide when the hover outline needs a repaint.
 * A release either picks a background colour (eyedropper armed) or stores the region in selection_
 * and emits its pixels.
 */
#include "ide/editors/views/sprite_image_grid.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <exception>

#include "ide/editors/core/image_size.h"
#include "ide/editors/core/zoomed_view.h"
#include "ide/shell/core/image_file_reader.h"
#include "ide/shell/core/log_output.h"

namespace {
constexpr QRgb kGridSilver = 0xFFC0C0C0;
constexpr QRgb kOutlineRed = 0xFFFF0000;
}  // namespace

TImageGrid::TImageGrid(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The widget has no size until an image arrives; resizeToImage then fixes it to the zoomed
  // image.
  resize(0, 0);
}

bool TImageGrid::LoadImage(const QString& fileName, QString* error) {
  ImageFileReader reader(fileName);
  QImage image = reader.read();
  // Both a failed decode and an image over the allowed size are refused; the current image is left
  // as it was.
  if (image.isNull() || !IsImageSizeAllowed(image.size())) {
    if (error != nullptr) {
      *error = image.isNull() ? reader.errorString() : QStringLiteral("The image is too large.");
    }
    return false;
  }
  SetImage(image);
  return true;
}

void TImageGrid::SetImage(const QImage& image) {
  // One pixel format for the painting and picking helpers, whatever the file held.
  image_ = image.convertToFormat(QImage::Format_ARGB32);
  backgroundColor_ = DetectBackgroundColor(image_);
  // An automatic region belongs to the image it was found in, so a new image drops it.
  autoRegion_.reset();
  resizeToImage();
  update();
}

void TImageGrid::SetEditMode(TEditMode mode) {
  editMode_ = mode;
  update();
}

void TImageGrid::SetPickingColor(bool picking) {
  pickingColor_ = picking;
  setCursor(picking ? Qt::CrossCursor : Qt::ArrowCursor);
}

void TImageGrid::SetGridWidth(int value) {
  // Out-of-range values are clamped, and an unchanged value skips the repaint.
  value = std::clamp(value, SpriteLimits::kMinGrid, SpriteLimits::kMaxGrid);
  if (value == grid_.width) return;
  grid_.width = value;
  update();
}

void TImageGrid::SetGridHeight(int value) {
  value = std::clamp(value, SpriteLimits::kMinGrid, SpriteLimits::kMaxGrid);
  if (value == grid_.height) return;
  grid_.height = value;
  update();
}

void TImageGrid::SetPanX(int value) {
  grid_.panX = std::clamp(value, SpriteLimits::kMinPan, SpriteLimits::kMaxPan);
  update();
}

void TImageGrid::SetPanY(int value) {
  grid_.panY = std::clamp(value, SpriteLimits::kMinPan, SpriteLimits::kMaxPan);
  update();
}

void TImageGrid::SetZoom(double zoom) {
  zoom_ = ClampSpriteZoom(zoom);
  resizeToImage();
  update();
}

// Only the low 24 bits are kept, so any alpha byte in the argument is dropped.
void TImageGrid::SetBackgroundColor(uint32_t colour) { backgroundColor_ = colour & 0xFFFFFF; }

void TImageGrid::resizeToImage() {
  // No image, or a zoomed size ZoomedSize cannot give, leaves the widget at 0 x 0.
  const std::optional<QSize> shown = image_.isNull() ? std::nullopt : ZoomedSize(image_.size(), zoom_);
  const QSize size = shown.value_or(QSize(0, 0));
  setFixedSize(size);
}

QRect TImageGrid::hoverRectInView() const {
  const QRect cell = GridCellAt(mouse_, grid_, zoom_);
  // The top-left is rounded and the far edge is ceiled minus one. At zoom 1.5 a cell at left 3,
  // width 5 spans view x 5 (lround of 4.5) to 11 (ceil of 12, minus 1). The int64 sum keeps left +
  // width from overflowing.
  const QRect view(QPoint(static_cast<int>(std::lround(zoom_ * cell.left())), static_cast<int>(std::lround(zoom_ * cell.top()))),
                   QPoint(static_cast<int>(std::ceil(zoom_ * (int64_t{cell.left()} + cell.width()))) - 1,
                          static_cast<int>(std::ceil(zoom_ * (int64_t{cell.top()} + cell.height()))) - 1));
  return view;
}

void TImageGrid::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect part = event->rect();
  // A zero-sized widget or no image paints only the dark background in the damaged part.
  if (image_.isNull() || width() == 0 || height() == 0) {
    painter.fillRect(part, QColor(0x27, 0x29, 0x2E));
    return;
  }
  // Only the damaged rectangle of the zoomed image is painted.
  PaintViewPart(painter, image_, zoom_, part);
  if (editMode_ == emGrid) {
    painter.setPen(QPen(QColor::fromRgb(kGridSilver), 1));
    for (int line : GridLinePositions(grid_.panX, grid_.width, image_.width())) {
      const int x = std::min(static_cast<int>(std::lround(line * zoom_)), width() - 1);
      if (x >= part.left() && x <= part.right()) painter.drawLine(x, part.top(), x, part.bottom());
    }
    for (int line : GridLinePositions(grid_.panY, grid_.height, image_.height())) {
      const int y = std::min(static_cast<int>(std::lround(line * zoom_)), height() - 1);
      if (y >= part.top() && y <= part.bottom()) painter.drawLine(part.left(), y, part.right(), y);
    }
    // mouse_.x() below zero means the pointer has left the widget.
    if (hoverVisible_ && mouse_.x() >= 0) {
      const QRect hover = hoverRectInView();
      // The outline is drawn only when the whole cell lies inside the widget.
      if (hover.left() >= 0 && hover.top() >= 0 && hover.right() < width() && hover.bottom() < height()) {
        QPen pen(QColor::fromRgb(kOutlineRed), 3);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Inset by one pixel so the 3-pixel pen stays inside the cell.
        painter.drawRect(hover.adjusted(1, 1, -1, -1));
      }
    }
  } else if (autoRegion_) {
    painter.setPen(QPen(QColor::fromRgb(kOutlineRed), 1));
    painter.setBrush(Qt::NoBrush);
    // A 1-pixel pen's drawRect covers one extra column and row, so the rectangle is shrunk by one
    // on the right and bottom.
    painter.drawRect(ImageRectInView(*autoRegion_, zoom_).adjusted(0, 0, -1, -1));
  }
}

void TImageGrid::mouseMoveEvent(QMouseEvent* event) {
  const QPoint position = event->position().toPoint();
  // Cell under the old position, to compare with the new one.
  const QRect before = GridCellAt(mouse_, grid_, zoom_);
  const QPoint previous = mouse_;
  mouse_ = position;
  if (editMode_ != emGrid) return;
  // Repaints only on the first move after entering or leaving, or when the pointer crosses into
  // another cell, not on every pixel moved.
  if (firstMove_ || previous.x() < 0 || GridCellAt(mouse_, grid_, zoom_) != before) {
    hoverVisible_ = true;
    firstMove_ = false;
    update();
  }
}

void TImageGrid::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  // Marks the pointer as outside, so the next move counts as the first.
  mouse_ = QPoint(-1, -1);
  firstMove_ = true;
  hoverVisible_ = false;
  update();
}

void TImageGrid::mouseReleaseEvent(QMouseEvent* event) {
  // Errors from region picking are logged instead of leaving the Qt event handler.
  try {
    release(event->position().toPoint());
  } catch (const std::exception& error) {
    LogOutput(QStringLiteral("Sprite Manager: ") + QString::fromUtf8(error.what()), LogColors::LightRed);
  }
}

void TImageGrid::release(QPoint position) {
  if (image_.isNull()) return;
  // The hover position follows the release point.
  mouse_ = position;
  if (pickingColor_) {
    backgroundColor_ = PickColorAt(image_, position, zoom_);
    // The eyedropper works once: it is disarmed after a single pick.
    SetPickingColor(false);
    emit backgroundPicked(backgroundColor_);
    return;
  }
  std::optional<QRect> region;
  if (editMode_ == emAuto) {
    const std::optional<QPoint> pixel = ImagePixelAt(position, image_.size(), zoom_);
    // A release outside the image pixels finds no region; a search that finds none keeps the
    // previous outline.
    if (pixel) region = AutoRegionAt(image_, *pixel, backgroundColor_);
    if (region) autoRegion_ = region;
  } else {
    region = GridCellSelection(position, image_.size(), grid_, zoom_);
  }
  // Repaints even when nothing was selected, so the outline matches the current mode.
  update();
  if (!region) return;
  selection_ = *region;
  const QImage frame = ExtractImageRect(image_, *region);
  // An empty extraction emits nothing, though selection_ has already moved.
  if (!frame.isNull()) emit regionSelected(frame);
}
