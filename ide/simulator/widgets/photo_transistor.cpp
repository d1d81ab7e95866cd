/*
 * Draws a light sensor whose lens, glow, rays and side level bar follow Fraction(), and lets a
 * vertical drag change Position(). Layout turns the widget size and the glow size into body and
 * lens geometry. Render and the LensCentre and LensRadius queries all use Layout, so the reported
 * lens matches the painted one.
 */
#include "ide/simulator/widgets/photo_transistor.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "ide/simulator/widgets/angles.h"
#include "ide/simulator/widgets/canvas.h"
#include "ide/simulator/widgets/colors.h"
#include "ide/simulator/widgets/value_format.h"

TPhotoTransistor::TPhotoTransistor(QWidget* parent) : TRangedWidget(parent, 4095.0) { resize(sizeHint()); }

void TPhotoTransistor::SetBodyColor(const QColor& value) { Assign(bodyColor_, value); }
void TPhotoTransistor::SetLensColor(const QColor& value) { Assign(lensColor_, value); }
void TPhotoTransistor::SetBorderColor(const QColor& value) { Assign(borderColor_, value); }
void TPhotoTransistor::SetBorderWidth(int value) { Assign(borderWidth_, ClampInt(value, 0, 10)); }
void TPhotoTransistor::SetShowValue(bool value) { Assign(showValue_, value); }
void TPhotoTransistor::SetValueFormat(const QString& value) { Assign(valueFormat_, value); }
void TPhotoTransistor::SetShowRays(bool value) { Assign(showRays_, value); }
void TPhotoTransistor::SetGlowEnabled(bool value) { Assign(glowEnabled_, value); }
void TPhotoTransistor::SetGlowSize(int value) { Assign(glowSize_, ClampInt(value, 0, 12)); }

QColor TPhotoTransistor::CurrentLensColor() const {
  // Level 0 gives the lens darkened by 60%, level 1 gives it lightened by 50%, and levels in
  // between blend straight between the two.
  return MixColor(Darken(lensColor_, 0.6), Lighten(lensColor_, 0.5), Fraction());
}

// The lens centre sits at 30% of the height, but low enough for glow + lens + 4 to fit above it.
// The body top is half a lens radius lower, so the lens overlaps it, and the body shrinks when it
// plus 14 pixels would pass h - 16. At 60x120 with glow 4: the body is 33 wide from x 14, the lens
// has radius 14 at y 36, the body top is 43, and the height of 54 is cut to 47.
TPhotoTransistor::Geometry TPhotoTransistor::Layout(int w, int h) const {
  Geometry g{};
  const int cx = w / 2;
  g.bw = std::max(16, RoundEven(w * 0.55));
  g.bh = std::max(20, RoundEven(h * 0.45));
  g.bx = cx - g.bw / 2;
  g.lr = g.bw / 2 > 7 ? g.bw / 2 - 2 : 6;
  g.ly = std::max(RoundEven(h * 0.3), glowSize_ + g.lr + 4);
  g.by = g.ly + g.lr / 2;
  if (h - 16 < g.by + g.bh + 14) g.bh = h - g.by > 45 ? h - g.by - 30 : 16;
  return g;
}

// max(1, ...) keeps a zero-sized widget inside Layout's minimums, which keep the radius at 6 or
// more.
QPoint TPhotoTransistor::LensCentre() const {
  return QPoint(std::max(1, width()) / 2, Layout(std::max(1, width()), std::max(1, height())).ly);
}

int TPhotoTransistor::LensRadius() const { return Layout(std::max(1, width()), std::max(1, height())).lr; }

void TPhotoTransistor::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Each move is measured from the press point and the position at that moment, not from the
  // previous move.
  dragging_ = true;
  dragStartY_ = event->position().toPoint().y();
  dragStartPosition_ = Position();
}

void TPhotoTransistor::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  // A drag over the widget height (at least 20 pixels) covers the full range, upward increases the
  // value, and Shift divides by 10: a range of 1000 on a 120-pixel widget moves 8.33 per pixel, or
  // 0.833 with Shift.
  double step = (MaxValue() - MinValue()) / std::max(20, height());
  if (event->modifiers() & Qt::ShiftModifier) step /= 10.0;
  SetPosition(dragStartPosition_ + (dragStartY_ - event->position().toPoint().y()) * step);
}

void TPhotoTransistor::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

