#pragma once
// The two tests the unit senses use to rule a ray out before it is cast. Both lean toward
// "could strike": a ray is only skipped when it surely finds nothing.

#include <algorithm>

#include "engine/core/Math.h"

namespace RayReach {

/// A hair beyond a ray's own reach, so rounding never rules out what the ray would touch.
inline float Beyond(float reach) { return reach * 1.001f + 1e-4f; }

/// Whether the ray from `origin` along `direction` (of any length) for `reach` enters the box;
/// a zero direction, or no reach, casts no ray and enters nothing.
inline bool Enters(const engine::Vec3& origin, const engine::Vec3& direction, float reach, const engine::Vec3& min,
                   const engine::Vec3& max) {
  const float length = glm::length(direction);
  if (!(length > 1e-12f) || !(reach > 0.0f)) return false;
  const engine::Vec3 d = direction * (Beyond(reach) / length);
  float t0 = 0.0f, t1 = 1.0f;
  for (int axis = 0; axis < 3; ++axis) {
    if (d[axis] == 0.0f) {
      if (origin[axis] < min[axis] || origin[axis] > max[axis]) return false;
      continue;
    }
    float a = (min[axis] - origin[axis]) / d[axis], b = (max[axis] - origin[axis]) / d[axis];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace RayReach
