/*
 * A cubic curve mirrored about 0.5: 0.25 gives 0.0625, 0.75 gives 0.9375.
 */
#include "game/util/Ease.h"

float Ease::CubicInOut(float x) {
  if (x < 0.5f) return 4.0f * x * x * x;
  const float m = 2.0f - 2.0f * x;
  return 1.0f - m * m * m / 2.0f;
}
