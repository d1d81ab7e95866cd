// Base of the simulator's custom-drawn widgets. Each widget renders itself
// into a cached 32-bit image only while the image is invalid: every property
// change, resize, mouse-state change and font change invalidates it. A paint
// fills with the parent's background colour and copies the image to (0, 0),
// so repaints from the window system cost one image copy.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class Canvas;

class TSimWidget : public QWidget {
  Q_OBJECT

 public:
  // Marks the image invalid and schedules a repaint.
  void Invalidate();
  // The image, rendered first when invalid (at least 1 x 1).
  const QImage& RenderedImage();
  // How often the image was rendered: a repaint of a valid image renders nothing.
  int RenderCount() const { return renderCount_; }

 protected:
  explicit TSimWidget(QWidget* parent);

  // Draws the whole picture; the image is the widget's size.
  virtual void Render(Canvas& canvas, int width, int height) = 0;
  // The parent control's background colour, the widget's own without a parent.
  QColor ParentColor() const;
  // Stores a property and repaints when it changed; true when it did.
  template <typename T>
  bool Assign(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    Invalidate();
    return true;
  }

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QImage image_;
  bool valid_ = false;
  int renderCount_ = 0;
};
