#include "game/units/NPCRed.h"

#include "game/core/GameManager.h"

HW_REGISTER_COMPONENT(NPCRed);

void NPCRed::Start() {
  NPC::Start();
  PickRunClip();
}

void NPCRed::Update() {
  Lookahead();
  UpdateState();
  const GameManager* game = gm.get();
  if (!game) return;
  switch (game->gameState()) {
    // The player's victory is this side's defeat, and the other way round.
    case GameStates::victory: EmotionDefeat(); break;
    case GameStates::defeat: EmotionVictory(); break;
    case GameStates::gameplay:
      if (currentState == NPCState::walk) Move(target.get());
      break;
    default: break;
  }
}
