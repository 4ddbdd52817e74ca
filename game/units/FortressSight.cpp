#include "game/units/FortressSight.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace {
// Both tests lean toward "could strike": a fortress ray is only ruled out when it surely finds
// nothing.
/// A hair beyond a ray's own reach, so rounding never rules out what the ray would touch.
float Beyond(float reach) { return reach * 1.001f + 1e-4f; }

/// Whether the ray from `origin` along `direction` (of any length) for `reach` enters the box;
/// a zero direction, or no reach, casts no ray and enters nothing.
bool Enters(const engine::Vec3& origin, const engine::Vec3& direction, float reach, const engine::Vec3& min,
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

}  // namespace

bool FortressSight::InReach(const engine::Vec3& origin, float reach, engine::LayerMask layerMask, const std::string& tag) {
  const engine::Time& time = scene().time();
  if (frame_ != time.frameCount || fixedTime_ != time.fixedTime || tagChanges_ != scene().tagChanges() ||
      mask_ != layerMask.bits || tag_ != tag)
    Gather(layerMask, tag);
  // A hair beyond the ray's own reach: only what is surely out of reach is ruled out.
  const float r = Beyond(reach);
  for (const Box& b : boxes_) {
    const engine::Vec3 nearest = glm::clamp(origin, b.min, b.max);
    const engine::Vec3 d = nearest - origin;
    if (glm::dot(d, d) <= r * r) return true;
  }
  return false;
}

bool FortressSight::Crosses(const engine::Vec3& origin, const engine::Vec3& direction, float reach) const {
  for (const Box& b : boxes_)
    if (Enters(origin, direction, reach, b.min, b.max)) return true;
  return false;
}

void FortressSight::Gather(engine::LayerMask layerMask, const std::string& tag) {
  const engine::Time& time = scene().time();
  frame_ = time.frameCount;
  fixedTime_ = time.fixedTime;
  tagChanges_ = scene().tagChanges();
  mask_ = layerMask.bits;
  tag_ = tag;
  boxes_.clear();
  const engine::PhysicsWorld* physics = scene().FindSystem<engine::PhysicsWorld>();
  if (!physics) return;
  // Only the bodies on the asked-for layers, not every collider of the scene.
  physics->ForEachRayTarget(layerMask, [&](const engine::Collider& c, const engine::Vec3& min, const engine::Vec3& max) {
    if (c.gameObject().CompareTag(tag)) boxes_.push_back({min, max});
  });
}
