/*
 * Gives pick-ups their game manager, their spin and the tests their trigger callbacks use to
 * recognise allied units.
 */
#include "game/road/PowerUp.h"

#include "engine/physics/Collider.h"
#include "game/core/GameManager.h"
#include "game/units/NPC.h"

HW_REGISTER_COMPONENT(PowerUp);

void PowerUp::DeclareFields(engine::Fields<PowerUp>& f) {
  f.Add("isCollectable", &PowerUp::isCollectable);
  f.Add("speed", &PowerUp::speed);
}

void PowerUp::Start() { gm = GameManager::Instance(scene()); }

// Goes through the virtual RotateSelf, so a subclass can change the spin without replacing Update.
void PowerUp::Update() { RotateSelf(); }

void PowerUp::RotateSelf() {
  if (isCollectable) transform().Rotate({0, speed * time().deltaTime, 0});
}

// Falls back on the default tag while gm is unset.
bool PowerUp::IsAllied(const engine::Collider& other) const {
  const std::string& allied = gm ? gm->tagKeys.TAG_ALLY : TAGKeys{}.TAG_ALLY;
  return other.gameObject().CompareTag(allied);
}

NPC* PowerUp::UnitOn(const engine::Collider& other) { return other.gameObject().GetComponent<NPC>(); }
