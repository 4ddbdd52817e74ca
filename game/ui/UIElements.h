#pragma once
// Every widget of the interface the UI manager drives, filled in the interface template. Nothing
// here is required: a missing widget is skipped wherever it is used.

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

class UIWorldObjectFollower;
class FillerBar;
class UIStages;
class RewardedSpinner;
namespace Utils::UI {
class CoinSpawner;
}

struct UIElements {
  HW_RECORD(UIElements);

  engine::Ref<engine::Button> ingameMenuButton;        ///< HUD button back to the menu
  engine::Ref<engine::Button> retryButton;             ///< the defeat screen's retry
  engine::Ref<engine::Text> ingameMoney;               ///< HUD coin balance
  engine::Ref<UIWorldObjectFollower> energyBarParent;  ///< holder of the energy bar, follows the cannon
  engine::Ref<FillerBar> energyBar;
  engine::Ref<engine::Text> menuMoneyText;             ///< menu coin balance

  engine::Ref<engine::Button> menuFireRateButton;
  engine::Ref<engine::Text> menuFirePriceText;
  engine::Ref<engine::Text> menuFireLevelText;
  engine::Ref<engine::RectTransform> menuFirePrice;    ///< price badge: affordable, or at the cap
  engine::Ref<engine::RectTransform> menuFireAd;       ///< advertisement badge: short of coins
  engine::Ref<RewardedSpinner> menuFireSpinner;
  engine::Ref<engine::Button> menuGiantPowerButton;
  engine::Ref<engine::Text> menuGiantPriceText;
  engine::Ref<engine::Text> menuGiantLevelText;
  engine::Ref<engine::RectTransform> menuGiantPrice;
  engine::Ref<engine::RectTransform> menuGiantAd;
  engine::Ref<RewardedSpinner> menuGiantSpinner;
  engine::Ref<engine::Button> menuRewardButton;
  engine::Ref<engine::Text> menuRewardPriceText;
  engine::Ref<engine::Text> menuRewardLevelText;
  engine::Ref<engine::RectTransform> menuRewardPrice;
  engine::Ref<engine::RectTransform> menuRewardAd;
  engine::Ref<RewardedSpinner> menuRewardSpinner;

  engine::Ref<engine::Image> logoType;                 ///< hidden on wide screens
  engine::Ref<engine::Text> menuLevelText;
  engine::Ref<engine::RectTransform> tabsParent;       ///< slid up and down
  std::vector<engine::Ref<engine::RectTransform>> tabs;
  std::vector<engine::Ref<engine::Button>> tabsButtons;  ///< same order as tabs
  engine::Ref<engine::RectTransform> seperator;        ///< shown while the tabs are up
  engine::Ref<engine::Button> closeTabs;
  std::vector<engine::Ref<engine::Animator>> fadeWhenTabsAreUpAnimator;
  engine::Ref<UIStages> stage;                         ///< stage indicator
  engine::Color currentLevelColor{1.0f, 0.75f, 0.15f, 1.0f};
  std::vector<engine::Ref<engine::Image>> progressPoints;
  engine::Ref<engine::Image> fillerBar;                ///< the line under the progress points
  engine::Ref<engine::Text> progressLevelText;

  engine::Ref<engine::Text> victoryRewardAmountText;
  engine::Ref<engine::Button> rewardMultiplier;        ///< the lucky wheel's button
  engine::Ref<engine::Button> nextLevel;               ///< the plain continue button
  engine::Ref<engine::RectTransform> luckyWheel;       ///< the needle; its x decides the factor
  engine::Ref<engine::Animator> luckyWheelAnimator;    ///< swings the needle while enabled
  engine::Ref<engine::Text> victoryMoney;
  engine::Ref<Utils::UI::CoinSpawner> coinSpawner;     ///< the flying-coin animation

  engine::Ref<engine::Animator> settingPanelAnimator;
  engine::Ref<engine::Button> settingsButton;
  engine::Ref<engine::Button> soundButton;
  engine::Ref<engine::Button> vibrateButton;
  engine::Ref<engine::Button> aboutButton;
  engine::Ref<engine::Button> settingsCloseButton;
  engine::Ref<engine::Image> soundImage;
  engine::Ref<engine::Image> vibrateImage;
  std::vector<engine::Ref<engine::Animator>> fadeWhenSettingsAreOn;
  engine::Ref<engine::Transform> about;                ///< the about panel
  engine::Ref<engine::Button> aboutClose;
  std::vector<engine::Ref<engine::Animator>> fadeWhenAboutisOn;

  engine::Ref<engine::Text> loseRewardAmountText;      ///< coins collected in the lost level
  engine::Ref<engine::Animator> errorPanelAnimator;    ///< the message panel
  engine::Ref<engine::Text> errorMessage;
  float maxTriggerBreath = 2.0f;                       ///< least seconds between two shown messages
};
