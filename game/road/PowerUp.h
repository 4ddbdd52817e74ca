#pragma once
// Base of the pick-ups on the road: a collectable one spins in place until a unit takes it.

#include "engine/core/Scene.h"

class GameManager;
class NPC;

class PowerUp : public engine::Component {
  HW_COMPONENT(PowerUp, engine::Component)
 public:
  static void DeclareFields(engine::Fields<PowerUp>& f);

  bool isCollectable = false;   ///< can be collected, and spins
  float speed = 6.0f;           ///< spin, degrees per second
  engine::Ref<GameManager> gm;  ///< set at start

  void Start() override;
  void Update() override;

  virtual void RotateSelf();

 protected:
  /// The collider's object carries the allied units' tag.
  bool IsAllied(const engine::Collider& other) const;
  /// The unit on the collider's own object, or nullptr.
  static NPC* UnitOn(const engine::Collider& other);
};
