#pragma once
// Easing curves over x in 0..1. Pure functions: tweens, the coin flight and the camera share them.

#include "engine/core/Math.h"
#include "game/util/EaseType.h"

namespace Utils {

class Easing {
 public:
  static float CircInOut(float x);
  static float CircOut(float x);
  /// Fast start, slow end.
  static float Cubic(float x);
  static float Linear(float x);
  /// Exactly 0 at x == 0, so a move that has not begun stays where it is.
  static float ExpoIn(float x);

  /// The curve `type` names; a type outside the declared ones returns `value` unchanged.
  static float Ease(float value, EaseType type);
  /// Each component on its own.
  static engine::Vec3 Ease(const engine::Vec3& value, EaseType type);
};

}  // namespace Utils
