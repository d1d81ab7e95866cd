/*
 * Paints a round LED as discs layered over one another: background, glow rings when lit, a stacked
 * drop shadow, the border disc, bevel rings, a dark rim, a gradient dome and highlights. Render
 * takes every body colour from EffectiveColor, so IsOn changes both the tone and whether the glow
 * and the lower glint appear.
 */
#include "ide/simulator/widgets/led_indicator.h"

#include <algorithm>

#include "ide/simulator/widgets/canvas.h"
#include "ide/simulator/widgets/colors.h"

TLedIndicator::TLedIndicator(QWidget* parent) : TSimWidget(parent) { resize(sizeHint()); }

void TLedIndicator::SetIsOn(bool value) { Assign(isOn_, value); }
void TLedIndicator::SetLedColor(const QColor& value) { Assign(ledColor_, value); }
void TLedIndicator::SetBorderColor(const QColor& value) { Assign(borderColor_, value); }
void TLedIndicator::SetBorderWidth(int value) { Assign(borderWidth_, ClampInt(value, 0, 20)); }
void TLedIndicator::SetBevelSize(int value) { Assign(bevelSize_, ClampInt(value, 0, 24)); }
void TLedIndicator::SetGlowEnabled(bool value) { Assign(glowEnabled_, value); }
void TLedIndicator::SetGlowSize(int value) { Assign(glowSize_, ClampInt(value, 0, 12)); }

QColor TLedIndicator::EffectiveColor() const {
  // Off with the default green: mixing gives (49, 122, 42), and darkening that gives (34, 85, 29).
  return isOn_ ? ledColor_ : Darken(MixColor(ledColor_, QColor(70, 65, 60), 0.7), 0.3);
}

void TLedIndicator::Render(Canvas& canvas, int w, int h) {
  const QColor bg = ParentColor();
  const int x = w / 2;
  const int y = h / 2;
  canvas.Fill(bg);
  // Half the shorter side less one, then less the glow width so the glow rings out to r + glowSize
  // stay inside; at 24x24 with glow 4, r = 7.
  int r = std::min(w, h) / 2 - 1;
  if (glowEnabled_) r -= glowSize_;
  if (r < 2) return;
  const int inner = std::max(1, r - borderWidth_);
  const QColor g = EffectiveColor();
  const QColor dark = Darken(g, 0.55);
  const QColor light = Lighten(g, 0.35);
  const QColor deep = Darken(g, 0.25);
  const QColor hi = Lighten(g, 0.55);

  if (glowEnabled_ && isOn_) {
    for (int n = glowSize_; n >= 1; --n) {
      // Outermost ring first so the inner rings cover it; glowSize 4 gives weights 0.1, 0.1375,
      // 0.175 and 0.2125 going inward.
      canvas.FillCircle(x, y, r + n, MixColor(bg, Lighten(g, 0.3), (1.0 - double(n) / glowSize_) * 0.15 + 0.1));
    }
  }
  canvas.FillCircle(x + 2, y + 2, r, MixColor(bg, Qt::black, 0.08));
  canvas.FillCircle(x + 1, y + 2, r - 1, MixColor(bg, Qt::black, 0.12));
  canvas.FillCircle(x + 1, y + 1, r, MixColor(bg, Qt::black, 0.18));
  canvas.FillCircle(x, y, r, borderColor_);

  if (bevelSize_ > 0) {
    // At least 2 rings, so n - 1 is never zero.
    const int n = ClampInt(bevelSize_, 2, 24);
    for (int i = 0; i < n; ++i) {
      canvas.FillCircle(x, y, r - borderWidth_ - i, MixColor(dark, light, SineBlend(double(i) / (n - 1) - 0.3)));
    }
  }

  // The dome radius uses the unclamped bevel size; at the default 24x24, d = 5 - 6 = -1, so only
  // the bevel rings show.
  const int d = inner - bevelSize_;
  if (d > 2) {
    canvas.FillCircle(x, y, d, MixColor(deep, Qt::black, 0.25));
    canvas.FillCircle(x, y, d - 1, MixColor(deep, Qt::black, 0.1));
  }
  if (d > 3) {
    const int steps = ClampInt(inner / 2, 10, 48);
    for (int n = steps; n >= 1; --n) {
      const double t = 1.0 - double(n) / steps;
      const int shift = RoundEven(t * d / -5.0);
      canvas.FillCircle(x + shift, y + shift, RoundEven((d - 2) * double(n) / steps), MixColor(deep, hi, t));
    }
  }
  if (isOn_ && d > 6) canvas.FillCircle(x + d / 5, y + d / 3, d / 6, MixColor(g, Qt::white, 0.15));
  if (d > 4) {
    canvas.FillCircle(x - d / 4, y - d / 4, std::max(2, d / 3), MixColor(g, Qt::white, isOn_ ? 0.35 : 0.15));
    canvas.FillCircle(x - d / 3, y - d / 3, d / 5, MixColor(g, Qt::white, isOn_ ? 0.75 : 0.30));
  }
}
