// Compass angles: degrees, 0 up, growing clockwise.
#pragma once

#include <cmath>

// Into [0, 360).
inline double NormaliseAngle(double degrees) {
  double a = std::fmod(degrees, 360.0);
  if (a < 0) a += 360.0;
  return a >= 360.0 ? 0.0 : a;
}
