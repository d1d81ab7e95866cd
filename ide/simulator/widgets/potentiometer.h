// TPotentiometer: a custom-drawn rotary knob. Its value maps linearly onto a
// clockwise sweep from AngleMin to AngleMax (compass degrees: 0 up); the gap
// outside the sweep is a dead zone where dragging snaps to the nearer end.
// The value text sits below the dial, at cy + R + margin + 2: a square knob
// has no room for it, so a knob that shows its value is made taller, or keeps
// the text inside (KeepValueInside: raised into the gap at the bottom of the
// sweep). Also the knob of the music instrument dialog, e.g.
//   auto* knob = new TPotentiometer(parent);
//   knob->resize(70, 70);
//   knob->SetKeepValueInside(true);
//   knob->SetRange(0, 255);
//   knob->SetTickCount(2);
//   knob->SetKnobColor(QColor(60, 74, 88));
//   connect(knob, &TPotentiometer::OnChange, ...);
#pragma once

#include <QColor>
#include <QString>

#include "ide/simulator/widgets/ranged_widget.h"

class TPotentiometer : public TRangedWidget {
  Q_OBJECT
  Q_PROPERTY(double AngleMin READ AngleMin WRITE SetAngleMin)
  Q_PROPERTY(double AngleMax READ AngleMax WRITE SetAngleMax)
  Q_PROPERTY(QColor KnobColor READ KnobColor WRITE SetKnobColor)
  Q_PROPERTY(QColor IndicatorColor READ IndicatorColor WRITE SetIndicatorColor)
  Q_PROPERTY(int IndicatorWidth READ IndicatorWidth WRITE SetIndicatorWidth)
  Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)
  Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
  Q_PROPERTY(int TickCount READ TickCount WRITE SetTickCount)
  Q_PROPERTY(QColor TickColor READ TickColor WRITE SetTickColor)
  Q_PROPERTY(bool ShowTicks READ ShowTicks WRITE SetShowTicks)
  Q_PROPERTY(bool ShowValue READ ShowValue WRITE SetShowValue)
  Q_PROPERTY(QString ValueFormat READ ValueFormat WRITE SetValueFormat)
  Q_PROPERTY(QColor ScaleColor READ ScaleColor WRITE SetScaleColor)
  Q_PROPERTY(bool KeepValueInside READ KeepValueInside WRITE SetKeepValueInside)

 public:
  explicit TPotentiometer(QWidget* parent = nullptr);

  double AngleMin() const { return angleMin_; }
  double AngleMax() const { return angleMax_; }
  QColor KnobColor() const { return knobColor_; }
  QColor IndicatorColor() const { return indicatorColor_; }
  int IndicatorWidth() const { return indicatorWidth_; }
  QColor BorderColor() const { return borderColor_; }
  int BorderWidth() const { return borderWidth_; }
  int TickCount() const { return tickCount_; }
  QColor TickColor() const { return tickColor_; }
  bool ShowTicks() const { return showTicks_; }
  bool ShowValue() const { return showValue_; }
  QString ValueFormat() const { return valueFormat_; }
  QColor ScaleColor() const { return scaleColor_; }
  bool KeepValueInside() const { return keepValueInside_; }

  // Normalised into [0, 360): 360 is stored as 0.
  void SetAngleMin(double value);
  void SetAngleMax(double value);
  void SetKnobColor(const QColor& value);
  void SetIndicatorColor(const QColor& value);
  void SetIndicatorWidth(int value);  // 1..6
  void SetBorderColor(const QColor& value);
  void SetBorderWidth(int value);  // 0..20
  void SetTickCount(int value);    // 2..100
  void SetTickColor(const QColor& value);
  void SetShowTicks(bool value);
  void SetShowValue(bool value);
  // printf-style with one floating argument; see value_format.h.
  void SetValueFormat(const QString& value);
  void SetScaleColor(const QColor& value);
  // The value text's top is kept at most one line above the bottom edge.
  void SetKeepValueInside(bool value);

  // The clockwise sweep in degrees, 360 when AngleMax - AngleMin normalises below 1.
  double Sweep() const;
  double ValueToAngle(double value) const;
  double AngleToValue(double angle) const;
  // The compass angle of a widget point about the centre.
  double AngleAt(int x, int y) const;
  // Position as the value text shows it.
  QString ValueText() const;

  QSize sizeHint() const override { return QSize(80, 80); }

 protected:
  void Render(Canvas& canvas, int width, int height) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  double angleMin_ = 225.0;
  double angleMax_ = 135.0;
  QColor knobColor_{0xC0, 0xC0, 0xC0};
  QColor indicatorColor_{0xFF, 0xFF, 0xFF};
  int indicatorWidth_ = 2;
  QColor borderColor_{0, 0, 0};
  int borderWidth_ = 2;
  int tickCount_ = 11;
  QColor tickColor_{0, 0, 0};
  bool showTicks_ = true;
  bool showValue_ = true;
  QString valueFormat_ = QStringLiteral("%.0f");
  QColor scaleColor_{0x80, 0x80, 0x80};
  bool keepValueInside_ = false;

  bool dragging_ = false;
  double lastAngle_ = 0;
};
