#pragma once
// An enemy turret beside the road. It takes the first allied unit that stays inside its
// detection sphere as its target and keeps it until the unit is gone (walking out of range does
// not release it), turns its barrel toward it and fires a homing projectile every fireRate
// seconds during play. A friendly turret never takes a target.

#include "engine/core/Scene.h"

class GameManager;
class TowerProjectile;
struct TAGKeys;

class Tower : public engine::Component {
  HW_COMPONENT(Tower, engine::Component)
 public:
  static void DeclareFields(engine::Fields<Tower>& f);

  engine::Ref<GameManager> gm;                            ///< the singleton at start, unless set
  bool isFriendlyTower = false;                           ///< never targets, never burns
  float targetRadius = 3.0f;                              ///< of the detection sphere, world units
  engine::Ref<engine::Transform> cannon;                  ///< the barrel that turns toward the target
  engine::Ref<engine::Transform> projectileSpawnpoint;    ///< where shots appear, and their facing
  engine::Ref<engine::Transform> target;                  ///< the unit being shot at, or none
  engine::Ref<TowerProjectile> projectile;                ///< the shot's template
  float fireRate = 0.5f;                                  ///< seconds between two shots

 protected:
  float nextFire = 0.0f;              ///< no shot until the game clock has passed this
  engine::Ref<TowerProjectile> tp;    ///< the shot fired last

 public:
  /// Turns `t` to look at `lookTarget`, world up as up; nothing without both or at zero distance.
  virtual void LookAtTarget(engine::Transform* t, engine::Transform* lookTarget);
  /// The detection sphere: a sphere collider on this object (added when missing) as a trigger of
  /// targetRadius. It only senses; the turret's body has colliders of its own.
  void Start() override;
  /// Fires one projectile at `shootAt` when the rate allows.
  virtual void SpawnProjectile(engine::Transform* shootAt);
  void OnTriggerStay(engine::Collider& other) override;
  void Update() override;

  const engine::Ref<TowerProjectile>& lastProjectile() const { return tp; }

 protected:
  const TAGKeys& Keys() const;
  bool InGameplay() const;
};
