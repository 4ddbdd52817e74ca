#include "game/units/FortressSight.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/units/RayReach.h"

bool FortressSight::InReach(const engine::Vec3& origin, float reach, engine::LayerMask layerMask, const std::string& tag) {
  const engine::Time& time = scene().time();
  if (frame_ != time.frameCount || fixedTime_ != time.fixedTime || tagChanges_ != scene().tagChanges() ||
      mask_ != layerMask.bits || tag_ != tag)
    Gather(layerMask, tag);
  // A hair beyond the ray's own reach: only what is surely out of reach is ruled out.
  const float r = RayReach::Beyond(reach);
  for (const Box& b : boxes_) {
    const engine::Vec3 nearest = glm::clamp(origin, b.min, b.max);
    const engine::Vec3 d = nearest - origin;
    if (glm::dot(d, d) <= r * r) return true;
  }
  return false;
}

bool FortressSight::Crosses(const engine::Vec3& origin, const engine::Vec3& direction, float reach) const {
  for (const Box& b : boxes_)
    if (RayReach::Enters(origin, direction, reach, b.min, b.max)) return true;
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
  scene().ForEachObjectOfType<engine::Collider>([&](engine::Collider& c) {
    if (!c.gameObject().CompareTag(tag)) return;
    Box b;
    if (physics->RayBounds(c, layerMask, b.min, b.max)) boxes_.push_back(b);
  });
}
