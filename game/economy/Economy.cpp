/*
 * Keeps the player's coins, upgrade levels and lifetime counters, and turns them into prices, fire
 * rate, attack and rewards. Levels and counters are read from the preferences on each request,
 * while the working coin balance lives in gm->playerShared and is copied to storage by
 * SaveCurrencyBalance. A purchase goes from the stored level through UpgradePrice to BuyUpgrade,
 * which takes coins or turns to a rewarded advertisement. The methods that change the balance need
 * gm and leave it alone without one. Advertisement results arrive through callbacks that first
 * check that the component still exists.
 */
#include "game/economy/Economy.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "game/ads/AdManager.h"
#include "game/ads/AdResponses.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameManager.h"
#include "game/core/Preferences.h"
#include "game/services/FirebaseHandler.h"
#include "game/ui/CoinSpawner.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIWorldObjectFollower.h"

HW_REGISTER_COMPONENT(Economy);

namespace {
// A quotient step: q = level div each, plus one; a negative quotient counts as none.
int StepOf(int level, int each) {
  // Integer division, so `each` must not be 0. With each = 10, level 9 gives 0 + 1 = 1, level 10
  // gives 2 and level 25 gives 3.
  const int q = level / each;
  return q < 0 ? 1 : q + 1;
}
}  // namespace

// CopyTuning copies the fields listed here. saveKeys and gm are left out, so a template cannot
// replace the key names or the owner; a new tuning field needs its line here to be carried over.
void Economy::DeclareFields(engine::Fields<Economy>& f) {
  f.Add("maximumFireRate", &Economy::maximumFireRate);
  f.Add("minimumFireRate", &Economy::minimumFireRate);
  f.Add("maximumFireRateLevel", &Economy::maximumFireRateLevel);
  f.Add("giantUpgradeEachLevel", &Economy::giantUpgradeEachLevel);
  f.Add("maximumGiantPowerLevel", &Economy::maximumGiantPowerLevel);
  f.Add("rewardUpgradeEachLevel", &Economy::rewardUpgradeEachLevel);
  f.Add("maximumRewardLevel", &Economy::maximumRewardLevel);
  f.Add("fireRatePriceN", &Economy::fireRatePriceN);
  f.Add("fireRatePriceD", &Economy::fireRatePriceD);
  f.Add("giantPowerPriceN", &Economy::giantPowerPriceN);
  f.Add("giantPowerPriceD", &Economy::giantPowerPriceD);
  f.Add("rewardPriceN", &Economy::rewardPriceN);
  f.Add("rewardPriceD", &Economy::rewardPriceD);
}

void Economy::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  // The levels per step and the fire-rate cap divide; a price divisor of 0 or less makes every
  // level free or unpayable.
  const auto positive = [&](const char* name, double value) {
    // Written as !(value > 0) rather than value <= 0 so that a NaN is reported too, since every
    // ordered comparison with NaN is false.
    if (!(value > 0)) problems.push_back({name, "must be positive, got " + engine::Json(value).dump()});
  };
  positive("maximumFireRateLevel", maximumFireRateLevel);
  positive("giantUpgradeEachLevel", giantUpgradeEachLevel);
  positive("rewardUpgradeEachLevel", rewardUpgradeEachLevel);
  positive("fireRatePriceD", fireRatePriceD);
  positive("giantPowerPriceD", giantPowerPriceD);
  positive("rewardPriceD", rewardPriceD);
  const auto notNegative = [&](const char* name, int value) {
    if (value < 0) problems.push_back({name, "must be 0 or more, got " + std::to_string(value)});
  };
  notNegative("fireRatePriceN", fireRatePriceN);
  notNegative("giantPowerPriceN", giantPowerPriceN);
  notNegative("rewardPriceN", rewardPriceN);
}

// Walks the registered fields by index and starts after the base type's, so only Economy's own
// values are overwritten. The empty map gives the copy context no object references to translate;
// the tuning fields are plain numbers and need none.
void Economy::CopyTuning(const Economy& tuned) {
  const std::unordered_map<const engine::Object*, engine::Object*> none;
  const engine::CopyContext ctx(none);
  const size_t inherited = StaticType().base ? StaticType().base->Fields().size() : 0;
  const std::vector<engine::FieldInfo>& fields = StaticType().Fields();
  for (size_t i = inherited; i < fields.size(); ++i) fields[i].copy(static_cast<engine::Object*>(this), static_cast<const engine::Object*>(&tuned), ctx);
}

