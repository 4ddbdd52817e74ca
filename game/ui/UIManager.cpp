/*
 * Keeps the screens in step with the game manager's state: each frame SwitchUI compares that state
 * with tempGameState and swaps screens when they differ, then the visible texts are rewritten from
 * the balance and the economy. Start wires the buttons to the OnClick handlers, which buy
 * upgrades, change settings or move panels. A won level goes through ShowVictory(true),
 * OnClick_NextLevel, LeaveVictory and GoToNextLevel, and isLeavingVictory lets that path run once
 * per victory. Delayed steps are sequences that hold a reference to this component and check it
 * before use.
 */
#include "game/ui/UIManager.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "game/audio/AudioManager.h"
#include "game/audio/Vibration.h"
#include "game/core/GameManager.h"
#include "game/core/Preferences.h"
#include "game/economy/Economy.h"
#include "game/services/InAppReviewController.h"
#include "game/ui/CoinSpawner.h"
#include "game/ui/FillerBar.h"
#include "game/ui/RewardedSpinner.h"
#include "game/ui/UIStages.h"
#include "game/ui/UITweener.h"
#include "game/ui/UIWorldObjectFollower.h"
#include "game/util/AsyncHelper.h"

HW_REGISTER_COMPONENT(UIManager);

namespace {
constexpr float kTabSlideSeconds = 0.33f;
// Where a chosen tab ends up, as the sum of the container's anchored position and the tab's own.
const engine::Vec2 kChosenTabPlace{0.0f, 180.0f};
// Wait before swipes are reconsidered after the settings panel toggles or the about panel closes.
constexpr float kSettingsSwipeDelay = 0.5f;
constexpr float kMultiplyDelay = 1.0f;
constexpr float kLeaveVictoryDelay = 1.5f;
// Last argument to AddCoin for the plain reward; the rewarded path in ShowCoinsFromRewarded passes
// 1.0.
constexpr float kPlainRewardQuota = 0.5f;
// Width over height: 1080x1920 gives 0.5625 and hides the logo, 1080x2400 gives 0.45 and keeps it.
constexpr float kWideScreenRatio = 0.55f;
}  // namespace

// The strings repeat the member names exactly, the spelling of uiElemetns included.
void UIManager::DeclareFields(engine::Fields<UIManager>& f) {
  f.Add("menu", &UIManager::menu);
  f.Add("gameplay", &UIManager::gameplay);
  f.Add("defeat", &UIManager::defeat);
  f.Add("victory", &UIManager::victory);
  f.Add("tempGameState", &UIManager::tempGameState);
  f.Add("uiElemetns", &UIManager::uiElemetns);
  f.Add("canSwipe", &UIManager::canSwipe);
}

// ---- set-up -----------------------------------------------------------------------------------

void UIManager::ColourToggle(const engine::Ref<engine::Image>& image, bool on) {
  // Off dims the icon to a fifth of its opacity instead of hiding it, so the button stays visible.
  // The white tint leaves the image's own colours alone.
  if (image) image->color = engine::Color{1, 1, 1, on ? 1.0f : 0.2f};
}

void UIManager::Awake() {
  UIElements& ui = uiElemetns;
  if (ui.tabsParent) {
    // Must be read before any slide moves the container, because SwitchTabsState returns it to
    // this position.
    tabsDefaultPosition = ui.tabsParent->anchoredPosition();
    tabsAnimator = ui.tabsParent->GetComponent<engine::Animator>();
  }
  // The settings the player chose; any non-zero value is on.
  engine::Prefs& prefs = PreferencesOf(scene());
  // The default of 1 means a player with no stored choice starts with sound and vibration on.
  isSoundOn = prefs.GetInt("SFX", 1) != 0;
  isVibrateOn = prefs.GetInt("VIBRATE", 1) != 0;
  // The loaded values are pushed to audio, vibration and the icons here, so all of them agree
  // before the first toggle.
  if (AudioManager* audio = AudioManager::instance.get()) audio->ChangeState(isSoundOn);
  Vibration::SetPermission(isVibrateOn);
  ColourToggle(ui.soundImage, isSoundOn);
  ColourToggle(ui.vibrateImage, isVibrateOn);
}

