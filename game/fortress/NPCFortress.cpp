#include "game/fortress/NPCFortress.h"

#include <algorithm>

#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/level/StartNode.h"

HW_REGISTER_COMPONENT(NPCFortress);

void NPCFortress::DeclareFields(engine::Fields<NPCFortress>& f) {
  f.Add("bossHitPoint", &NPCFortress::bossHitPoint);
  f.Add("normalHitPoint", &NPCFortress::normalHitPoint);
  f.Add("explodeParticle", &NPCFortress::explodeParticle);
  f.Add("canSpawn", &NPCFortress::canSpawn);
  f.Add("isWall", &NPCFortress::isWall);
  f.Add("isDualFort", &NPCFortress::isDualFort);
}

void NPCFortress::Start() {
  gm = GameManager::Instance(scene());
  if (gm->startNode && gm->startNode->isDebugPlayer) {
    health = gm->startNode->fortHealthOverride;
  } else {
    const bool boss = gm->economy && gm->economy->IsBossLevel();
    health = CalculateHealth() * (boss ? bossHitPoint : normalHitPoint);
  }
  parentGo = &scene().CreateObject(gm->tagKeys.TAG_ENEMYHUB);
}

void NPCFortress::TakeDamage(int damage) { health = std::max(0, health - damage); }

int NPCFortress::CalculateHealth() {
  const int m = gm && gm->economy ? gm->economy->MultiplierCalculation() : 0;
  const int h = 10 * (m / 20);
  return h == 0 ? 1 : h;
}

engine::Sequence NPCFortress::SpawnEnemies() { return SpawnSchedule(this); }

engine::Sequence NPCFortress::SpawnSchedule(engine::Ref<NPCFortress> fortress) {
  // A schedule without batches: it runs straight to its end.
  if (fortress) fortress->canSpawn = false;
  co_return;
}
