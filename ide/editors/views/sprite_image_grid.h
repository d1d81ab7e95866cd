// The sprite editor's image view: the tab's source image magnified by the
// zoom (nearest neighbour, only the visible part painted), a silver grid of
// the cell size from the pan in grid mode with the hovered cell outlined, and
// the last automatic region outlined in automatic mode. A release selects the
// grid cell or the automatic region under the mouse and hands its pixels to
// regionSelected; with the eyedropper armed it picks the background colour
// instead. The picking itself is sprite_picking.h.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <optional>

#include "ide/editors/core/sprite_picking.h"
#include "ide/editors/core/sprite_tab_data.h"

class TImageGrid : public QWidget {
  Q_OBJECT

 public:
  explicit TImageGrid(QWidget* parent = nullptr);

  // Loads the file as the image, guesses its background colour and resizes.
  // False with the reader's message when the file cannot be decoded (the old
  // image stays).
  bool LoadImage(const QString& fileName, QString* error = nullptr);
  void SetImage(const QImage& image);
  const QImage& Image() const { return image_; }
  int ImageWidth() const { return image_.width(); }

  TEditMode EditMode() const { return editMode_; }
  void SetEditMode(TEditMode mode);
  bool PickingColor() const { return pickingColor_; }
  void SetPickingColor(bool picking);
  int GridWidth() const { return grid_.width; }
  int GridHeight() const { return grid_.height; }
  void SetGridWidth(int value);
  void SetGridHeight(int value);
  int PanX() const { return grid_.panX; }
  int PanY() const { return grid_.panY; }
  void SetPanX(int value);
  void SetPanY(int value);
  double Zoom() const { return zoom_; }
  // Kept within 0.1 .. 32.
  void SetZoom(double zoom);
  // The background colour (TColor) the automatic region stops at.
  uint32_t BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(uint32_t colour);

  // The last region reported, in image pixels.
  int SelX() const { return selection_.x(); }
  int SelY() const { return selection_.y(); }
  int SelWidth() const { return selection_.width(); }
  int SelHeight() const { return selection_.height(); }
  // The last automatic region, while there is one.
  std::optional<QRect> AutoRegion() const { return autoRegion_; }
  bool HoverVisible() const { return hoverVisible_; }

  QSize sizeHint() const override { return size(); }

 signals:
  // A region was selected: its pixels (SelX, SelY give its place).
  void regionSelected(const QImage& frame);
  // The eyedropper picked this colour (TColor).
  void backgroundPicked(uint32_t colour);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void resizeToImage();
  void release(QPoint position);
  QRect hoverRectInView() const;

  QImage image_;
  TEditMode editMode_ = emGrid;
  bool pickingColor_ = false;
  SpriteGrid grid_;
  double zoom_ = 1.0;
  uint32_t backgroundColor_ = 0;
  QPoint mouse_{-1, -1};
  bool hoverVisible_ = false;
  bool firstMove_ = true;
  QRect selection_;
  std::optional<QRect> autoRegion_;
};
