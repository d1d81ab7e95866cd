// TPhotoTransistor: a custom-drawn light sensor whose light level (Position)
// the user drags: up raises it, a range's worth per max(20, height) pixels,
// a tenth of that with Shift.
#pragma once

#include <QColor>
#include <QString>

#include "ide/simulator/widgets/ranged_widget.h"

// The light level is the Position inherited from TRangedWidget. It therefore stays clamped to
// MinValue..MaxValue and emits OnChange when SetPosition changes it. The mouse wheel also moves it
// by a hundredth of the range per event, or a thousandth with Shift.
class TPhotoTransistor : public TRangedWidget {
  Q_OBJECT
  Q_PROPERTY(QColor BodyColor READ BodyColor WRITE SetBodyColor)
  Q_PROPERTY(QColor LensColor READ LensColor WRITE SetLensColor)
  Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)
  Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
  Q_PROPERTY(bool ShowValue READ ShowValue WRITE SetShowValue)
  Q_PROPERTY(QString ValueFormat READ ValueFormat WRITE SetValueFormat)
  Q_PROPERTY(bool ShowRays READ ShowRays WRITE SetShowRays)
  Q_PROPERTY(bool GlowEnabled READ GlowEnabled WRITE SetGlowEnabled)
  Q_PROPERTY(int GlowSize READ GlowSize WRITE SetGlowSize)

 public:
  explicit TPhotoTransistor(QWidget* parent = nullptr);

  QColor BodyColor() const { return bodyColor_; }
  QColor LensColor() const { return lensColor_; }
  QColor BorderColor() const { return borderColor_; }
  int BorderWidth() const { return borderWidth_; }
  bool ShowValue() const { return showValue_; }
  QString ValueFormat() const { return valueFormat_; }
  bool ShowRays() const { return showRays_; }
  bool GlowEnabled() const { return glowEnabled_; }
  int GlowSize() const { return glowSize_; }

  void SetBodyColor(const QColor& value);
  void SetLensColor(const QColor& value);
  void SetBorderColor(const QColor& value);
  void SetBorderWidth(int value);  // 0..10
  void SetShowValue(bool value);
  void SetValueFormat(const QString& value);
  void SetShowRays(bool value);
  void SetGlowEnabled(bool value);
  void SetGlowSize(int value);  // 0..12

  // The lens colour at the current light level.
  QColor CurrentLensColor() const;
  // Centre and radius of the lens in the current size.
  QPoint LensCentre() const;
  int LensRadius() const;

  QSize sizeHint() const override { return QSize(64, 80); }

 protected:
  void Render(Canvas& canvas, int width, int height) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Returned by Layout, which takes the width and height as arguments, so it can lay out a size
  // other than the widget's current one.
  struct Geometry {
    int bw, bh, bx, by, lr, ly;
  };
  Geometry Layout(int w, int h) const;

  // The defaults are a black body, a pale tan lens, a mid-grey border, a 2-pixel border and a glow
  // of 4.
  QColor bodyColor_{0, 0, 0};
  QColor lensColor_{0xC8, 0xB4, 0x78};
  QColor borderColor_{0x80, 0x80, 0x80};
  int borderWidth_ = 2;
  bool showValue_ = true;
  // The format used for the shown level when ShowValue is true, with the same default as
  // TPotentiometer.
  QString valueFormat_ = QStringLiteral("%.0f");
  bool showRays_ = true;
  bool glowEnabled_ = true;
  int glowSize_ = 4;

  // Drag state: whether a drag is running, and the pointer y and the Position recorded when it
  // began.
  bool dragging_ = false;
  int dragStartY_ = 0;
  double dragStartPosition_ = 0;
};