// Listeners capture a reference to this component, not a bare pointer, and test it on each click,
// so a click that arrives after the component is gone does nothing. Buttons absent from the layout
// are skipped.
void UIManager::Start() {
  UIElements& ui = uiElemetns;
  engine::Ref<UIManager> self = this;
  auto on = [](const engine::Ref<engine::Button>& button, std::function<void()> fn) {
    if (button) button->onClick.AddListener(std::move(fn));
  };
  // Turns a member function without arguments into a guarded listener. A handler that returns a
  // value, such as OnClick_NextLevel, does not fit this signature and needs its own lambda.
  auto call = [self](void (UIManager::*handler)()) {
    return [self, handler] {
      if (self) (self.get()->*handler)();
    };
  };
  on(ui.ingameMenuButton, call(&UIManager::OnClick_Menu));
  on(ui.retryButton, [self] {
    if (self && self->gm) self->gm->GameModeMenu();
  });
  on(ui.menuFireRateButton, call(&UIManager::OnClick_FireRateButton));
  on(ui.menuGiantPowerButton, call(&UIManager::OnClick_GiantPowerButton));
  on(ui.menuRewardButton, call(&UIManager::OnClick_RewardButton));
  on(ui.rewardMultiplier, call(&UIManager::OnClick_LevelRewardButton));
  // The plain reward goes with the press that leads on, not with a late second one.
  on(ui.nextLevel, [self] {
    // OnClick_NextLevel returns true only for the press that starts the leave, so the coins below
    // are added once however often the button is hit.
    if (!self || !self->OnClick_NextLevel()) return;
    const UIElements& e = self->uiElemetns;
    if (e.coinSpawner && e.nextLevel)
      e.coinSpawner->AddCoin(e.nextLevel->transform().position(), self->LevelReward(), kPlainRewardQuota);
  });
  on(ui.settingsButton, call(&UIManager::OnClick_Settings));
  on(ui.soundButton, call(&UIManager::OnClick_Sound));
  on(ui.vibrateButton, call(&UIManager::OnClick_Vibrate));
  on(ui.aboutButton, call(&UIManager::OnClick_About));
  on(ui.aboutClose, call(&UIManager::OnClick_AboutClose));
  // The same toggle as the settings button: it closes the panel because the panel is open when
  // this button is used.
  on(ui.settingsCloseButton, call(&UIManager::OnClick_Settings));
  for (size_t i = 0; i < ui.tabsButtons.size(); ++i)
    on(ui.tabsButtons[i], [self, i] {
      if (self) self->OnClick_Tabs(static_cast<int>(i));
    });
  on(ui.closeTabs, call(&UIManager::SwitchTabsState));

  if (InAppReviewController* review = InAppReviewController::Find(scene()))
    review->SetNextPopupAction([self] {
      if (self) self->GoToNextLevel();
    });
  if (ui.seperator) ui.seperator->gameObject().SetActive(false);
  const engine::Input& input = engine::Input::Of(scene());
  // A height of zero skips the test and so avoids the division.
  if (input.screenHeight() > 0 &&
      static_cast<float>(input.screenWidth()) / static_cast<float>(input.screenHeight()) > kWideScreenRatio && ui.logoType)
    ui.logoType->SetEnabled(false);
}

// The check is itself a sequence, so it is started on this component and runs on after this call
// returns.
void UIManager::GoToNextLevel() {
  if (gm) StartSequence(gm->CheckCanGoToNextLevel(true));
}

void UIManager::Update() { UpdateUI(); }

// ---- screens ----------------------------------------------------------------------------------

void UIManager::ShowScreen(const engine::Ref<engine::RectTransform>& screen, bool shown) {
  if (screen) screen->gameObject().SetActive(shown);
}

// Called before a single screen is shown, so the previous one never stays up beneath it.
void UIManager::HideAllScreens() {
  ShowScreen(menu, false);
  ShowScreen(gameplay, false);
  ShowScreen(defeat, false);
  ShowScreen(victory, false);
}

// Screens switch before texts, so a newly shown screen has current values in the same frame.
// Victory counts as in-game because the balance shown there can still change while coins are
// added.
void UIManager::UpdateUI() {
  SwitchUI();
  if (!gm) return;
  const GameStates state = gm->gameState();
  if (state == GameStates::menu) UpdateMenuElements();
  else if (state == GameStates::gameplay || state == GameStates::victory) UpdateInGameElements();
}

