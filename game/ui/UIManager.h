#pragma once
// The screen-space interface: shows the screen of the game state (menu, gameplay, defeat,
// victory), refreshes its texts every frame, and runs the menu's upgrade buttons and sliding
// tabs, the settings and about panels, the victory screen's lucky wheel, the throttled message
// panel, the stage indicator and the energy bar.

#include <limits>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Scene.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameStates.h"
#include "game/ui/UIElements.h"

class GameManager;

class UIManager : public engine::Component {
  HW_COMPONENT(UIManager, engine::Component)
 public:
  static void DeclareFields(engine::Fields<UIManager>& f);

  engine::Ref<engine::RectTransform> menu;      ///< root of the menu screen
  engine::Ref<engine::RectTransform> gameplay;  ///< root of the in-game screen
  engine::Ref<engine::RectTransform> defeat;    ///< root of the defeat screen
  engine::Ref<engine::RectTransform> victory;   ///< root of the level-victory screen
  engine::Ref<GameManager> gm;                    ///< set by the game manager
  GameStates tempGameState = GameStates::freeze;  ///< the state whose screen is shown
  UIElements uiElemetns;
  bool isTabsOpen = false;
  bool isSettingsOpen = false;
  bool isSoundOn = false;                         ///< the sound setting, loaded at creation
  bool isVibrateOn = false;                       ///< the vibration setting, loaded at creation
  bool canSwipe = true;                           ///< the swipe detector starts levels only while set
  engine::Ref<engine::Animator> tabsAnimator;     ///< the tabs container's, fetched at creation
  engine::Vec2 tabsDefaultPosition{0, 0};         ///< the tabs container's closed position
  /// Game time of the last message shown; "long ago" at first, so the first message always shows.
  float lastErrorTriggerTime = -std::numeric_limits<float>::infinity();

  void Awake() override;
  void Start() override;
  void Update() override;

  void UpdateUI();
  void SwitchUI();
  void ShowDefeat();
  void ShowVictory(bool levelVictory);
  void ShowNextStage();
  void UpdateMenuElements();
  void UpdateInGameElements();
  void SetMaxEnergyCount(int value);
  void DisplayEnergyBar(bool display);
  /// Shows a message unless one was shown less than maxTriggerBreath seconds ago.
  void ShowErrorPanel(const std::string& errorText);
  void ShowCoinsFromRewarded(int amount);
  /// The lucky wheel's factor from where its needle stands: 3 near the middle, 2, 1.5 outside.
  float ComputeMultiplier() const;
  static float MultiplierAt(float needleX);

  // ---- button handlers ----
  void OnClick_Menu();
  void OnClick_FireRateButton();
  void OnClick_GiantPowerButton();
  void OnClick_RewardButton();
  void OnClick_LevelRewardButton();
  /// Leaves the victory screen for the next level; false (and nothing done) when this victory
  /// is already being left.
  bool OnClick_NextLevel();
  void OnClick_Tabs(int index);
  void SwitchTabsState();
  void OnClick_Settings();
  void OnClick_Sound();
  void OnClick_Vibrate();
  void OnClick_About();
  void OnClick_AboutClose();

  /// Names of the texts shown; kept here so the screens and tests agree.
  static std::string PriceText(int level, int cap, int price);
  static std::string LevelLabel(int levelsCompleted);

 private:
  void ShowScreen(const engine::Ref<engine::RectTransform>& screen, bool shown);
  void HideAllScreens();
  void PlayClick();
  void PlayUI(bool open);
  static void ColourToggle(const engine::Ref<engine::Image>& image, bool on);
  /// One upgrade's badges and texts.
  void UpdateUpgrade(int level, int cap, int price, const engine::Ref<engine::Text>& priceText,
                     const engine::Ref<engine::Text>& levelText, const engine::Ref<engine::RectTransform>& priceBadge,
                     const engine::Ref<engine::RectTransform>& adBadge, const engine::Ref<RewardedSpinner>& spinner);
  void UpdateProgress();
  /// The step after the victory screen: the review panel, or straight on to the next level.
  void LeaveVictory();
  void GoToNextLevel();
  void SetInteractable(const engine::Ref<engine::Button>& button, bool value);
  /// The coins a level's victory pays before any multiplication.
  int LevelReward() const;

  bool isLeavingVictory = false;  ///< the shown victory has been paid and led on
};
