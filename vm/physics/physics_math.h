// Small 2-D vector arithmetic of the physics engine. Everything is 32-bit float;
// the library is built with -ffp-contract=off so that results do not depend on
// whether the compiler fuses multiplies and adds.
#pragma once

#include <cmath>
#include <cstdint>

#include "vm/number_rules.h"  // SaturateToInt32

constexpr float kPhysicsPi = 3.1415927f;
constexpr float kPhysicsTwoPi = 6.2831855f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;
constexpr float kMaxAngularSpeed = 12.566371f;  // 4 pi radians per second, the sprite-side limit
constexpr float kLargestFloat = 3.4028235e38f;

struct Vec2 {
  float x, y;
};

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
inline Vec2 operator*(float s, Vec2 a) { return {a.x * s, a.y * s}; }
inline float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
// Angular velocity w crossed with r: the velocity of a point at r from the centre.
inline Vec2 CrossScalar(float w, Vec2 r) { return {-w * r.y, w * r.x}; }
inline float LengthSquared(Vec2 a) { return a.x * a.x + a.y * a.y; }
inline float Length(Vec2 a) { return std::sqrt(LengthSquared(a)); }
// (x, y) -> (x cos - y sin, x sin + y cos)
inline Vec2 Rotate(float c, float s, Vec2 v) { return {v.x * c - v.y * s, v.x * s + v.y * c}; }
// The inverse rotation.
inline Vec2 RotateBack(float c, float s, Vec2 v) { return {v.x * c + v.y * s, -v.x * s + v.y * c}; }
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Min(float a, float b) { return a < b ? a : b; }
inline float Max(float a, float b) { return a > b ? a : b; }
inline bool IsFinite(float v) { return std::isfinite(v); }
inline bool IsFinite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Cosine and sine of an angle; exactly 0 needs no trigonometry.
inline void CosSin(float angle, float* c, float* s) {
  if (angle == 0.0f) {
    *c = 1.0f;
    *s = 0.0f;
  } else {
    *c = std::cos(angle);
    *s = std::sin(angle);
  }
}

// An angle outside [-pi, pi] is brought into it.
inline float WrapAngle(float angle) {
  if (angle >= -kPhysicsPi && angle <= kPhysicsPi) return angle;
  float r = std::fmod(angle + kPhysicsPi, kPhysicsTwoPi);
  if (r < 0.0f) r += kPhysicsTwoPi;
  return r - kPhysicsPi;
}
