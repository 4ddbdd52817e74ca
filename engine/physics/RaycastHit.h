#pragma once
#include "engine/core/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class SceneObject;
class Transform;

/// What a ray met. The pointers stay valid until the end of the frame; keep a Ref to hold on longer.
struct RaycastHit {
  Collider* collider = nullptr;     ///< the collider hit
  SceneObject* gameObject = nullptr;  ///< the collider's object
  Transform* transform = nullptr;   ///< the collider's transform
  Rigidbody* rigidbody = nullptr;   ///< the collider's rigid body, or nullptr
  Vec3 point{0, 0, 0};              ///< where the ray met the surface, world space
  Vec3 normal{0, 0, 0};             ///< the surface normal there
  float distance = 0.0f;            ///< from the ray's origin to `point`
};

}  // namespace engine
