// Colour helpers, clamps and rounding shared by the simulator's widgets.
// Colours are 24-bit RGB; alpha is ignored on input and opaque on output.
#pragma once

#include <QColor>

#include <cmath>
#include <numbers>

// Each of red, green and blue becomes round(a + (b - a) * t), t clamped to 0..1.
QColor MixColor(const QColor& a, const QColor& b, double t);
inline QColor Lighten(const QColor& c, double t) { return MixColor(c, QColor(255, 255, 255), t); }
inline QColor Darken(const QColor& c, double t) { return MixColor(c, QColor(0, 0, 0), t); }

// Below low gives low, above high gives high (low is tested first, so a
// range with low > high yields low).
inline int ClampInt(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }
inline double ClampFloat(double value, double low, double high) {
  return value < low ? low : (value > high ? high : value);
}

// clamp(sin(x * pi) * 0.5 + 0.5, 0, 1): the blend of the bevels' rings and the domes' gradients.
inline double SineBlend(double x) { return ClampFloat(std::sin(x * std::numbers::pi) * 0.5 + 0.5, 0.0, 1.0); }

// Nearest integer, halves to the even neighbour; out-of-range and NaN values
// are pinned so the conversion is always defined.
inline int RoundEven(double value) {
  if (!(value > -2.0e9)) return value != value ? 0 : -2000000000;
  if (value > 2.0e9) return 2000000000;
  return static_cast<int>(std::nearbyint(value));
}
