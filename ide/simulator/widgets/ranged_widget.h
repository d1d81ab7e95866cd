// Base of the widgets whose value (Position) lives inside MinValue..MaxValue:
// the knob and the light sensor. Changes under 1e-12 are ignored, and so are
// values that are not finite; the wheel steps a hundredth of the range per
// notch, a thousandth with Shift.
#pragma once

#include "ide/simulator/widgets/sim_widget.h"

class TRangedWidget : public TSimWidget {
  Q_OBJECT
  Q_PROPERTY(double Position READ Position WRITE SetPosition NOTIFY OnChange)
  Q_PROPERTY(double MinValue READ MinValue WRITE SetMinValue)
  Q_PROPERTY(double MaxValue READ MaxValue WRITE SetMaxValue)

 public:
  double Position() const { return position_; }
  double MinValue() const { return minimum_; }
  double MaxValue() const { return maximum_; }

  // Clamped to MinValue..MaxValue; a real change repaints and fires OnChange.
  void SetPosition(double value);
  // The bound is stored and Position pulled inside without OnChange.
  void SetMinValue(double value);
  void SetMaxValue(double value);
  // Both bounds at once, in the order that never lets one pass the other.
  void SetRange(double minimum, double maximum);

  // Position along the range, 0..1 (0 when the range is below 1e-12).
  double Fraction() const;

 signals:
  void OnChange(double position);

 protected:
  TRangedWidget(QWidget* parent, double maximum);
  void wheelEvent(QWheelEvent* event) override;

 private:
  bool SetBound(double& bound, double value);

  double position_ = 0;
  double minimum_ = 0;
  double maximum_;
};
