// The drawing control of one image editor tab: shows its document magnified
// by the document's zoom over a checkerboard, a pixel grid from zoom 8 on and
// the shape being dragged, and turns mouse input into pixel edits with the
// seven tools. It is the zoomed image's size (the window puts it in a scroll
// area) and paints only the part Qt asks for, straight from the image, so its
// cost does not grow with the image or the zoom.
//
// Every edit goes through the document: one history step per stroke, fill or
// shape, then MarkModified. The control follows the document's changed signal
// itself (size and picture).
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRgb>
#include <QWidget>

#include <optional>

#include "ide/editors/core/image_document.h"
#include "ide/editors/core/image_editor_types.h"

class TImageEditorFinalCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit TImageEditorFinalCanvas(QWidget* parent = nullptr);

  // Not owned; the control forgets a document that is destroyed.
  TImageEditorFinalDocument* Document() const { return document_; }
  void SetDocument(TImageEditorFinalDocument* document);
  TImageEditorFinalTool CurrentTool() const { return currentTool_; }
  // A new tool ends any shape drag.
  void SetCurrentTool(TImageEditorFinalTool tool);

  // Sizes the control to the document and repaints it.
  void Refresh();

  // The image pixel under a point of the control, if any.
  std::optional<QPoint> ScreenToImage(QPoint point) const;

  bool Drawing() const { return drawing_; }
  bool ShapeActive() const { return shapeActive_; }
  QPoint EndPoint() const { return endPoint_; }

  QSize sizeHint() const override { return size(); }

 signals:
  // The colour picker read an image pixel (given opaque) for that colour.
  void colorPicked(QRgb colour, TImageEditorFinalColorTarget target);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void press(QPoint position, Qt::MouseButton button);
  void move(QPoint position);
  void release(QPoint position, Qt::MouseButton button);
  QRgb buttonColour() const;
  QRgb otherColour() const;
  // Repaints the view pixels that show the image pixels within radius of the
  // box of a and b.
  void updateImageBox(QPoint a, QPoint b, int radius);
  void paintShapePreview(QPainter& painter) const;

  QPointer<TImageEditorFinalDocument> document_;
  TImageEditorFinalTool currentTool_ = iftPencil;
  bool drawing_ = false;
  Qt::MouseButton buttonDown_ = Qt::LeftButton;
  bool shapeActive_ = false;
  QPoint startPoint_;
  QPoint endPoint_;
  QPoint lastPoint_;
};
