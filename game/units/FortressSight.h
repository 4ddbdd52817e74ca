#pragma once
// Where a unit could see a fortress from. Allied units that have not locked on yet cast a ray at
// every fortress of the node each frame, and in a crowd of thousands nearly all of them stand far
// out of reach, their rays crossing the enemy crowd for nothing. The boxes of the colliders
// tagged as fortresses, as the physics world holds them, are gathered once per frame, so a unit
// with none in reach casts no ray: the rays it skips are exactly those that could not have
// struck a fortress.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"

class FortressSight final : public engine::SceneSystem {
 public:
  explicit FortressSight(engine::Scene& scene) : SceneSystem(scene) {}
  static FortressSight& Of(engine::Scene& scene) { return scene.System<FortressSight>(); }

  /// False when no solid collider tagged `tag` on `layerMask`'s layers lies within `reach` of
  /// `origin`, so that no ray from there of that length can strike one; true otherwise.
  bool InReach(const engine::Vec3& origin, float reach, engine::LayerMask layerMask, const std::string& tag);
  /// Whether the ray from `origin` along `direction` (of any length but zero) for `reach` enters
  /// one of the boxes the last InReach looked at; a ray that enters none cannot end on one of
  /// those colliders. A zero direction casts no ray and enters nothing.
  bool Crosses(const engine::Vec3& origin, const engine::Vec3& direction, float reach) const;

 private:
  void Gather(engine::LayerMask layerMask, const std::string& tag);

  struct Box {
    engine::Vec3 min, max;
  };
  std::vector<Box> boxes_;  ///< reused every frame
  // What the boxes were gathered for; anything else gathers them again.
  int64_t frame_ = -1;
  float fixedTime_ = -1.0f;
  uint64_t tagChanges_ = 0;
  uint32_t mask_ = 0;
  std::string tag_;
};
