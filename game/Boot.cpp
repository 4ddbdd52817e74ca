/*
 * Brings the game up by placing one template in a scene, and reports the running game's state as
 * JSON. The first BootGame loads the template and passes its root to the second, which places it.
 * WriteGameTraceFields only reads, starting from GameManager::instance, so its output depends on
 * what the placed object has created by then.
 */
#include "game/Boot.h"

#include "engine/assets/TemplateStore.h"
#include "engine/core/Log.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/fortress/NPCFortress.h"
#include "game/level/RoadNode.h"
#include "game/units/NPC.h"

namespace {
constexpr const char* kBootTemplate = "core/executor.json";
}

bool BootGame(engine::Scene& scene) {
  const engine::TemplateResult boot = engine::Templates::Load(kBootTemplate);
  if (!boot) {
    engine::Log::Error("the game cannot start: " + boot.ErrorText());
    return false;
  }
  BootGame(scene, *boot.root);
  return true;
}

void BootGame(engine::Scene& scene, const engine::SceneObject& executorTemplate) {
  scene.Instantiate(executorTemplate, engine::Vec3{0, 0, 0}, engine::kIdentityRotation);
}

void WriteGameTraceFields(engine::Scene& scene, nlohmann::json& record) {
  GameManager* gm = GameManager::instance.get();
  // A manager living in another scene is passed over too, so a record does not mix two scenes.
  if (!gm || gm->sceneOrNull() != &scene) return;
  const PlayerShared& shared = gm->playerShared;
  record["state"] = engine::EnumName(gm->gameState());
  record["stage"] = shared.currentStage;
  record["stages"] = gm->IsBossLevel() ? 1 : shared.maxStages;  // a boss level ends after its one stage
  record["node"] = shared.currentNodeIndex;
  // Without an economy this reads 0, while the "upgrades" key is left out altogether.
  record["levels"] = gm->economy ? gm->economy->GetLevelCompleteCount() : 0;
  record["balance"] = shared.currencyBalance;
  if (gm->economy)
    record["upgrades"] = {gm->economy->GetFireRateLevel(), gm->economy->GetGiantPowerLevel(), gm->economy->GetRewardLevel()};
  record["energy"] = shared.playerEnergy;
  int allied = 0, enemies = 0;
  scene.ForEachObjectOfType<NPC>([&](NPC& unit) {
    if (unit.CompareTag(gm->tagKeys.TAG_ALLY)) ++allied;
    else if (unit.CompareTag(gm->tagKeys.TAG_ENEMY)) ++enemies;
  });
  record["allied"] = allied;
  record["enemy"] = enemies;
  // An explicit array, because a default json value is null: with no current node the record holds
  // []. Entries without a fortress are skipped, so positions need not match node->forts.
  nlohmann::json forts = nlohmann::json::array();
  RoadNode* node = gm->GetCurrentNode(0);
  record["road"] = node ? node->gameObject().name() : std::string();
  if (node)
    for (const auto& entry : node->forts)
      if (entry)
        if (NPCFortress* fortress = entry->GetComponent<NPCFortress>()) forts.push_back(fortress->GetHealth());
  record["forts"] = forts;
}
