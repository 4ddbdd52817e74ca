#pragma once
// The screen-space interface: follows the game state, refreshes the in-game values, the stage
// indicator, the energy bar and the throttled message panel.

#include <string>

#include "engine/core/Scene.h"
#include "game/core/GameStates.h"
#include "game/ui/UIElements.h"

class GameManager;

class UIManager : public engine::Component {
  HW_COMPONENT(UIManager, engine::Component)
 public:
  static void DeclareFields(engine::Fields<UIManager>& f);

  engine::Ref<GameManager> gm;                    ///< set by the game manager
  GameStates tempGameState = GameStates::freeze;  ///< the state whose screen is shown
  UIElements uiElemetns;
  bool canSwipe = true;                           ///< the swipe detector starts levels only while set
  float lastErrorTriggerTime = 0.0f;              ///< game time of the last message shown
  bool isSoundOn = false;                         ///< the sound setting, loaded at creation
  bool isVibrateOn = false;                       ///< the vibration setting, loaded at creation

  void Awake() override;
  void Update() override;

  void UpdateUI();
  void SwitchUI();
  void ShowVictory(bool levelVictory);
  void ShowNextStage();
  void UpdateInGameElements();
  void SetMaxEnergyCount(int value);
  void DisplayEnergyBar(bool display);
  /// Shows a message unless one was shown less than maxTriggerBreath seconds ago.
  void ShowErrorPanel(const std::string& errorText);
  void ShowCoinsFromRewarded(int amount);
};
