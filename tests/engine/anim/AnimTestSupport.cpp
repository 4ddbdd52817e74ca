/*
 * Registers Tint's colour as an animatable property of four floats during static initialization,
 * with a setter that counts its writes for the tests.
 */
#include "AnimTestSupport.h"

#include "engine/anim/AnimatedProperties.h"

namespace {
[[maybe_unused]] const bool registered = [] {
  engine::AnimatedProperties::Register<Tint>(
      "color", "rgba",
      [](const Tint& t, float* v) { v[0] = t.color.r, v[1] = t.color.g, v[2] = t.color.b, v[3] = t.color.a; },
      [](Tint& t, const float* v) {
        t.color = {v[0], v[1], v[2], v[3]};
        ++t.writes;
      });
  return true;
}();
}  // namespace