// Acts only on a change of state; in other frames it returns early. That leaves the victory screen
// alone once ShowVictory(true) has put it up, since the state is still victory.
void UIManager::SwitchUI() {
  if (!gm) return;
  const GameStates state = gm->gameState();
  if (tempGameState == state) return;
  HideAllScreens();
  switch (state) {
    case GameStates::menu:
      ShowScreen(menu, true);
      break;
    case GameStates::gameplay:
      ShowScreen(gameplay, true);
      break;
    case GameStates::defeat:
      ShowDefeat();
      break;
    case GameStates::victory:
      // Reaching the victory state keeps the gameplay screen up; the victory screen itself needs a
      // separate call with true.
      ShowVictory(false);
      break;
    default:
      break;  // pause, freeze and celebrate show no screen
  }
  tempGameState = state;
  // Leaving for the menu is for a stage being played: once the stage has ended, its flow must run
  // to the victory screen or the defeat screen, or a won level would be dropped half-counted.
  SetInteractable(uiElemetns.ingameMenuButton, gm->IsStageInPlay());
}

// Shows the coins collected and then zeroes the counter, so the text must be written first.
// Running once per entry into defeat matters too: a second run would show 0.
void UIManager::ShowDefeat() {
  ShowScreen(defeat, true);
  if (Utils::UI::CoinSpawner* coins = uiElemetns.coinSpawner.get()) {
    if (uiElemetns.loseRewardAmountText) uiElemetns.loseRewardAmountText->text = std::to_string(coins->numberOfCollectedCoins);
    coins->numberOfCollectedCoins = 0;
  }
}

// Both the victory text and the plain payout take their amount from here, so the two agree.
// Without an economy the base reward is used.
int UIManager::LevelReward() const { return gm && gm->economy ? gm->economy->GetLevelReward() : Economy::kBaseLevelReward; }

void UIManager::ShowVictory(bool levelVictory) {
  if (levelVictory) {
    // Arms the victory buttons again. It has to happen for each victory shown, because
    // OnClick_NextLevel leaves the flag set and would refuse to go on.
    isLeavingVictory = false;
    if (uiElemetns.victoryRewardAmountText) uiElemetns.victoryRewardAmountText->text = "+" + std::to_string(LevelReward());
    HideAllScreens();
    // OnClick_LevelRewardButton may have switched the wheel's animator off during an earlier
    // victory.
    if (uiElemetns.luckyWheelAnimator) uiElemetns.luckyWheelAnimator->SetEnabled(true);
    ShowScreen(victory, true);
  } else {
    ShowScreen(gameplay, true);
  }
  // Recorded here as well as in SwitchUI, so a direct call is not undone by the next SwitchUI,
  // which would otherwise see a new state and bring the gameplay screen back.
  tempGameState = GameStates::victory;
}

void UIManager::ShowNextStage() {
  if (uiElemetns.stage) uiElemetns.stage->DisplayNextRound();
}

// ---- texts ------------------------------------------------------------------------------------

std::string UIManager::PriceText(int level, int cap, int price) {
  // Level 3 of 10 at price 200 reads "$200"; level 10 of 10 reads "MAX" whatever the price.
  return level < cap ? "$" + std::to_string(price) : "MAX";
}

// Takes completed levels, not the current number: 0 completed reads "LV. 1".
std::string UIManager::LevelLabel(int levelsCompleted) { return "LV. " + std::to_string(levelsCompleted + 1); }

// Chooses between the price badge and the advertisement badge, so exactly one of them is active.
// At level 3 of 10 and price 200, a balance of 150 shows the advertisement and its spinner, while
// 200 shows the price. At the cap the price badge always wins, even with an empty balance.
void UIManager::UpdateUpgrade(int level, int cap, int price, const engine::Ref<engine::Text>& priceText,
                              const engine::Ref<engine::Text>& levelText, const engine::Ref<engine::RectTransform>& priceBadge,
                              const engine::Ref<engine::RectTransform>& adBadge, const engine::Ref<RewardedSpinner>& spinner) {
  const int balance = gm ? gm->playerShared.currencyBalance : 0;
  if (priceText) priceText->text = PriceText(level, cap, price);
  const bool byAd = level < cap && balance < price;
  if (priceBadge) {
    priceBadge->gameObject().SetActive(!byAd);
    // At the cap nothing is paid: the badge reads MAX without a coin beside it.
    if (engine::Transform* coin = priceBadge->transform().Find("Coin")) coin->gameObject().SetActive(level < cap);
  }
  if (adBadge) adBadge->gameObject().SetActive(byAd);
  if (spinner) spinner->gameObject().SetActive(byAd);
  if (levelText) levelText->text = "LEVEL " + std::to_string(level);
}

