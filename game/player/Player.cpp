#include "game/player/Player.h"

#include "engine/platform/Input.h"
#include "game/camera/BGManager.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/player/UVScroller.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIWorldObjectFollower.h"

HW_REGISTER_COMPONENT(Player);

void Player::DeclareFields(engine::Fields<Player>& f) {
  f.Add("npcSpawnLocation", &Player::npcSpawnLocation);
  f.Add("animator", &Player::animator);
  f.Add("uvScroller", &Player::uvScroller);
  f.Add("bgOffset", &Player::bgOffset);
}

void Player::Start() {
  gm = GameManager::Instance(scene());
  gm->player = this;
  if (gm->uiManager && gm->uiManager->uiElemetns.energyBarParent)
    gm->uiManager->uiElemetns.energyBarParent->objectToFollow = &transform();
  if (gm->bgManager) {
    gm->bgManager->target = &transform();
    gm->bgManager->backgroundOffset = bgOffset;
    gm->bgManager->UpdateElements();
  }
  if (gm->economy) gm->playerShared.currentFireRate = gm->economy->GetCurrentFireRate();
  parentGo = &scene().CreateObject(gm->tagKeys.TAG_ALLIEDHUB);
}

void Player::Update() {
  // The first touch of a stage ends the game manager's wait, which starts the fortresses' attack.
  if (!gm || gm->gameState() != GameStates::gameplay) return;
  if (gm->isWaitingForTap && engine::Input::Of(scene()).GetMouseButton(0)) gm->isWaitingForTap = false;
}

void Player::StartScrollingUV() {
  if (uvScroller) uvScroller->SetScrollingSpeed(-5.0f, 0);
}

void Player::StopScrollingUV() {
  if (uvScroller) uvScroller->SetScrollingSpeed(0.0f, 0);
}
