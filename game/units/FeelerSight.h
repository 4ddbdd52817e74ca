#pragma once
// What an allied unit's feelers could touch. Every allied unit casts three short rays each frame,
// and in a crowd of thousands most of them stand where no enemy, gate or fortress is within the
// feelers' reach, so all three rays find nothing. The boxes within which rays on the feelers'
// layers can strike a body are gathered once per frame from the physics world, into a grid over
// the road; a unit asks which boxes lie near it and casts only the rays whose path enters one.
//
// Why a skipped ray is exactly one that would have found nothing: rays see the bodies as the
// physics world placed them at its last step. Between two steps that world only loses bodies
// (removed colliders and bodies leave it at once) and never gains or moves one (new ones are
// placed, and moved transforms pushed, at the next step), so boxes gathered at any point of a
// frame hold everything a later ray in that frame can strike. A ray strikes a body only inside
// that body's box, and the boxes are grown past the ray's own tolerance.

#include <cstdint>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"

namespace engine {
class PhysicsWorld;
}

class FeelerSight final : public engine::SceneSystem {
 public:
  explicit FeelerSight(engine::Scene& scene) : SceneSystem(scene) {}
  static FeelerSight& Of(engine::Scene& scene) { return scene.System<FeelerSight>(); }

  /// Loads the boxes on `layerMask`'s layers that come within `reach` of `origin`; false when
  /// there are none, so that no ray from there of that length can strike anything.
  bool Near(const engine::Vec3& origin, float reach, engine::LayerMask layerMask);
  /// Whether the ray from `origin` along `direction` (of unit length or not) for `reach` enters
  /// one of the boxes Near loaded; only a ray that does can strike something. `origin` and the
  /// reach must be within those Near was asked for.
  bool MayStrike(const engine::Vec3& origin, const engine::Vec3& direction, float reach) const;

 private:
  struct Box {
    engine::Vec3 min, max;
  };
  void Gather(engine::LayerMask layerMask);
  void Index();

  std::vector<Box> boxes_;       ///< reused every frame
  std::vector<uint32_t> cells_;  ///< first item of each grid cell, and one past the last
  std::vector<uint32_t> items_;  ///< box numbers, by cell
  std::vector<uint32_t> near_;   ///< what the last Near found
  engine::Vec2 gridMin_{0, 0};   ///< x and z of the grid's corner
  float cell_ = 1.0f;
  int columns_ = 0, rows_ = 0;
  bool unbounded_ = false;  ///< a box without finite bounds: every cell is looked at
  // What the boxes were gathered for; anything else gathers them again.
  int64_t frame_ = -1;
  float fixedTime_ = -1.0f;
  uint32_t mask_ = 0;
  bool gathered_ = false;
};