void TPhotoTransistor::Render(Canvas& canvas, int w, int h) {
  const QColor bg = ParentColor();
  const int cx = w / 2;
  const double level = Fraction();
  const Geometry g = Layout(w, h);
  const int lr = g.lr;
  const int ly = g.ly;
  const QColor lc = CurrentLensColor();

  canvas.Fill(bg);
  // Glow appears above a 5% level and rays above 25%, both stronger as the level rises.
  if (glowEnabled_ && level > 0.05) {
    for (int i = glowSize_; i >= 1; --i) {
      const double t = (1.0 - double(i) / glowSize_) * level * 0.2;
      canvas.FillCircle(cx, ly, lr + i + 1, MixColor(bg, Lighten(lensColor_, 0.4), t));
    }
  }
  if (showRays_ && level > 0.25) {
    const int rl = std::max(4, RoundEven(lr * 0.8 * level));
    const QColor ray = MixColor(bg, Lighten(lensColor_, 0.6), level * 0.35);
    for (int k = 1; k <= 8; ++k) {
      // Eight angles 45 apart, 67.5 through 382.5; each ray starts lr + 3 plus 30% of its length
      // from the centre.
      const double a = 45.0 * k + 22.5;
      canvas.Line(CompassPoint(cx, ly, RoundEven(rl * 0.3) + lr + 3, a), CompassPoint(cx, ly, rl + lr + 3, a), ray, 1);
    }
  }

  const Box body{g.bx, g.by, g.bx + g.bw, g.by + g.bh};
  canvas.FillRoundRect(body.Moved(2, 2), 6, MixColor(bg, Qt::black, 0.15));
  const Box frame = body.Shrunk(-borderWidth_);
  canvas.FillRoundRect(frame, 8, borderColor_);
  // The ring count is the border width, but at least 3 and at most 10.
  const int rings = ClampInt(std::max(borderWidth_, 3), 2, 10);
  for (int i = 0; i < rings; ++i) {
    const double s = SineBlend(double(i) / std::max(1, rings - 1) - 0.3);
    canvas.FillRoundRect(frame.Shrunk(i), 7, MixColor(Darken(borderColor_, 0.3), Lighten(borderColor_, 0.5), s));
  }

  // One 2-pixel band per row, up to 40 bands, lightest at the top and darkest about three quarters
  // of the way down.
  const int bands = ClampInt(g.bh, 4, 40);
  for (int i = 0; i < bands; ++i) {
    const double t = double(i) / std::max(1, bands - 1);
    const int top = g.by + RoundEven(g.bh * t);
    canvas.FillRect({body.left, top, body.right, top + 2},
                    MixColor(Darken(bodyColor_, 0.3), Lighten(bodyColor_, 0.25), 1 - SineBlend(t - 0.25)));
  }
  canvas.FillRoundRect({g.bx + 2, g.by + 1, g.bx + g.bw - 2, g.by + 4}, 3, MixColor(bodyColor_, Qt::white, 0.12));
  canvas.FillCircle(g.bx + 6, g.by + g.bh - 6, 3, MixColor(bodyColor_, Qt::white, 0.1));

  canvas.FillCircle(cx + 1, ly + 1, lr, MixColor(bg, Qt::black, 0.2));
  canvas.FillCircle(cx, ly, lr, Darken(borderColor_, 0.1));
  const int dome = ClampInt(lr, 4, 40);
  // Dome discs are drawn from the full radius inward, each shifted up-left by up to lr/6, darker
  // at the rim and lighter toward the shifted centre.
  for (int j = dome; j >= 1; --j) {
    const double t = double(j) / dome;
    const int shift = RoundEven(lr / 6.0 * (1 - t));
    canvas.FillCircle(cx - shift, ly - shift, RoundEven(lr * t) - 1,
                      MixColor(Darken(lc, 0.35), Lighten(lc, 0.3), 1 - SineBlend(t - 0.25)));
  }
  if (lr > 4) canvas.FillCircle(cx, ly, std::max(2, lr / 3), MixColor(lc, Qt::white, level * 0.5));
  if (lr > 6) {
    canvas.FillCircle(cx - lr / 4, ly - lr / 4, std::max(2, lr / 3), MixColor(lc, Qt::white, level * 0.15 + 0.15));
    canvas.FillCircle(cx - lr / 3, ly - lr / 3, std::max(1, lr / 5), MixColor(lc, Qt::white, level * 0.3 + 0.4));
  }

  // Three legs hang below the body, with a pitch of at least the leg width plus 4 so that they
  // never touch.
  const int lw = std::max(2, g.bw / 8);
  const int ll = std::max(8, RoundEven(h * 0.12));
  const int pitch = std::max(lw + 4, g.bw / 3);
  const int y0 = g.by + g.bh;
  const QColor grey(0x80, 0x80, 0x80);
  for (const int centre : {cx - pitch, cx, cx + pitch}) {
    const int left = centre - lw / 2;
    canvas.FillRoundRect({left, y0, left + lw, y0 + ll}, 1, Lighten(grey, 0.3));
    canvas.Line({left, y0 + 1}, {left, y0 + ll - 1}, Lighten(grey, 0.55), 1);
  }

  const int lh = std::max(4, RoundEven(h * 0.5));
  // A 6-pixel track at the right edge, half the height and centred on the lens row, fills from the
  // bottom in proportion to the level, e.g. 30 of 60 pixels at level 0.5.
  const Box track{w - 10, ly - lh / 2, w - 4, ly - lh / 2 + lh};
  canvas.FillRoundRect(track, 2, MixColor(bg, Qt::black, 0.2));
  if (level > 0.01) {
    const int filled = RoundEven(lh * level);
    canvas.FillRoundRect({track.left, track.bottom - filled, track.right, track.bottom}, 2,
                         MixColor(Darken(lensColor_, 0.2), Lighten(lensColor_, 0.5), level));
  }

  if (showValue_) {
    QFont small = font();
    small.setPointSize(7);
    const int lineHeight = LineHeight(small);
    // The text goes below the legs, but is pulled up to stay inside the bottom edge.
    const int top = std::min(h - lineHeight - 2, y0 + ll + 2);
    canvas.Text({0, top, w, top + lineHeight}, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                FormatValue(valueFormat_, Position()), small, MixColor(bg, Qt::white, 0.7));
  }
}
