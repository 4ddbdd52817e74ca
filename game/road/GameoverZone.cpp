#include "game/road/GameoverZone.h"

#include "engine/physics/Collider.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/units/NPC.h"

HW_REGISTER_COMPONENT(GameoverZone);

void GameoverZone::Start() { gm = GameManager::Instance(scene()); }

void GameoverZone::OnTriggerEnter(engine::Collider& other) {
  if (!gm || other.isTrigger() || !other.gameObject().CompareTag(gm->tagKeys.TAG_ENEMY)) return;
  // Only while the stage is open: once it is lost, later enemies must not count a second defeat
  // or ask for a second interstitial, and once it is won, it stays won.
  const bool firstThrough = gm->IsStageInPlay();
  if (firstThrough) gm->GameModeGameOver();
  if (NPC* unit = other.gameObject().GetComponent<NPC>()) unit->StopAllSequences();
  if (firstThrough && gm->economy) gm->economy->AddPlayerDefeatCount();
}
