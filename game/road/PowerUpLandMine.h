#pragma once
// A land mine. A collectable one is picked up by the first allied unit that touches it; a
// placed one goes off under the first allied unit and makes its kill zone live.

#include "engine/render/ParticleSystem.h"
#include "game/road/PowerUp.h"

class PowerUpLandMineKillZone;

class PowerUpLandMine : public PowerUp {
  HW_COMPONENT(PowerUpLandMine, PowerUp)
 public:
  static void DeclareFields(engine::Fields<PowerUpLandMine>& f);

  engine::Ref<PowerUpLandMineKillZone> killZone;  ///< a child of the mine
  engine::Ref<engine::ParticleSystem> explosion;  ///< the blast's template

  void OnTriggerEnter(engine::Collider& other) override;
};