// Recomputed each frame in the menu, which is why the upgrade handlers need not refresh any text
// after a purchase.
void UIManager::UpdateMenuElements() {
  UIElements& ui = uiElemetns;
  if (!gm) return;
  if (ui.menuMoneyText) ui.menuMoneyText->text = std::to_string(gm->playerShared.currencyBalance);
  if (Economy* economy = gm->economy.get()) {
    UpdateUpgrade(economy->GetFireRateLevel(), economy->GetMaximumFireRateLevel(), economy->CalculateFireRatePrice(),
                  ui.menuFirePriceText, ui.menuFireLevelText, ui.menuFirePrice, ui.menuFireAd, ui.menuFireSpinner);
    UpdateUpgrade(economy->GetGiantPowerLevel(), economy->GetMaximumGiantPowerLevel(),
                  economy->CalculateGiantPowerPrice(), ui.menuGiantPriceText, ui.menuGiantLevelText, ui.menuGiantPrice,
                  ui.menuGiantAd, ui.menuGiantSpinner);
    UpdateUpgrade(economy->GetRewardLevel(), economy->GetMaximumRewardLevel(), economy->CalculateRewardPrice(),
                  ui.menuRewardPriceText, ui.menuRewardLevelText, ui.menuRewardPrice, ui.menuRewardAd,
                  ui.menuRewardSpinner);
  }
  UpdateProgress();
  // The menu's own level label too: otherwise it shows the level of the last game played, or the
  // template's text before the first.
  if (ui.menuLevelText) ui.menuLevelText->text = LevelLabel(gm->economy ? gm->economy->GetLevelCompleteCount() : 0);
}

// The row of points repeats after n levels. With 6 points and 7 levels completed, k is 1: points 0
// and 1 are visible, 2 and 5 as boss levels, and the bar is filled 1/5.
void UIManager::UpdateProgress() {
  UIElements& ui = uiElemetns;
  const int completed = gm && gm->economy ? gm->economy->GetLevelCompleteCount() : 0;
  const int n = static_cast<int>(ui.progressPoints.size());
  if (n > 0) {
    const int k = completed % n;
    for (int i = 0; i < n; ++i) {
      engine::Image* point = ui.progressPoints[static_cast<size_t>(i)].get();
      if (!point) continue;
      // Resets the highlight of an earlier level; the current point gets its own colour after the
      // loop.
      point->color = engine::Color{1, 1, 1, 1};
      // The boss levels stay visible ahead.
      point->SetEnabled(i <= k || i % 3 == 2);
    }
    // Divides by n - 1 so that the bar is full at the last point; a single point would divide by
    // zero and gets 0 instead.
    if (ui.fillerBar) ui.fillerBar->fillAmount = n > 1 ? static_cast<float>(k) / static_cast<float>(n - 1) : 0.0f;
    if (engine::Image* current = ui.progressPoints[static_cast<size_t>(k)].get()) current->color = ui.currentLevelColor;
  }
  if (ui.progressLevelText) ui.progressLevelText->text = LevelLabel(completed);
}

void UIManager::UpdateInGameElements() {
  UIElements& ui = uiElemetns;
  if (!gm) return;
  const std::string balance = std::to_string(gm->playerShared.currencyBalance);
  if (ui.ingameMoney) ui.ingameMoney->text = balance;
  if (ui.victoryMoney) ui.victoryMoney->text = balance;
  if (ui.menuMoneyText) ui.menuMoneyText->text = balance;
  if (ui.energyBar) ui.energyBar->SetFillAmount(gm->GetPlayerEnergy());
  if (ui.menuLevelText) ui.menuLevelText->text = LevelLabel(gm->economy ? gm->economy->GetLevelCompleteCount() : 0);
}

