#pragma once
// A flame thrower beside the road: no target and no projectiles. From its start it keeps a fixed
// rhythm in every game state, off for flameSeconds, then on for flameSeconds, and while it is on
// it burns every allied unit inside its trigger volume (the volume comes with the template). The
// flame's particles follow the rhythm during play. A friendly one burns nobody.

#include "engine/render/ParticleSystem.h"
#include "game/road/Tower.h"

class TowerFlame : public Tower {
  HW_COMPONENT(TowerFlame, Tower)
 public:
  static void DeclareFields(engine::Fields<TowerFlame>& f);

  engine::Ref<engine::ParticleSystem> flameParticle;  ///< the flame
  float flameSeconds = 1.0f;                          ///< length of one on and of one off phase

 private:
  bool isActive = false;  ///< the flame is burning

 public:
  void Start() override;
  void OnTriggerStay(engine::Collider& other) override;
  void Update() override;

  /// Off for flameSeconds, on for flameSeconds, then the same again, for as long as the turret lives.
  engine::Sequence TimedFire();

  bool burning() const { return isActive; }
};
