/*
 * Turns an allied soldier into a giant and removes the pick-up.
 */
#include "game/road/PowerUpToGiant.h"

#include "engine/physics/Collider.h"
#include "game/units/NPC.h"

HW_REGISTER_COMPONENT(PowerUpToGiant);

void PowerUpToGiant::OnTriggerEnter(engine::Collider& other) {
  if (!isCollectable || !IsAllied(other)) return;
  NPC* unit = UnitOn(other);
  if (!unit) return;
  unit->mobType = MobType::NormalGiant;
  // Refilled first, so GiantScaleByHealth works from full health.
  unit->health = unit->maxHealth;
  unit->GiantScaleByHealth();
  scene().Destroy(gameObject());
}
