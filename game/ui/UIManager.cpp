#include "game/ui/UIManager.h"

#include "engine/core/Log.h"
#include "game/audio/AudioManager.h"
#include "game/audio/Vibration.h"
#include "game/core/Preferences.h"
#include "game/core/GameManager.h"
#include "game/ui/CoinSpawner.h"
#include "game/ui/FillerBar.h"
#include "game/ui/UIStages.h"
#include "game/ui/UIWorldObjectFollower.h"

HW_REGISTER_COMPONENT(UIManager);

void UIManager::DeclareFields(engine::Fields<UIManager>& f) {
  f.Add("tempGameState", &UIManager::tempGameState);
  f.Add("uiElemetns", &UIManager::uiElemetns);
  f.Add("canSwipe", &UIManager::canSwipe);
}

void UIManager::Awake() {
  // The settings the player chose; any non-zero value is on.
  engine::Prefs& prefs = PreferencesOf(scene());
  isSoundOn = prefs.GetInt("SFX", 1) != 0;
  isVibrateOn = prefs.GetInt("VIBRATE", 1) != 0;
  if (AudioManager* audio = AudioManager::instance.get()) audio->ChangeState(isSoundOn);
  Vibration::SetPermission(isVibrateOn);
}

void UIManager::Update() { UpdateUI(); }

void UIManager::UpdateUI() {
  SwitchUI();
  if (!gm) return;
  const GameStates state = gm->gameState();
  if (state == GameStates::gameplay || state == GameStates::victory) UpdateInGameElements();
}

void UIManager::SwitchUI() {
  if (!gm) return;
  const GameStates state = gm->gameState();
  if (tempGameState == state) return;
  if (state == GameStates::victory) ShowVictory(false);
  tempGameState = state;
}

void UIManager::ShowVictory(bool /*levelVictory*/) { tempGameState = GameStates::victory; }

void UIManager::ShowNextStage() {
  if (uiElemetns.stage) uiElemetns.stage->DisplayNextRound();
}

void UIManager::UpdateInGameElements() {
  if (gm && uiElemetns.energyBar) uiElemetns.energyBar->SetFillAmount(gm->GetPlayerEnergy());
}

void UIManager::SetMaxEnergyCount(int value) {
  if (uiElemetns.energyBar) uiElemetns.energyBar->SetStepsCount(value);
}

void UIManager::DisplayEnergyBar(bool display) {
  if (!uiElemetns.energyBarParent) return;
  if (display) uiElemetns.energyBarParent->Display();
  else uiElemetns.energyBarParent->Disable();
}

void UIManager::ShowErrorPanel(const std::string& errorText) {
  const float now = time().time;
  if (uiElemetns.maxTriggerBreath > now - lastErrorTriggerTime) return;
  lastErrorTriggerTime = now;
  // Logged as well, so headless runs and the trace see every message the player is shown.
  engine::Log::Info(errorText);
}

void UIManager::ShowCoinsFromRewarded(int amount) {
  if (uiElemetns.coinSpawner) uiElemetns.coinSpawner->AddCoin(transform().position(), amount, 1.0f);
}
