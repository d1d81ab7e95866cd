/*
 * Blends two colours channel by channel through the shared clamp and round-half-to-even helpers; a
 * NaN weight passes through ClampFloat unchanged and is then turned into 0.
 */
#include "ide/simulator/widgets/colors.h"

namespace {
int MixChannel(int a, int b, double t) { return ClampInt(RoundEven(a + (b - a) * t), 0, 255); }
}  // namespace

QColor MixColor(const QColor& a, const QColor& b, double t) {
  t = ClampFloat(t, 0.0, 1.0);
  if (t != t) t = 0.0;
  return QColor(MixChannel(a.red(), b.red(), t), MixChannel(a.green(), b.green(), t),
                MixChannel(a.blue(), b.blue(), t));
}
