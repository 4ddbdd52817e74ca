#include "game/units/NPCBlue.h"

#include "game/core/GameManager.h"
#include "game/level/RoadNode.h"

HW_REGISTER_COMPONENT(NPCBlue);

void NPCBlue::Update() {
  UpdateState();
  LookAtTarget(target.get());
  // The locked fortress has fallen: march on the next one still standing.
  if (!target && hasTarget) {
    if (RoadNode* node = CurrentNode()) {
      for (const engine::Ref<engine::Transform>& fort : node->forts) {
        if (!fort) continue;
        target = fort;
        break;
      }
    }
  }
  if (!gm) return;
  switch (gm->gameState()) {
    case GameStates::victory: EmotionVictory(); break;
    case GameStates::defeat: EmotionDefeat(); break;
    case GameStates::gameplay:
      if (currentState == NPCState::walk) Move(target.get());
      if (!target) FindTheForts();
      CastARay(false);
      break;
    default: break;
  }
}
