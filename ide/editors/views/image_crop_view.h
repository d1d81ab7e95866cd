// The crop view of an image editor tab: the image at the document's zoom with
// one crop area over it, edited in image pixels. The area moves when dragged
// from inside and is resized by its eight handles; it keeps at least one pixel
// a side but is not held inside the image (a save clamps it). Every change,
// by the mouse or by code, is announced with areaChanged.
//
// Like the canvas it paints only the part Qt asks for, straight from the
// image, so it holds no scaled copy whatever the image's size or zoom.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <optional>

class TImageCropView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBorderSize = 2;
  static constexpr int kHandleSize = 8;

  explicit TImageCropView(QWidget* parent = nullptr);

  // The picture shown (a shared copy) and the zoom; the control takes the
  // zoomed size.
  void SetImage(const QImage& image, double zoom);
  const QImage& Image() const { return image_; }
  double Zoom() const { return zoom_; }

  // One area at a time: adding replaces it.
  void ClearAreas();
  void AddArea(const QRect& area);
  std::optional<QRect> SelectedArea() const { return area_; }
  // The area's place and size, width and height at least 1.
  void SetArea(const QRect& area);

  bool Editing() const { return editing_; }
  void SetEditing(bool editing) { editing_ = editing; }

  // The handle (0..7, clockwise from the top-left corner) or -1 for the inside
  // of the area under a view point; nothing elsewhere.
  std::optional<int> HitTest(QPoint point) const;

 signals:
  void areaChanged(const QRect& area);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRect areaInView() const;
  QRect handleRect(int handle) const;
  QPoint toImage(QPoint point) const;

  QImage image_;
  double zoom_ = 1.0;
  std::optional<QRect> area_;
  bool editing_ = false;
  std::optional<int> dragging_;
  QPoint dragStart_;
  QRect areaAtStart_;
};