engine::Prefs& Economy::prefs() const { return PreferencesOf(scene()); }

int Economy::Read(const std::string& key, int defaultValue) { return prefs().GetInt(key, defaultValue); }

void Economy::Increment(const std::string& key) {
  engine::Prefs& p = prefs();
  p.SetInt(key, p.GetInt(key, 0) + 1);
  p.Save();
}

// ---- coins ---------------------------------------------------------------------------------

int Economy::LoadCurrencyBalance() { return Read(saveKeys.CURRENCY_BALANCE, 0); }

void Economy::SaveCurrencyBalance() {
  if (!gm) return;
  prefs().SetInt(saveKeys.CURRENCY_BALANCE, gm->playerShared.currencyBalance);
  prefs().Save();
}

void Economy::AddMoney(int amount) {
  if (!gm) return;
  gm->playerShared.currencyBalance += amount;
  if (gm->uiManager) gm->uiManager->UpdateInGameElements();
  SaveCurrencyBalance();
  if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySFX(audio->SFX.coinDling, 1.0f);
}

void Economy::AddMoney(const engine::Vec3& position, int amount) {
  if (!gm || !gm->uiManager) return;
  UIElements& ui = gm->uiManager->uiElemetns;
  if (!ui.coinSpawner) return;
  const engine::Vec3 point = ui.energyBarParent ? ui.energyBarParent->WorldToScreen(position) : engine::Vec3{0, 0, 0};
  ui.coinSpawner->AddCoin(point, amount, true);
}

void Economy::ResetLevelBalance() {
  if (gm) gm->playerShared.currentLevelBalance = 0;
}

// Pays straight into the balance, without the HUD refresh and sound of AddMoney. The product is
// cut toward zero: a level reward of 118 times 1.25 is 147.5, which pays 147 coins.
void Economy::AddLevelReward(float multiplyFactor) {
  if (!gm) return;
  gm->playerShared.currencyBalance += static_cast<int>(multiplyFactor * static_cast<float>(GetLevelReward()));
  SaveCurrencyBalance();
  ResetLevelBalance();
}

// ---- upgrades ------------------------------------------------------------------------------

int Economy::GetFireRateLevel() { return Read(saveKeys.FIRERATE_LEVEL, 1); }
int Economy::GetGiantPowerLevel() { return Read(saveKeys.GIANTPOWER_LEVEL, 1); }
int Economy::GetRewardLevel() { return Read(saveKeys.REWRAD_LEVEL, 1); }

// With the default tuning, fire-rate level 1 costs floor(200 / 0.956) = 209 and level 10 costs
// floor(2000 / 0.956) = 2092. The product is taken in int before the conversion, so level * n must
// fit in one.
int Economy::UpgradePrice(int level, int n, float d) {
  const float product = static_cast<float>(level * n);
  return static_cast<int>(std::floor(product / d));
}

int Economy::CalculateFireRatePrice() { return UpgradePrice(GetFireRateLevel(), fireRatePriceN, fireRatePriceD); }
int Economy::CalculateGiantPowerPrice() { return UpgradePrice(GetGiantPowerLevel(), giantPowerPriceN, giantPowerPriceD); }
int Economy::CalculateRewardPrice() { return UpgradePrice(GetRewardLevel(), rewardPriceN, rewardPriceD); }

void Economy::BuyFireRateUpgrade() {
  const int level = GetFireRateLevel();
  BuyUpgrade(saveKeys.FIRERATE_LEVEL, maximumFireRateLevel, UpgradePrice(level, fireRatePriceN, fireRatePriceD), level);
}

void Economy::BuyGiantPowerUpgrade() {
  const int level = GetGiantPowerLevel();
  BuyUpgrade(saveKeys.GIANTPOWER_LEVEL, maximumGiantPowerLevel,
             UpgradePrice(level, giantPowerPriceN, giantPowerPriceD), level);
}

