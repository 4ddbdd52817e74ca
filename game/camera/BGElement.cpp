#include "game/camera/BGElement.h"

#include "engine/core/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/util/TransformEx.h"

HW_REGISTER_COMPONENT(BGElement);

namespace {
// The ray starts this far below the slot and reaches a little above it, so it meets a road
// surface whether the road lies a little above or below the ground.
constexpr float kRayDrop = 2.3f;
constexpr float kRayLength = 3.0f;
}  // namespace

void BGElement::DeclareFields(engine::Fields<BGElement>& f) {
  f.Add("spawnPoints", &BGElement::spawnPoints);
  f.Add("roadClearance", &BGElement::roadClearance);
}

void BGElement::UpdateItemsByRoad() {
  TransformEx::EnableAll(transform());
  for (const engine::Ref<engine::Transform>& slot : spawnPoints) {
    if (!slot) continue;
    if (OnRoad(*slot)) slot->gameObject().SetActive(false);
  }
}

bool BGElement::OnRoad(const engine::Transform& slot) {
  const engine::Vec3 p = slot.position();
  if (CastARay(p, true)) return true;
  if (roadClearance <= 0.0f) return false;
  const engine::Vec3 across = transform().right() * roadClearance;
  const engine::Vec3 along = transform().forward() * roadClearance;
  return CastARay(p + across, true) || CastARay(p - across, true) || CastARay(p + along, true) ||
         CastARay(p - along, true);
}

bool BGElement::CastARay(const engine::Vec3& rayPosition, bool /*debugMode*/) {
  // debugMode would draw the ray in an editor's scene view; the game has no such view.
  const engine::Vec3 direction = transform().up();
  const engine::LayerMask road = engine::LayerMask::Of({engine::Layers::Water});
  const engine::Vec3 origin = rayPosition - engine::Vec3{0.0f, kRayDrop, 0.0f};
  return scene().System<engine::PhysicsWorld>().Raycast(origin, direction, kRayLength, road).has_value();
}