void UIManager::SetMaxEnergyCount(int value) {
  if (uiElemetns.energyBar) uiElemetns.energyBar->SetStepsCount(value);
}

void UIManager::DisplayEnergyBar(bool display) {
  if (!uiElemetns.energyBarParent) return;
  if (display) uiElemetns.energyBarParent->Display();
  else uiElemetns.energyBarParent->Disable();
}

// ---- sounds -----------------------------------------------------------------------------------

void UIManager::PlayClick() {
  if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySFX(audio->SFX.clickUI, 1.0f);
}

void UIManager::PlayUI(bool open) {
  if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySFX(open ? audio->SFX.openUI : audio->SFX.clickUI, 1.0f);
}

// ---- messages ---------------------------------------------------------------------------------

void UIManager::ShowErrorPanel(const std::string& errorText) {
  const float now = time().time;
  // A message that comes too soon is dropped, not queued, and is not logged either. With a limit
  // of 2 seconds and the last message at 10, one at 11.5 is lost and one at 12 is shown.
  if (uiElemetns.maxTriggerBreath > now - lastErrorTriggerTime) return;
  if (uiElemetns.errorMessage) uiElemetns.errorMessage->text = errorText;
  if (uiElemetns.errorPanelAnimator) uiElemetns.errorPanelAnimator->SetTrigger("fade");
  // Only shown messages move this time, so a stream of dropped ones cannot extend the silence.
  lastErrorTriggerTime = now;
  if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySFX(audio->SFX.warning, 1.0f);
  // Logged as well, so headless runs and the trace see every message the player is shown.
  engine::Log::Info(errorText);
}

void UIManager::ShowCoinsFromRewarded(int amount) {
  // A victory pays once: an advertisement answered after the player chose to go on pays nothing.
  if (!uiElemetns.coinSpawner || isLeavingVictory) return;
  // Coins start from the multiplier button, or from this object when the layout has none.
  const engine::Vec3 from = uiElemetns.rewardMultiplier ? uiElemetns.rewardMultiplier->transform().position() : transform().position();
  uiElemetns.coinSpawner->AddCoin(from, amount, 1.0f);
}

// ---- menu -------------------------------------------------------------------------------------

void UIManager::OnClick_Menu() {
  // A click queued in the frame the stage ended still finds the button usable.
  if (!gm || !gm->IsStageInPlay()) return;
  PlayClick();
  // Clears the stage lights and round text before the game leaves for the menu.
  if (uiElemetns.stage) uiElemetns.stage->ResetRound();
  if (gm) gm->GameModeMenu();
}

void UIManager::OnClick_FireRateButton() {
  PlayClick();
  if (gm && gm->economy) gm->economy->BuyFireRateUpgrade();
  // The spinner restarts after the attempt whether or not the upgrade was bought.
  if (uiElemetns.menuFireSpinner) uiElemetns.menuFireSpinner->Restart();
}

void UIManager::OnClick_GiantPowerButton() {
  PlayClick();
  if (gm && gm->economy) gm->economy->BuyGiantPowerUpgrade();
  if (uiElemetns.menuGiantSpinner) uiElemetns.menuGiantSpinner->Restart();
}

void UIManager::OnClick_RewardButton() {
  PlayClick();
  if (gm && gm->economy) gm->economy->BuyRewardUpgrade();
  if (uiElemetns.menuRewardSpinner) uiElemetns.menuRewardSpinner->Restart();
}

// Opens the tabs first if they are closed, then slides the container so the chosen tab reaches
// kChosenTabPlace. Opening resets the container at once, so this slide starts from the default
// position; with the tabs already open it starts from wherever the container stands.
void UIManager::OnClick_Tabs(int index) {
  UIElements& ui = uiElemetns;
  if (isTabsOpen) PlayClick();
  else SwitchTabsState();
  PlayClick();
  // An unknown index or an empty slot still leaves the tabs open; only the slide and the
  // reordering are skipped.
  if (index < 0 || index >= static_cast<int>(ui.tabs.size()) || !ui.tabs[static_cast<size_t>(index)]) return;
  engine::RectTransform& tab = *ui.tabs[static_cast<size_t>(index)];
  // A tab at (300, 0) sends the container to (-300, 180), and the two add up to (0, 180).
  if (ui.tabsParent)
    StartSequence(UITweener::TweenAnchoredPosition(ui.tabsParent, kChosenTabPlace - tab.anchoredPosition(), kTabSlideSeconds));
  // The chosen tab is drawn above the separator, which is above the others.
  const int end = static_cast<int>(ui.tabs.size());
  // The order matters: each call moves its object to the end, so the tab has to go last. With 4
  // tabs and the separator under one parent, index 4 is the last place.
  if (ui.seperator) ui.seperator->transform().SetSiblingIndex(end);
  tab.transform().SetSiblingIndex(end);
}