void Economy::BuyRewardUpgrade() {
  const int level = GetRewardLevel();
  BuyUpgrade(saveKeys.REWRAD_LEVEL, maximumRewardLevel, UpgradePrice(level, rewardPriceN, rewardPriceD), level);
}

// Raises the level stored under `key` by one, paid for with coins when the balance covers the
// price; a balance equal to the price is enough. At the cap, or without gm, it returns with no
// change and no message.
void Economy::BuyUpgrade(const std::string& key, int cap, int price, int level) {
  if (level >= cap || !gm) return;
  PlayerShared& shared = gm->playerShared;
  if (shared.currencyBalance < price) {
    // Short of coins: an advertisement pays instead. The level stored is the one read now, plus
    // one, whatever happens before the ad returns.
    engine::Ref<Economy> self = this;
    // The lambda holds its own copies of key and level, since it may run after BuyUpgrade has
    // returned, and a Ref that it tests before touching the component.
    auto result = [self, key, level](bool success, const std::string& message) {
      if (!self) return;
      if (success) {
        self->prefs().SetInt(key, level + 1);
        self->prefs().Save();  // paid for by watching, it must outlive a crash as coins do
        self->ShowMessage(AdResponses::rewardReceived);
      } else {
        self->ShowMessage(message);
      }
    };
    // With no ad manager the same handler runs at once as a failure, so the attempt still ends in
    // a message.
    if (AdManager* ads = AdManager::instance.get()) ads->ShowRewarded(result);
    else result(false, AdResponses::cantConnectAdService);
    return;
  }
  // The new level is set before SaveCurrencyBalance, whose flush then stores the level and the
  // reduced balance together.
  shared.currencyBalance -= price;
  prefs().SetInt(key, level + 1);
  SaveCurrencyBalance();
}

float Economy::GetCurrentFireRate() { return FireRateAtLevel(GetFireRateLevel()); }

// Linear between the two rates, where a smaller number means faster shots. With the defaults,
// level 1 gives 0.9 - 0.5 * 1 / 100 = 0.895 seconds, level 50 gives 0.65 and level 100 gives 0.4.
float Economy::FireRateAtLevel(int level) const {
  const float l = static_cast<float>(level);
  return minimumFireRate - ((minimumFireRate - maximumFireRate) * l) / static_cast<float>(maximumFireRateLevel);
}

int Economy::GetCurrentGiantAttack() { return GiantAttackAtLevel(GetGiantPowerLevel()); }
int Economy::GiantAttackAtLevel(int level) const { return StepOf(level, giantUpgradeEachLevel); }
int Economy::GetCurrentReward() { return StepOf(GetRewardLevel(), rewardUpgradeEachLevel); }

int Economy::GetLevelReward() { return LevelRewardAtLevel(GetRewardLevel()); }

// The step multiplies all the levels bought, not just those since it last rose, so the reward
// jumps when the step does. With the defaults, level 19 pays 100 + 1 * 18 = 118, level 20 pays 100
// + 2 * 19 = 138 and level 100 pays 100 + 6 * 99 = 694.
int Economy::LevelRewardAtLevel(int level) const {
  // A stored level beyond the cap (an old or transferred record) pays as the cap does.
  const int l = std::clamp(level, 1, std::max(1, maximumRewardLevel));
  return kBaseLevelReward + StepOf(l, rewardUpgradeEachLevel) * (l - 1);
}

// The reward is worked out when the advertisement returns, so it uses the level stored at that
// moment. The callback runs after the coins are launched, and also when there is no UI manager to
// show them.
void Economy::MultiplyReward(float multiplyFactor, std::function<void()> callback) {
  engine::Ref<Economy> self = this;
  auto result = [self, multiplyFactor, callback = std::move(callback)](bool success, const std::string& message) {
    if (!self) return;
    if (!success) {
      self->ShowMessage(message);
      // The player may spin and try again.
      if (self->gm && self->gm->uiManager) {
        UIElements& ui = self->gm->uiManager->uiElemetns;
        if (ui.rewardMultiplier) ui.rewardMultiplier->interactable = true;
        if (ui.luckyWheelAnimator) ui.luckyWheelAnimator->SetEnabled(true);
      }
      return;
    }
    if (self->gm && self->gm->uiManager)
      self->gm->uiManager->ShowCoinsFromRewarded(
          static_cast<int>(multiplyFactor * static_cast<float>(self->GetLevelReward())));
    if (callback) callback();
  };
  if (AdManager* ads = AdManager::instance.get()) ads->ShowRewarded(result);
  else result(false, AdResponses::cantConnectAdService);
}

