#include "game/road/TowerFlame.h"

#include "engine/physics/Collider.h"
#include "game/core/GameManager.h"
#include "game/units/NPC.h"

HW_REGISTER_COMPONENT(TowerFlame);

void TowerFlame::DeclareFields(engine::Fields<TowerFlame>& f) {
  f.Add("flameParticle", &TowerFlame::flameParticle);
  f.Add("flameSeconds", &TowerFlame::flameSeconds);
}

void TowerFlame::Start() {
  if (!gm) gm = GameManager::Instance(scene());
  if (flameParticle) flameParticle->Stop();
  StartSequence(TimedFire());
}

engine::Sequence TowerFlame::TimedFire() {
  // Owned by this turret, so it ends with it and `this` stays valid across the waits.
  co_await engine::WaitForSeconds(flameSeconds);
  isActive = true;
  co_await engine::WaitForSeconds(flameSeconds);
  isActive = false;
  StartSequence(TimedFire());
  co_await engine::NextFrame();
}

void TowerFlame::Update() {
  if (!InGameplay()) return;
  engine::ParticleSystem* flame = flameParticle.get();
  if (!flame) return;
  if (isActive) flame->Play();
  else if (flame->isEmitting()) flame->Stop();
}

void TowerFlame::OnTriggerStay(engine::Collider& other) {
  if (isFriendlyTower || !isActive || !other.CompareTag(Keys().TAG_ALLY)) return;
  // Burnt, not fought: no coin and no kill.
  if (NPC* unit = other.gameObject().GetComponent<NPC>()) unit->OnDeath();
}
