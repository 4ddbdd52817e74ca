/*
 * Handles an allied unit touching a mine: a collectable one is counted and removed, a placed one
 * shows its blast and arms its kill zone, which does the killing.
 */
#include "game/road/PowerUpLandMine.h"

#include "engine/physics/Collider.h"
#include "game/core/GameManager.h"
#include "game/road/PowerUpLandMineKillZone.h"

HW_REGISTER_COMPONENT(PowerUpLandMine);

void PowerUpLandMine::DeclareFields(engine::Fields<PowerUpLandMine>& f) {
  f.Add("killZone", &PowerUpLandMine::killZone);
  f.Add("explosion", &PowerUpLandMine::explosion);
}

void PowerUpLandMine::OnTriggerEnter(engine::Collider& other) {
  if (!IsAllied(other)) return;
  if (isCollectable) {
    if (gm) ++gm->collectedPowerUps.landMine;
    scene().Destroy(gameObject());
    return;
  }
  // A live zone means the mine has already gone off, so further units start no second blast.
  if (!killZone || killZone->canBeActivated) return;
  if (const engine::ParticleSystem* model = explosion.get()) {
    engine::SceneObject& blast = scene().Instantiate(model->gameObject(), transform().position(), transform().rotation());
    if (engine::ParticleSystem* effect = blast.GetComponent<engine::ParticleSystem>()) effect->Play();
    // The effect object is removed after twice the template's duration: 3 seconds for 1.5.
    scene().Destroy(blast, 2.0f * model->duration);
  }
  killZone->canBeActivated = true;
  killZone->shouldDeleteParent = true;
}
