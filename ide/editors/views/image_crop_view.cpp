/*
 * Shows an image magnified and lets the user place one crop area on it, kept in image pixels.
 * Outside the area the view is shaded, and the area has a border and eight handles. areaInView
 * maps the area to view pixels; handleRect and HitTest work from that view rectangle. A
 * left-button drag, allowed only while editing_ is set, moves the whole area or one edge or
 * corner. Each drag step is computed from the area at press and goes through SetArea, which emits
 * areaChanged only when the area really changes.
 */
#include "ide/editors/views/image_crop_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ide/editors/core/zoomed_view.h"

namespace {

constexpr QRgb kShade = 0x90000000;
constexpr QRgb kBorder = 0xFFFFFFFF;
constexpr QRgb kHandleFill = 0xFF2D8CFF;

}  // namespace

TImageCropView::TImageCropView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Tracking gives move events with no button held, so the cursor can follow what lies under the
  // pointer.
  setMouseTracking(true);
  resize(1, 1);
}

void TImageCropView::SetImage(const QImage& image, double zoom) {
  image_ = image;
  // An unusable zoom falls back to 1, so later divisions by zoom_ stay finite.
  zoom_ = IsUsableZoom(zoom) ? zoom : 1.0;
  resize(ZoomedSize(image_.isNull() ? QSize(1, 1) : image_.size(), zoom_).value_or(QSize(1, 1)));
  update();
}

void TImageCropView::ClearAreas() {
  area_.reset();
  // A drag in progress also ends, so later moves only set the cursor.
  dragging_.reset();
  update();
}

// The view holds a single area, so adding one replaces any earlier area.
void TImageCropView::AddArea(const QRect& area) { SetArea(area); }

void TImageCropView::SetArea(const QRect& area) {
  // Width and height are kept at least 1, while the position is not clamped to the image.
  const QRect next(area.x(), area.y(), std::max(1, area.width()), std::max(1, area.height()));
  if (area_ == next) return;
  area_ = next;
  update();
  emit areaChanged(next);
}

QRect TImageCropView::areaInView() const {
  if (!area_) return QRect();
  // Edges are rounded from image edges times zoom, with halves away from zero. The area (2,1,3,2)
  // at zoom 2.5 spans left 5, top 3, exclusive right 13 and exclusive bottom 8, and becomes the
  // QRect (5,3)..(12,7).
  const QPoint topLeft(static_cast<int>(std::lround(area_->x() * zoom_)), static_cast<int>(std::lround(area_->y() * zoom_)));
  const QPoint bottomRight(static_cast<int>(std::lround((area_->x() + area_->width()) * zoom_)),
                           static_cast<int>(std::lround((area_->y() + area_->height()) * zoom_)));
  return QRect(topLeft, bottomRight - QPoint(1, 1));
}

QRect TImageCropView::handleRect(int handle) const {
  const QRect view = areaInView();
  // The handles sit on the area's outer edges, one past the right and bottom pixels.
  const int xs[3] = {view.left(), view.center().x(), view.right() + 1};
  const int ys[3] = {view.top(), view.center().y(), view.bottom() + 1};
  // Clockwise from the top-left corner.
  static constexpr int column[8] = {0, 1, 2, 2, 2, 1, 0, 0};
  static constexpr int row[8] = {0, 0, 0, 1, 2, 2, 2, 1};
  return QRect(xs[column[handle]] - kHandleSize / 2, ys[row[handle]] - kHandleSize / 2, kHandleSize, kHandleSize);
}

std::optional<int> TImageCropView::HitTest(QPoint point) const {
  if (!area_) return std::nullopt;
  // Handles are tested before the body, so a handle overlapping the area wins. The body returns
  // -1.
  for (int handle = 0; handle < 8; ++handle)
    if (handleRect(handle).contains(point)) return handle;
  if (areaInView().contains(point)) return -1;
  return std::nullopt;
}

QPoint TImageCropView::toImage(QPoint point) const {
  // Rounding to the nearest pixel makes drags snap to the nearest image boundary: a 6-pixel drag
  // at zoom 4 is 1.5, which becomes 2.
  return QPoint(static_cast<int>(std::lround(point.x() / zoom_)), static_cast<int>(std::lround(point.y() / zoom_)));
}

void TImageCropView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect part = event->rect();
  if (image_.isNull()) {
    painter.fillRect(part, QColor::fromRgb(kCheckerDark));
    return;
  }
  PaintViewPart(painter, image_, zoom_, part);
  if (!area_) return;
  const QRect view = areaInView();
  QRegion outside(rect());
  outside -= QRegion(view);
  // Only the part outside the area is darkened; clipping is then turned off so the border and
  // handles draw everywhere.
  painter.setClipRegion(outside.intersected(QRegion(part)));
  painter.fillRect(part, QColor::fromRgba(kShade));
  painter.setClipping(false);
  QPen pen(QColor::fromRgba(kBorder), kBorderSize);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(view).adjusted(0.5, 0.5, -0.5, -0.5));
  painter.setPen(QPen(QColor::fromRgba(kBorder), 1));
  painter.setBrush(QColor::fromRgba(kHandleFill));
  // The outlined rectangle is drawn one pixel smaller, so its stroke stays inside handleRect.
  for (int handle = 0; handle < 8; ++handle) painter.drawRect(handleRect(handle).adjusted(0, 0, -1, -1));
}

void TImageCropView::mousePressEvent(QMouseEvent* event) {
  if (!editing_ || event->button() != Qt::LeftButton) return;
  // A press that misses leaves dragging_ empty, so moves only update the cursor.
  dragging_ = HitTest(event->position().toPoint());
  dragStart_ = event->position().toPoint();
  // Every move recomputes from this saved area, so rounding errors do not build up over a drag.
  areaAtStart_ = area_.value_or(QRect());
}

void TImageCropView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (!dragging_) {
    const std::optional<int> hit = editing_ ? HitTest(point) : std::nullopt;
    // These are indexed in the same clockwise order as the handles.
    static constexpr Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                  Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                  Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    setCursor(!hit ? Qt::ArrowCursor : *hit < 0 ? Qt::SizeAllCursor : shapes[*hit]);
    return;
  }
  const QRect start = areaAtStart_;
  if (*dragging_ < 0) {
    const QPoint delta = toImage(point - dragStart_);
    SetArea(start.translated(delta));
    return;
  }
  const QPoint at = toImage(point);
  int left = start.x();
  int top = start.y();
  // Right and bottom are exclusive edges here.
  int right = start.x() + start.width();
  int bottom = start.y() + start.height();
  const int handle = *dragging_;
  // Each moved edge stays at least one pixel from its opposite edge. With start (2,2,4,4), the
  // right edge is 6, so dragging the left handle to x 9 gives left 5 and width 1.
  if (handle == 0 || handle == 6 || handle == 7) left = std::min(at.x(), right - 1);
  if (handle == 2 || handle == 3 || handle == 4) right = std::max(at.x(), left + 1);
  if (handle == 0 || handle == 1 || handle == 2) top = std::min(at.y(), bottom - 1);
  if (handle == 4 || handle == 5 || handle == 6) bottom = std::max(at.y(), top + 1);
  SetArea(QRect(left, top, right - left, bottom - top));
}

void TImageCropView::mouseReleaseEvent(QMouseEvent* event) {
  // Only the left button ends a drag, matching the only button that starts one.
  if (event->button() == Qt::LeftButton) dragging_.reset();
}
