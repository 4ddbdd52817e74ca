#pragma once
// Seedable random numbers with the ranges the game is written against: the integer range
// excludes its upper bound, the float range includes both.

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 0x5eed) { SetSeed(seed); }
  void SetSeed(uint64_t seed);

  /// min <= n < max; min when max <= min.
  int Range(int min, int max);
  /// min <= x <= max (either order).
  float Range(float min, float max);
  /// 0 <= x <= 1.
  float value();
  /// A point inside (or on) the unit sphere.
  Vec3 insideUnitSphere();
  /// A point on the unit sphere.
  Vec3 onUnitSphere();
  /// A point inside (or on) the unit circle.
  Vec2 insideUnitCircle();
  /// 32 raw random bits.
  uint32_t NextUInt();

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
};

}  // namespace engine
