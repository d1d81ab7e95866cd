/*
 * Keeps a value clamped to a range for the ranged simulator widgets. SetPosition is the path that
 * emits OnChange, while bound changes re-clamp the position without emitting it. Non-finite input
 * and changes below 1e-12 are ignored.
 */
#include "ide/simulator/widgets/ranged_widget.h"

#include <QWheelEvent>

#include <cmath>

#include "ide/simulator/widgets/colors.h"

TRangedWidget::TRangedWidget(QWidget* parent, double maximum) : TSimWidget(parent), maximum_(maximum) {}

void TRangedWidget::SetPosition(double value) {
  if (!std::isfinite(value)) return;
  value = ClampFloat(value, minimum_, maximum_);
  if (std::fabs(value - position_) < 1e-12) return;
  position_ = value;
  Invalidate();
  emit OnChange(position_);
}

bool TRangedWidget::SetBound(double& bound, double value) {
  if (!std::isfinite(value) || std::fabs(value - bound) < 1e-12) return false;
  bound = value;
  position_ = ClampFloat(position_, minimum_, maximum_);
  Invalidate();
  return true;
}

void TRangedWidget::SetMinValue(double value) { SetBound(minimum_, value); }
void TRangedWidget::SetMaxValue(double value) { SetBound(maximum_, value); }

// Sets the bound that moves outward first, because each bound set re-clamps the position. Going
// from 0..100 to 200..300 raises the max before the min instead of clamping against 200..100.
void TRangedWidget::SetRange(double minimum, double maximum) {
  if (maximum >= maximum_) {
    SetMaxValue(maximum);
    SetMinValue(minimum);
  } else {
    SetMinValue(minimum);
    SetMaxValue(maximum);
  }
}

double TRangedWidget::Fraction() const {
  const double range = maximum_ - minimum_;
  return range < 1e-12 ? 0.0 : ClampFloat((position_ - minimum_) / range, 0.0, 1.0);
}

// One step per event, a hundredth of the range or a thousandth with Shift. Only the sign of the
// delta counts, and a zero delta steps down.
void TRangedWidget::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  const int notch = delta.y() != 0 ? delta.y() : delta.x();
  double step = (maximum_ - minimum_) / 100.0;
  if (event->modifiers() & Qt::ShiftModifier) step /= 10.0;
  SetPosition(position_ + (notch < 1 ? -step : step));
  event->accept();
}
