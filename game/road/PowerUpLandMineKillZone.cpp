/*
 * Kills allied units inside a live zone and schedules the mine's removal. It does nothing until
 * PowerUpLandMine sets canBeActivated.
 */
#include "game/road/PowerUpLandMineKillZone.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/units/NPC.h"

HW_REGISTER_COMPONENT(PowerUpLandMineKillZone);

void PowerUpLandMineKillZone::DeclareFields(engine::Fields<PowerUpLandMineKillZone>& f) {
  f.Add("canBeActivated", &PowerUpLandMineKillZone::canBeActivated);
  f.Add("shouldDeleteParent", &PowerUpLandMineKillZone::shouldDeleteParent);
  f.Add("isAllied", &PowerUpLandMineKillZone::isAllied);
}

void PowerUpLandMineKillZone::OnTriggerStay(engine::Collider& other) {
  if (!canBeActivated) return;
  // The tag is read from the collider's own object, but the unit is looked up on the rigidbody it
  // belongs to.
  if (!isAllied && IsAllied(other))
    if (engine::Rigidbody* body = other.attachedRigidbody())
      if (NPC* unit = body->GetComponent<NPC>()) unit->OnDeath();
  // Independent of the kill test, so an allied zone's mine is removed too.
  if (shouldDeleteParent)
    if (engine::Transform* mine = transform().parent()) scene().Destroy(mine->gameObject(), kBlastTime);
}