// Toggles the tabs. Opening uses a time of 0, so the container jumps to its default position and
// the callback runs before StartSequence returns; closing slides back and hides the separator and
// close button only on arrival.
void UIManager::SwitchTabsState() {
  UIElements& ui = uiElemetns;
  const bool wasOpen = isTabsOpen;
  isTabsOpen = !wasOpen;
  canSwipe = wasOpen;  // no swipes while the tabs are up
  // Only one of the two stays open: this call toggles the settings shut.
  if (isSettingsOpen) OnClick_Settings();
  for (const engine::Ref<engine::Animator>& a : ui.fadeWhenTabsAreUpAnimator)
    if (a) a->SetBool("isTabOpen", isTabsOpen);
  if (isTabsOpen && AudioManager::instance) AudioManager::instance->PlaySFX(AudioManager::instance->SFX.openUI, 1.0f);
  if (!ui.tabsParent) return;
  engine::Ref<UIManager> self = this;
  StartSequence(UITweener::TweenAnchoredPosition(ui.tabsParent, tabsDefaultPosition, isTabsOpen ? 0.0f : kTabSlideSeconds,
                                                 [self] {
                                                   // The callback reads isTabsOpen when the slide ends,
                                                   // not when it began, so it applies the state of that
                                                   // moment.
                                                   if (!self) return;
                                                   const UIElements& e = self->uiElemetns;
                                                   if (e.seperator) e.seperator->gameObject().SetActive(self->isTabsOpen);
                                                   if (e.closeTabs) e.closeTabs->gameObject().SetActive(self->isTabsOpen);
                                                 }));
}

// ---- settings ---------------------------------------------------------------------------------

void UIManager::OnClick_Settings() {
  UIElements& ui = uiElemetns;
  isSettingsOpen = !isSettingsOpen;
  if (ui.settingPanelAnimator) ui.settingPanelAnimator->SetBool("isSettingsOn", isSettingsOpen);
  for (const engine::Ref<engine::Animator>& a : ui.fadeWhenSettingsAreOn)
    if (a) a->SetBool("isTabOpen", isSettingsOpen);
  PlayClick();
  engine::Ref<UIManager> self = this;
  StartSequence(AsyncHelper::WaitAndDoCouroutine(
      [self] {
        if (!self) return;
        // The about panel opens from the settings and closes them; swipes stay off under it.
        const bool aboutOpen = self->uiElemetns.about && self->uiElemetns.about->gameObject().activeSelf();
        self->canSwipe = !self->isSettingsOpen && !aboutOpen;
      },
      kSettingsSwipeDelay));
}

void UIManager::OnClick_Sound() {
  isSoundOn = !isSoundOn;
  // The new setting reaches the audio manager before the click at the end is requested.
  if (AudioManager* audio = AudioManager::instance.get()) audio->ChangeState(isSoundOn);
  ColourToggle(uiElemetns.soundImage, isSoundOn);
  engine::Prefs& prefs = PreferencesOf(scene());
  prefs.SetInt("SFX", isSoundOn ? 1 : 0);
  prefs.Save();  // a setting the player chose outlives a crash right after
  PlayClick();
}

void UIManager::OnClick_Vibrate() {
  isVibrateOn = !isVibrateOn;
  Vibration::SetPermission(isVibrateOn);
  ColourToggle(uiElemetns.vibrateImage, isVibrateOn);
  engine::Prefs& prefs = PreferencesOf(scene());
  prefs.SetInt("VIBRATE", isVibrateOn ? 1 : 0);
  prefs.Save();
  PlayClick();
}

