/*
 * Turns one image tab's mouse input into edits on its document and paints the document magnified.
 * press, move and release share the drag state (drawing_, buttonDown_, lastPoint_, startPoint_,
 * endPoint_, shapeActive_). Pencil and eraser push one history step on press and extend it with
 * brush segments on each move. Shapes are only previewed while dragging and are committed to the
 * bitmap on release, while fill and the colour picker act at once on press. Each edit repaints
 * only the view rectangle of the touched image pixels, when that area is known.
 */
#include "ide/editors/views/image_canvas.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <exception>

#include "ide/editors/core/pixel_tools.h"
#include "ide/editors/core/zoomed_view.h"
#include "ide/shell/core/log_output.h"

namespace {

// Runs an input handler; a failure (memory for the history, mostly) is
// reported on the console instead of leaving the event loop.
template <typename Handler>
void guarded(Handler handler) {
  // Only std::exception is caught, and the failed event is then dropped.
  try {
    handler();
  } catch (const std::exception& error) {
    LogOutput(QStringLiteral("Image editor: %1").arg(QString::fromUtf8(error.what())), LogColors::LightRed);
  }
}

}  // namespace

TImageEditorFinalCanvas::TImageEditorFinalCanvas(QWidget* parent) : QWidget(parent) {
  // Each paint covers its whole part with opaque pixels, so Qt need not clear the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(64, 64);
}

void TImageEditorFinalCanvas::SetDocument(TImageEditorFinalDocument* document) {
  // Setting the same document again returns here, so its changed signal is never connected twice.
  if (document_ == document) return;
  if (document_) disconnect(document_, nullptr, this, nullptr);
  document_ = document;
  // A stroke or shape begun on the previous document must not continue on the new one.
  drawing_ = false;
  shapeActive_ = false;
  if (document_) connect(document_, &TImageEditorFinalDocument::changed, this, &TImageEditorFinalCanvas::Refresh);
  Refresh();
}

void TImageEditorFinalCanvas::SetCurrentTool(TImageEditorFinalTool tool) {
  if (currentTool_ == tool) return;
  currentTool_ = tool;
  shapeActive_ = false;
  update();
}

void TImageEditorFinalCanvas::Refresh() {
  // Without a document the control keeps a fixed 64 × 64 size.
  QSize wanted(64, 64);
  if (document_) {
    // An unusable zoom (the document never holds one) keeps the size.
    wanted = ZoomedSize(document_->Bitmap().size(), document_->Zoom()).value_or(size());
  }
  // update runs even when the size is unchanged, because the pixels may have changed.
  if (wanted != size()) resize(wanted);
  update();
}

std::optional<QPoint> TImageEditorFinalCanvas::ScreenToImage(QPoint point) const {
  if (!document_) return std::nullopt;
  return ViewToImage(point, size(), document_->Bitmap().size(), document_->Zoom());
}

QRgb TImageEditorFinalCanvas::buttonColour() const {
  // The right button paints with the background colour and the left with the foreground;
  // otherColour is the reverse and fills shapes. Both dereference document_, so callers check it
  // first.
  return buttonDown_ == Qt::RightButton ? document_->BackgroundColor() : document_->ForegroundColor();
}

QRgb TImageEditorFinalCanvas::otherColour() const {
  return buttonDown_ == Qt::RightButton ? document_->ForegroundColor() : document_->BackgroundColor();
}

void TImageEditorFinalCanvas::updateImageBox(QPoint a, QPoint b, int radius) {
  // For a = (3,4), b = (1,6) and radius 2, the box (1,4)..(3,6) grows to (-1,2)..(5,8) before it
  // is mapped to view pixels.
  const QRect box = QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                          QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())))
                        .adjusted(-radius, -radius, radius, radius);
  update(ImageRectInView(box, document_->Zoom()));
}

void TImageEditorFinalCanvas::mousePressEvent(QMouseEvent* event) {
  guarded([&] { press(event->position().toPoint(), event->button()); });
}

void TImageEditorFinalCanvas::mouseMoveEvent(QMouseEvent* event) {
  guarded([&] { move(event->position().toPoint()); });
}

void TImageEditorFinalCanvas::mouseReleaseEvent(QMouseEvent* event) {
  guarded([&] { release(event->position().toPoint(), event->button()); });
}

void TImageEditorFinalCanvas::press(QPoint position, Qt::MouseButton button) {
  // Other buttons leave buttonDown_ and the drag state untouched.
  if (button != Qt::LeftButton && button != Qt::RightButton) return;
  if (!document_) return;
  const std::optional<QPoint> point = ScreenToImage(position);
  // A press off the image starts no drag, so the following moves and the release do nothing.
  if (!point) return;
  buttonDown_ = button;
  drawing_ = true;
  lastPoint_ = *point;
  TImageEditorFinalDocument& document = *document_;
  switch (currentTool_) {
    case iftPencil:
    case iftEraser: {
      const bool eraser = currentTool_ == iftEraser;
      // The step is pushed before the first stamp. Moves add no step and no MarkModified, so the
      // whole stroke becomes this one step.
      document.PushDrawingUndo(eraser ? QStringLiteral("Eraser") : QStringLiteral("Pencil"));
      StampBrush(document.Bitmap(), *point, document.BrushSize(),
                 eraser ? document.BackgroundColor() : buttonColour(), document.UndoCover());
      document.MarkModified();
      updateImageBox(*point, *point, document.BrushSize());
      break;
    }
    case iftLine:
    case iftRectangle:
    case iftEllipse:
      // The bitmap is not changed until release, and paintEvent draws the preview from startPoint_
      // and endPoint_.
      shapeActive_ = true;
      startPoint_ = *point;
      endPoint_ = *point;
      update();
      break;
    case iftFill:
      document.PushDrawingUndo(QStringLiteral("Fill"));
      FloodFill(document.Bitmap(), *point, buttonColour(), document.UndoCover());
      document.MarkModified();
      // A fill can change any pixel, so the whole control is repainted.
      update();
      break;
    case iftColorPicker: {
      const QRgb pixel = document.Bitmap().pixel(*point);
      // The alpha bits are forced on, so the picked colour is opaque. Clearing drawing_ makes
      // later moves do nothing.
      emit colorPicked(pixel | 0xFF000000u, button == Qt::RightButton ? iectBackground : iectForeground);
      drawing_ = false;
      break;
    }
  }
}

