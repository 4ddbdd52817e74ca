#pragma once
// The blast area of a land mine. Once its mine goes off it is live: for the next tenth of a
// second every allied unit inside is destroyed, then mine and zone are gone. An allied zone
// harms nobody.

#include "game/road/PowerUp.h"

class PowerUpLandMineKillZone : public PowerUp {
  HW_COMPONENT(PowerUpLandMineKillZone, PowerUp)
 public:
  static void DeclareFields(engine::Fields<PowerUpLandMineKillZone>& f);

  bool canBeActivated = false;      ///< the zone is live
  bool shouldDeleteParent = false;  ///< remove the mine once the zone has fired
  bool isAllied = false;            ///< harms nobody

  /// Seconds the live zone lasts before its mine is removed.
  static constexpr float kBlastTime = 0.1f;

  void OnTriggerStay(engine::Collider& other) override;
};
