/*
 * Turns linear progress into eased progress; each curve maps 0 to 0 and 1 to 1, and the selector
 * picks one by type.
 */
#include "game/util/Easing.h"

#include <cmath>

namespace Utils {

float Easing::CircInOut(float x) {
  // For x = 0.3 this is (1 - 0.8) / 2 = 0.1; the other half mirrors it, 0.7 giving 0.9.
  if (x < 0.5f) return (1.0f - std::sqrt(1.0f - (2.0f * x) * (2.0f * x))) / 2.0f;
  const float m = 2.0f - 2.0f * x;
  return (std::sqrt(1.0f - m * m) + 1.0f) / 2.0f;
}

// A negative x puts a negative number under the root and yields NaN.
float Easing::CircOut(float x) { return std::sqrt(1.0f - (x - 1.0f) * (x - 1.0f)); }

float Easing::Cubic(float x) {
  const float m = 1.0f - x;
  return 1.0f - m * m * m;
}

float Easing::Linear(float x) { return x; }

// Without the zero case, x = 0 would give 2^-10, about 0.001.
float Easing::ExpoIn(float x) { return x == 0.0f ? 0.0f : std::exp2(10.0f * x - 10.0f); }

float Easing::Ease(float value, EaseType type) {
  switch (type) {
    case EaseType::CircInOut: return CircInOut(value);
    case EaseType::CircOut: return CircOut(value);
    case EaseType::Cubic: return Cubic(value);
    case EaseType::Linear: return Linear(value);
    case EaseType::ExpoIn: return ExpoIn(value);
  }
  return value;
}

engine::Vec3 Easing::Ease(const engine::Vec3& value, EaseType type) {
  return {Ease(value.x, type), Ease(value.y, type), Ease(value.z, type)};
}

}  // namespace Utils