void TImageEditorFinalCanvas::move(QPoint position) {
  if (!drawing_ || !document_) return;
  const std::optional<QPoint> point = ScreenToImage(position);
  // A move off the image leaves lastPoint_ unchanged, so the next move on the image joins to the
  // last point drawn.
  if (!point) return;
  TImageEditorFinalDocument& document = *document_;
  switch (currentTool_) {
    case iftPencil:
    case iftEraser: {
      const QRgb colour = currentTool_ == iftEraser ? document.BackgroundColor() : buttonColour();
      // Each move draws a brush line from the previous point, so fast motion leaves no gaps
      // between samples.
      DrawBrushLine(document.Bitmap(), lastPoint_, *point, document.BrushSize(), colour, document.UndoCover());
      updateImageBox(lastPoint_, *point, document.BrushSize());
      lastPoint_ = *point;
      break;
    }
    case iftLine:
    case iftRectangle:
    case iftEllipse:
      endPoint_ = *point;
      update();
      break;
    default:
      break;
  }
}

void TImageEditorFinalCanvas::release(QPoint position, Qt::MouseButton button) {
  if (button != Qt::LeftButton && button != Qt::RightButton) return;
  // Releasing a button other than the pressed one keeps the drag going.
  if (button != buttonDown_ || !document_) return;
  if (shapeActive_) {
    // Released outside: the nearest point of the control.
    const QPoint inside(std::clamp(position.x(), 0, width() - 1), std::clamp(position.y(), 0, height() - 1));
    const QPoint point = ScreenToImage(inside).value_or(endPoint_);
    TImageEditorFinalDocument& document = *document_;
    // The step is pushed only on commit, so a shape dropped by a tool change leaves no history
    // step.
    document.PushDrawingUndo(QStringLiteral("Shape"));
    endPoint_ = point;
    const ShapeStyle style{document.BrushSize(), buttonColour(), otherColour(), document.FilledShapes()};
    CommitShape(document.Bitmap(), currentTool_, startPoint_, endPoint_, style, document.UndoCover());
    shapeActive_ = false;
    document.MarkModified();
    update();
  }
  // Cleared for every tool, including tools that changed nothing.
  drawing_ = false;
}

void TImageEditorFinalCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect part = event->rect();
  if (!document_) {
    // Without a document, the requested part shows only the checkerboard.
    PaintViewPart(painter, QImage(), 1.0, part);
    return;
  }
  const double zoom = document_->Zoom();
  PaintViewPart(painter, document_->Bitmap(), zoom, part);
  if (document_->ShowGrid() && zoom >= kPixelGridMinZoom) {
    PaintPixelGrid(painter, document_->Bitmap().size(), zoom, part);
  }
  // The preview is painted last, so it lies over the grid.
  if (shapeActive_) paintShapePreview(painter);
}

void TImageEditorFinalCanvas::paintShapePreview(QPainter& painter) const {
  const double zoom = document_->Zoom();
  if (!IsUsableZoom(zoom)) return;
  const QPoint p0 = ImageToView(startPoint_, zoom);
  const QPoint p1 = ImageToView(endPoint_, zoom);
  // z is one image pixel's width in view pixels. Adding it to the end point makes the box take in
  // the end pixel's whole cell: start (2,2) and end (4,3) at zoom 10 give the box
  // (20,20)..(50,40).
  const int z = static_cast<int>(std::nearbyint(zoom));
  // From zoom 8 on, the pen scales with zoom / 8, so zoom 16 with brush 3 gives 6. Below zoom 8 it
  // equals the brush size, and it is never under 1.
  const int penWidth = std::max(1, static_cast<int>(std::nearbyint(std::max(zoom / 8, 1.0) * document_->BrushSize())));
  painter.setPen(QPen(QColor::fromRgb(buttonColour()), penWidth));
  if (document_->FilledShapes()) {
    painter.setBrush(QColor::fromRgb(otherColour()));
  } else {
    painter.setBrush(Qt::NoBrush);
  }
  const QRect box(QPoint(std::min(p0.x(), p1.x() + z), std::min(p0.y(), p1.y() + z)),
                  QPoint(std::max(p0.x(), p1.x() + z), std::max(p0.y(), p1.y() + z)));
  switch (currentTool_) {
    case iftLine:
      painter.drawLine(p0, p1);
      break;
    case iftRectangle:
      // The width is right minus left, not QRect's inclusive width, so the shape spans exactly
      // between the box corners.
      painter.drawRect(QRectF(box.left(), box.top(), box.right() - box.left(), box.bottom() - box.top()));
      break;
    case iftEllipse:
      painter.drawEllipse(QRectF(box.left(), box.top(), box.right() - box.left(), box.bottom() - box.top()));
      break;
    default:
      break;
  }
}