void Economy::ShowMessage(const std::string& text) {
  if (gm && gm->uiManager) gm->uiManager->ShowErrorPanel(text);
}

// ---- lifetime counters -----------------------------------------------------------------------

int Economy::GetPlayerKillCount() { return Read(saveKeys.TOTAL_PLAYER_KILLS, 0); }
void Economy::AddPlayerKillCount() { Increment(saveKeys.TOTAL_PLAYER_KILLS); }
int Economy::GetPlayerVictoryCount() { return Read(saveKeys.TOTAL_PLAYER_VICTORY, 0); }
void Economy::AddPlayerVictoryCount() { Increment(saveKeys.TOTAL_PLAYER_VICTORY); }
int Economy::GetPlayerDefeatCount() { return Read(saveKeys.TOTAL_PLAYER_DEFEAT, 0); }
void Economy::AddPlayerDefeatCount() { Increment(saveKeys.TOTAL_PLAYER_DEFEAT); }
int Economy::GetPlayerFortDestroyCount() { return Read(saveKeys.TOTAL_FORT_DESTROYED, 0); }
void Economy::AddPlayerFortDestroyCount() { Increment(saveKeys.TOTAL_FORT_DESTROYED); }
int Economy::GetStageCompleteCount() { return Read(saveKeys.TOTAL_STAGE_COMPLETE, 0); }
void Economy::AddAndSaveStageCompleteCount() { Increment(saveKeys.TOTAL_STAGE_COMPLETE); }
int Economy::GetLevelCompleteCount() { return Read(saveKeys.TOTAL_LEVEL_COMPLETE, 0); }

// The zero test must come before the increment: the event is logged while the stored count is
// still 0, so it belongs to the first completed level.
void Economy::AddAndSaveLevelCompleteCount() {
  if (GetLevelCompleteCount() == 0) {
    engine::Log::Info("Here");
    FirebaseHandler::Instance(scene())->LogEvent();
  }
  Increment(saveKeys.TOTAL_LEVEL_COMPLETE);
}

// The stage and level in playerShared change in memory here, and the two lifetime counters are
// what gets stored. Without gm the counters still go up.
void Economy::ResetStageAndSave() {
  if (gm) {
    gm->playerShared.currentStage = 1;
    gm->playerShared.currentLevel += 1;
  }
  engine::Log::Info("12");
  AddAndSaveStageCompleteCount();
  AddAndSaveLevelCompleteCount();
}

int Economy::CalculateExperience() {
  return GetStageCompleteCount() * 8 + GetLevelCompleteCount() * 16 + GetPlayerKillCount() +
         GetPlayerFortDestroyCount() * 5;
}

int Economy::CalculatePlayerLevel() { return GetLevelCompleteCount(); }

// ---- level predicates and difficulty -----------------------------------------------------------

bool Economy::IsBossLevel() { return GetLevelCompleteCount() % 3 == 2; }

bool Economy::IsNextStageIsBossLevel() {
  if (!gm) return false;
  const PlayerShared& shared = gm->playerShared;
  return (GetLevelCompleteCount() + 1) % 3 == 2 && shared.currentStage == shared.maxStages - 1;
}

bool Economy::NeedsToCheckIsTutorial(bool needs) { return needs && GetLevelCompleteCount() == 0; }

// Grows the random base by 2 percent per completed level, compounded, and adds 5 at multiples of
// five. With c = 10 and a drawn as 28, 1.02^9 * 28 is about 33.46, which rounds to 33 and becomes
// 38. With c = 0 the exponent is -1, which shrinks the base slightly, and the 5 is added because 0
// % 5 is 0.
int Economy::MultiplierCalculation() {
  const int c = GetLevelCompleteCount();
  const int a = random().Range(25, 31);
  const float grown = std::pow(1.02f, static_cast<float>(c - 1)) * static_cast<float>(a);
  const int b = static_cast<int>(engine::Mathf::RoundHalfEven(grown));
  return c % 5 == 0 ? b + 5 : b;
}
