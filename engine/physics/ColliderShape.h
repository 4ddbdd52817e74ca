#pragma once
// What a collider asks the physics world to build: a plain description, compared each step so
// that designer fields changed at run time (a kill zone's radius, a box's size) take effect.

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

struct ColliderShape {
  enum class Kind : uint8_t { Box, Sphere, Capsule };

  Kind kind = Kind::Box;
  uint8_t axis = 1;           ///< capsules: 0 = x, 1 = y, 2 = z, in the collider's own axes
  bool isTrigger = false;
  Vec3 center{0, 0, 0};       ///< in the object's local space, before scaling
  Vec3 size{1, 1, 1};         ///< box: full size; sphere: x is the radius; capsule: x radius, y full height

  bool operator==(const ColliderShape&) const = default;
};

}  // namespace engine
