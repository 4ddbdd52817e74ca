#pragma once
// A turret's shot: flies at its target, always toward where the target is now, and strikes the
// first unit whose volume it stays in. It is spent on any unit, of either side; only a unit of
// the side it is aimed at is harmed. It lives destroyTime seconds at most, so a turret firing
// every fireRate seconds never has more than destroyTime / fireRate of them in the air.

#include "engine/core/Scene.h"

class TowerProjectile : public engine::Component {
  HW_COMPONENT(TowerProjectile, engine::Component)
 public:
  static void DeclareFields(engine::Fields<TowerProjectile>& f);

  float destroyTime = 1.5f;  ///< seconds it lives
  bool isAllied = false;     ///< strikes units tagged "Enemy"; otherwise units tagged "Allied"
  float speed = 2.0f;        ///< world units per second
  engine::Ref<engine::Transform> target;  ///< set by the turret; once it is gone the shot hangs until it expires

  /// One frame of homing flight.
  virtual void Move();
  void Start() override;
  void Update() override;
  void OnTriggerStay(engine::Collider& other) override;
};
