#pragma once
// One tile of the background grid. Its item slots hold the decorations the background drew for
// it; a slot over the road is switched off so nothing grows through the road.

#include <vector>

#include "engine/core/Scene.h"

class BGElement : public engine::Component {
  HW_COMPONENT(BGElement, engine::Component)
 public:
  static void DeclareFields(engine::Fields<BGElement>& f);

  /// Item slots, direct children of the tile: showing them all again re-activates the tile's
  /// direct children, so a slot nested deeper would stay hidden once the road had covered it.
  std::vector<engine::Ref<engine::Transform>> spawnPoints;
  /// World units around a slot that must be clear of the road as well, so that a broad item
  /// beside the road does not hang over it; 0 tests the slot's own point only.
  float roadClearance = 0.0f;

  /// Shows every slot again, then hides each one that stands on the road as the physics world
  /// saw it at its last step.
  void UpdateItemsByRoad();
  /// Whether a short ray through `rayPosition` along the tile's up axis meets the road.
  virtual bool CastARay(const engine::Vec3& rayPosition, bool debugMode);

 private:
  bool OnRoad(const engine::Transform& slot);
};
