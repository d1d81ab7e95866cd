/*
 * Implements the rotary knob. The ranged value maps linearly onto a clockwise compass sweep from
 * AngleMin, and dragging turns the knob by the pointer's change of angle about the widget centre.
 * Sweep, ValueToAngle, AngleToValue and AngleAt form the one mapping that press, move and Render
 * share. A press starts a drag and jumps to the pointer only when it points into the sweep; each
 * move then adds the wrapped angle change since the previous event. Render paints back to front,
 * ending with the value text.
 */
#include "ide/simulator/widgets/potentiometer.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ide/simulator/widgets/angles.h"
#include "ide/simulator/widgets/canvas.h"
#include "ide/simulator/widgets/colors.h"
#include "ide/simulator/widgets/value_format.h"

// The 100 passed to TRangedWidget is the default maximum. Resizing to the 80 by 80 hint gives a
// knob made outside a layout a size.
TPotentiometer::TPotentiometer(QWidget* parent) : TRangedWidget(parent, 100.0) { resize(sizeHint()); }

// Normalising first makes 360 and 0 equal. A non-finite angle, or one within 1e-12 of the current
// one, changes nothing and skips the redraw.
void TPotentiometer::SetAngleMin(double value) {
  value = NormaliseAngle(value);
  if (std::isfinite(value) && std::fabs(value - angleMin_) >= 1e-12) {
    angleMin_ = value;
    Invalidate();
  }
}

void TPotentiometer::SetAngleMax(double value) {
  value = NormaliseAngle(value);
  if (std::isfinite(value) && std::fabs(value - angleMax_) >= 1e-12) {
    angleMax_ = value;
    Invalidate();
  }
}

void TPotentiometer::SetKnobColor(const QColor& value) { Assign(knobColor_, value); }
void TPotentiometer::SetIndicatorColor(const QColor& value) { Assign(indicatorColor_, value); }
void TPotentiometer::SetIndicatorWidth(int value) { Assign(indicatorWidth_, ClampInt(value, 1, 6)); }
void TPotentiometer::SetBorderColor(const QColor& value) { Assign(borderColor_, value); }
void TPotentiometer::SetBorderWidth(int value) { Assign(borderWidth_, ClampInt(value, 0, 20)); }
void TPotentiometer::SetTickCount(int value) { Assign(tickCount_, ClampInt(value, 2, 100)); }
void TPotentiometer::SetTickColor(const QColor& value) { Assign(tickColor_, value); }
void TPotentiometer::SetShowTicks(bool value) { Assign(showTicks_, value); }
void TPotentiometer::SetShowValue(bool value) { Assign(showValue_, value); }
void TPotentiometer::SetValueFormat(const QString& value) { Assign(valueFormat_, value); }
void TPotentiometer::SetScaleColor(const QColor& value) { Assign(scaleColor_, value); }
void TPotentiometer::SetKeepValueInside(bool value) { Assign(keepValueInside_, value); }

// The defaults give 135 - 225 = -90, normalised to 270. Ends less than one degree apart give a
// full turn instead of a knob with no travel.
double TPotentiometer::Sweep() const {
  const double sweep = NormaliseAngle(angleMax_ - angleMin_);
  return sweep < 1 ? 360.0 : sweep;
}

// t is the value's share of the range, or 0 for an empty range. With 0..100 and the defaults, 50
// gives 0.5 * 270 + 225 = 360, which normalises to 0, straight up.
double TPotentiometer::ValueToAngle(double value) const {
  const double range = MaxValue() - MinValue();
  const double t = range < 1e-12 ? 0.0 : ClampFloat((value - MinValue()) / range, 0.0, 1.0);
  return NormaliseAngle(t * Sweep() + angleMin_);
}

// Dead-zone angles measure past the sweep and clamp to MaxValue. With the defaults, 180 lies 315
// along, which is over 270, so t is 1.
double TPotentiometer::AngleToValue(double angle) const {
  const double t = ClampFloat(NormaliseAngle(angle - angleMin_) / Sweep(), 0.0, 1.0);
  return MinValue() + t * (MaxValue() - MinValue());
}

// Screen y grows downward, so cy - y points up: straight above the centre is 0 and straight right
// is 90.
double TPotentiometer::AngleAt(int x, int y) const {
  const int cx = width() / 2;
  const int cy = height() / 2;
  return NormaliseAngle(std::atan2(double(x - cx), double(cy - y)) * 180.0 / std::numbers::pi);
}

QString TPotentiometer::ValueText() const { return FormatValue(valueFormat_, Position()); }

// A press in the dead zone still starts a drag and records its angle, but leaves the value alone
// until a move turns the knob.
void TPotentiometer::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  dragging_ = true;
  lastAngle_ = AngleAt(p.x(), p.y());
  if (NormaliseAngle(lastAngle_ - angleMin_) <= Sweep()) SetPosition(AngleToValue(lastAngle_));
}

void TPotentiometer::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const QPoint p = event->position().toPoint();
  const double angle = AngleAt(p.x(), p.y());
  // Wrap into -180..180 so that crossing the 0 line, e.g. from 350 to 10, counts as +20 and not
  // -340.
  double delta = angle - lastAngle_;
  while (delta > 180) delta -= 360;
  while (delta < -180) delta += 360;
  const double sweep = Sweep();
  // Turn from the knob's own angle rather than the pointer's, so grabbing away from the indicator
  // causes no jump.
  const double f = NormaliseAngle(ValueToAngle(Position()) + delta);
  const double along = NormaliseAngle(f - angleMin_);
  if (along <= sweep) {
    SetPosition(AngleToValue(f));
  } else if (along < sweep + (360 - sweep) / 2) {
    SetPosition(MaxValue());
  } else {
    SetPosition(MinValue());
  }
  // Updated even after a snap, so the next delta starts from where the pointer really is.
  lastAngle_ = angle;
}