void UIManager::OnClick_About() {
  // Toggles the settings shut, and its delayed step will set canSwipe later. The about panel is
  // made active below, well before that step runs, so swipes stay off.
  OnClick_Settings();
  canSwipe = false;
  for (const engine::Ref<engine::Animator>& a : uiElemetns.fadeWhenAboutisOn)
    if (a) a->SetBool("isTabOpen", true);
  if (uiElemetns.about) uiElemetns.about->gameObject().SetActive(true);
}

// Swipes come back only after the delay, while the panel itself disappears at once.
void UIManager::OnClick_AboutClose() {
  if (uiElemetns.about) uiElemetns.about->gameObject().SetActive(false);
  for (const engine::Ref<engine::Animator>& a : uiElemetns.fadeWhenAboutisOn)
    if (a) a->SetBool("isTabOpen", false);
  engine::Ref<UIManager> self = this;
  StartSequence(AsyncHelper::WaitAndDoCouroutine(
      [self] {
        if (self) self->canSwipe = true;
      },
      kSettingsSwipeDelay));
}

// ---- victory ----------------------------------------------------------------------------------

float UIManager::MultiplierAt(float needleX) {
  // The wheel is symmetric about 0, so -60 and 60 both give 2. The limits belong to the inner
  // zone: exactly 55 gives 3 and exactly 165 gives 2.
  const float x = std::fabs(needleX);
  if (x > 165.0f) return 1.5f;
  if (x > 55.0f) return 2.0f;
  return 3.0f;
}

float UIManager::ComputeMultiplier() const {
  // Without a wheel the position counts as 0, which is the middle zone and a factor of 3.
  return MultiplierAt(uiElemetns.luckyWheel ? uiElemetns.luckyWheel->anchoredPosition().x : 0.0f);
}

void UIManager::SetInteractable(const engine::Ref<engine::Button>& button, bool value) {
  if (button) button->interactable = value;
}

// Stops the wheel, waits kMultiplyDelay, then hands the factor to the economy with
// OnClick_NextLevel as the follow-up. The plain button stays usable during the wait, so the flag
// is tested both before and after it.
void UIManager::OnClick_LevelRewardButton() {
  if (isLeavingVictory) return;
  PlayClick();
  if (uiElemetns.luckyWheelAnimator) uiElemetns.luckyWheelAnimator->SetEnabled(false);  // the needle stops there
  SetInteractable(uiElemetns.rewardMultiplier, false);
  engine::Ref<UIManager> self = this;
  StartSequence(AsyncHelper::WaitAndDoCouroutine(
      [self] {
        // The plain continue pressed meanwhile has already paid and led on.
        if (!self || !self->gm || !self->gm->economy || self->isLeavingVictory) return;
        // The factor is read after the wait; it matches what the player saw because the animator
        // was stopped at the press.
        self->gm->economy->MultiplyReward(self->ComputeMultiplier(), [self] {
          if (self) self->OnClick_NextLevel();
        });
      },
      kMultiplyDelay));
}

bool UIManager::OnClick_NextLevel() {
  // Both buttons lead here (the multiplier through its advertisement); one victory goes on once.
  if (isLeavingVictory) return false;
  // Set before the delay starts, so a second press, a late multiplier step or late rewarded coins
  // are turned away during the wait as well as after it.
  isLeavingVictory = true;
  SetInteractable(uiElemetns.nextLevel, false);
  SetInteractable(uiElemetns.rewardMultiplier, false);
  engine::Ref<UIManager> self = this;
  // The victory screen stays up for this time, during which coins already added can still raise
  // the balance shown.
  StartSequence(AsyncHelper::WaitAndDoCouroutine(
      [self] {
        if (self) self->LeaveVictory();
      },
      kLeaveVictoryDelay));
  return true;
}

void UIManager::LeaveVictory() {
  ShowScreen(victory, false);
  // Makes the buttons ready for the next victory. Pressing them earlier does nothing, since
  // isLeavingVictory stays set until ShowVictory(true).
  SetInteractable(uiElemetns.nextLevel, true);
  SetInteractable(uiElemetns.rewardMultiplier, true);
  // Without a review controller that can show its panel nobody would run the follow-up, and the
  // game would wait on an empty screen: go on at once instead.
  InAppReviewController* review = InAppReviewController::Find(scene());
  if (review && review->IsUsable()) review->ShowInAppReviewPanel();
  else GoToNextLevel();
}
