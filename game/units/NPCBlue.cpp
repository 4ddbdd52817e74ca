#include "game/units/NPCBlue.h"

#include "game/core/GameManager.h"
#include "game/level/RoadNode.h"

HW_REGISTER_COMPONENT(NPCBlue);

void NPCBlue::Update() {
  Lookahead();
  UpdateState();
  // Looked up once: nothing below changes the target before FindTheForts may set one.
  engine::Transform* aim = target.get();
  LookAtTarget(aim);
  // The locked fortress has fallen: march on the next one still standing.
  if (!aim && hasTarget) {
    if (RoadNode* node = CurrentNode()) {
      for (const engine::Ref<engine::Transform>& fort : node->forts) {
        engine::Transform* standing = fort.get();
        if (!standing) continue;
        target = standing;
        aim = standing;
        break;
      }
    }
  }
  const GameManager* game = gm.get();
  if (!game) return;
  switch (game->gameState()) {
    case GameStates::victory: EmotionVictory(); break;
    case GameStates::defeat: EmotionDefeat(); break;
    case GameStates::gameplay:
      if (currentState == NPCState::walk) Move(aim);
      if (!aim) FindTheForts();
      CastARay(false);
      break;
    default: break;
  }
}