void TPotentiometer::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

// r leaves room for the ticks, k is the face inside the border, and inner sizes the hub. For an 80
// by 80 knob with border 2: r = 40 - 10 = 30, k = 28, inner = 24.
void TPotentiometer::Render(Canvas& canvas, int w, int h) {
  const QColor bg = ParentColor();
  const int cx = w / 2;
  const int cy = h / 2;
  const int margin = showTicks_ ? 10 : 4;
  const int r = std::min(w, h) / 2 - margin;
  canvas.Fill(bg);
  if (r <= 3) return;
  const int k = std::max(2, r - borderWidth_);
  const int inner = k < 5 ? 1 : k - 4;
  const QColor dark = Darken(knobColor_, 0.4);
  const QColor light = Lighten(knobColor_, 0.45);
  const double sweep = Sweep();

  if (showTicks_ && tickCount_ > 1) {
    for (int i = 0; i < tickCount_; ++i) {
      const double a = NormaliseAngle(double(i) / (tickCount_ - 1) * sweep + angleMin_);
      const bool major = i == 0 || i == tickCount_ - 1 || i == tickCount_ / 2;
      canvas.Line(CompassPoint(cx, cy, r + 2, a), CompassPoint(cx, cy, r + 7, a), tickColor_, major ? 2 : 1);
    }
  }
  if (showTicks_) {
    const int n = std::max(10, RoundEven(sweep * 0.5));
    for (int i = 1; i <= n; ++i) {
      const QPoint p = CompassPoint(cx, cy, r + 1, NormaliseAngle(double(i) / n * sweep + angleMin_));
      canvas.Pixel(p.x(), p.y(), scaleColor_);
      canvas.Pixel(p.x() + 1, p.y(), scaleColor_);
      canvas.Pixel(p.x(), p.y() + 1, scaleColor_);
    }
  }

  canvas.FillCircle(cx + 2, cy + 3, r, MixColor(bg, Qt::black, 0.12));
  canvas.FillCircle(cx + 1, cy + 2, r, MixColor(bg, Qt::black, 0.18));
  canvas.FillCircle(cx, cy, r, borderColor_);

  const int rim = ClampInt(std::max(borderWidth_, 4), 2, 16);
  const QColor rimDark = Darken(borderColor_, 0.3);
  const QColor rimLight = Lighten(borderColor_, 0.5);
  for (int i = 0; i < rim; ++i) {
    canvas.FillCircle(cx, cy, r - i, MixColor(rimDark, rimLight, SineBlend(double(i) / (rim - 1) - 0.3)));
  }

  // The face is up to 60 circles drawn largest first, each smaller one shifted further up and
  // left, which shades it like a dome.
  const int m = ClampInt(k, 4, 60);
  for (int j = m; j >= 1; --j) {
    const double t = double(j) / m;
    const int shift = RoundEven(k * 0.125 * (1 - t));
    canvas.FillCircle(cx - shift, cy - shift, RoundEven(k * t), MixColor(dark, light, SineBlend(t - 0.25)));
  }

  if (k > 12) {
    for (int line = 1; line <= 36; ++line) {
      const double a = line * 10.0;
      const QColor c = line % 2 == 1 ? MixColor(knobColor_, Qt::white, 0.08) : MixColor(knobColor_, Qt::black, 0.12);
      canvas.Line(CompassPoint(cx, cy, k - 6, a), CompassPoint(cx, cy, k - 2, a), c, 1);
    }
  }

  if (inner > 4) {
    canvas.FillCircle(cx, cy, inner / 3, Darken(knobColor_, 0.15));
    canvas.FillCircle(cx, cy, inner / 3 - 1, Lighten(knobColor_, 0.1));
    if (inner / 3 > 3) {
      canvas.FillCircle(cx - inner / 9, cy - inner / 9, std::max(1, inner / 9), MixColor(knobColor_, Qt::white, 0.5));
    }
  }

  // Drawn only when the hub and the face edge leave some length for it. The wider, darker copy one
  // pixel down and right is its shadow.
  const int r1 = inner / 3 + 2;
  const int r2 = k - 3;
  if (r1 < r2) {
    const double a = ValueToAngle(Position());
    const QPoint from = CompassPoint(cx, cy, r1, a);
    const QPoint to = CompassPoint(cx, cy, r2, a);
    canvas.Line(from + QPoint(1, 1), to + QPoint(1, 1), MixColor(knobColor_, Qt::black, 0.35), indicatorWidth_ + 1);
    canvas.Line(from, to, indicatorColor_, indicatorWidth_);
    canvas.FillCircle(to.x(), to.y(), std::max(1, indicatorWidth_), Lighten(indicatorColor_, 0.3));
  }

  if (k > 8) {
    canvas.FillCircle(cx - k / 4, cy - k / 4, std::max(2, k / 4), MixColor(knobColor_, Qt::white, 0.18));
    canvas.FillCircle(cx - k / 3, cy - k / 3, std::max(1, k / 6), MixColor(knobColor_, Qt::white, 0.4));
  }

  if (showValue_) {
    const int lineHeight = LineHeight(font());
    // With KeepValueInside the top rises so one line fits. At 70 high with 14-pixel lines, 35 + 25
    // + 10 + 2 = 72 is limited to 56.
    int top = cy + r + margin + 2;
    if (keepValueInside_) top = std::min(top, h - lineHeight);
    canvas.Text({0, top, w, top + lineHeight}, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                ValueText(), font(), tickColor_);
  }
}
