#pragma once
// Everything the game keeps between runs about the player's progress: coins, the three upgrade
// levels and the lifetime counters, and the game values derived from them. Every write flushes
// the preferences at once.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "game/economy/SaveKeys.h"

namespace engine {
class Prefs;
}
class GameManager;

class Economy : public engine::Component {
  HW_COMPONENT(Economy, engine::Component)
 public:
  /// The tuning fields below. The game manager adds its economy in code, with these defaults;
  /// its `economyTemplate` gives the tuned values a designer wrote.
  static void DeclareFields(engine::Fields<Economy>& f);
  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  /// Copies the tuning fields of `tuned` (a template's economy) onto this one.
  void CopyTuning(const Economy& tuned);

  SaveKeys saveKeys;            ///< the preference key names
  engine::Ref<GameManager> gm;  ///< the owner, set when the component is added

  // ---- coins ----
  int LoadCurrencyBalance();
  void SaveCurrencyBalance();
  /// Credits at once: balance, HUD, storage and the coin sound.
  void AddMoney(int amount);
  /// Credits nothing itself: flies `amount` coins from the screen point of `position` in counting
  /// mode; they credit through AddMoney(amount) as they land.
  void AddMoney(const engine::Vec3& position, int amount);
  void ResetLevelBalance();
  void AddLevelReward(float multiplyFactor);

  // ---- upgrades ----
  int GetFireRateLevel();
  int GetGiantPowerLevel();
  int GetRewardLevel();
  int GetMaximumFireRateLevel() const { return maximumFireRateLevel; }
  int GetMaximumGiantPowerLevel() const { return maximumGiantPowerLevel; }
  int GetMaximumRewardLevel() const { return maximumRewardLevel; }
  int CalculateFireRatePrice();
  int CalculateGiantPowerPrice();
  int CalculateRewardPrice();
  void BuyFireRateUpgrade();
  void BuyGiantPowerUpgrade();
  void BuyRewardUpgrade();
  /// Seconds between two shots of the cannon.
  float GetCurrentFireRate();
  int GetCurrentGiantAttack();
  /// The reward step: coins a level's victory gains per reward level bought.
  int GetCurrentReward();
  /// The coins a level's victory pays before the lucky wheel: the base reward plus the reward
  /// step for every reward level bought.
  int GetLevelReward();
  static constexpr int kBaseLevelReward = 100;
  /// The same three values at a given level of their upgrade rather than the stored one: what
  /// the menu's card promises the next level does.
  float FireRateAtLevel(int level) const;
  int GiantAttackAtLevel(int level) const;
  int LevelRewardAtLevel(int level) const;

  /// The victory screen's rewarded advertisement: on success flies factor x the level reward and calls
  /// `callback`; on failure shows the message and leaves the callback uncalled.
  void MultiplyReward(float multiplyFactor, std::function<void()> callback);

  // ---- lifetime counters ----
  int GetPlayerKillCount();
  void AddPlayerKillCount();
  int GetPlayerVictoryCount();
  void AddPlayerVictoryCount();
  int GetPlayerDefeatCount();
  void AddPlayerDefeatCount();
  int GetPlayerFortDestroyCount();
  void AddPlayerFortDestroyCount();
  int GetStageCompleteCount();
  void AddAndSaveStageCompleteCount();
  int GetLevelCompleteCount();
  void AddAndSaveLevelCompleteCount();
  /// The end of a level: stage back to 1, level and lifetime counters up, saved.
  void ResetStageAndSave();
  int CalculateExperience();
  int CalculatePlayerLevel();

  // ---- level predicates and difficulty ----
  bool IsBossLevel();
  bool IsNextStageIsBossLevel();
  /// True while `needs` is set and no level has been completed; false turns the test off.
  bool NeedsToCheckIsTutorial(bool needs);
  /// The level's difficulty value, drawn afresh on every call.
  int MultiplierCalculation();

  /// The price of the next level from level L: floor(float(L * n) / d), in single precision.
  static int UpgradePrice(int level, int n, float d);

 private:
  engine::Prefs& prefs() const;
  int Read(const std::string& key, int defaultValue);
  void Increment(const std::string& key);
  void BuyUpgrade(const std::string& key, int cap, int price, int level);
  void ShowMessage(const std::string& text);

  float maximumFireRate = 0.4f;      ///< seconds between shots at the highest level
  float minimumFireRate = 0.9f;      ///< seconds between shots at level 0
  int32_t maximumFireRateLevel = 100;
  int32_t giantUpgradeEachLevel = 10;  ///< giant-power levels per extra attack point
  int32_t maximumGiantPowerLevel = 100;
  int32_t rewardUpgradeEachLevel = 20;  ///< reward levels per extra reward step
  int32_t maximumRewardLevel = 100;
  // The next level's price from level L: floor(float(L * n) / d).
  int32_t fireRatePriceN = 200;
  float fireRatePriceD = 0.956f;
  int32_t giantPowerPriceN = 1500;
  float giantPowerPriceD = 0.754f;
  int32_t rewardPriceN = 800;
  float rewardPriceD = 0.598f;
};
