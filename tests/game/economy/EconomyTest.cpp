/*
 * Checks the coin economy against stored progress: upgrade levels and counters live in Prefs, the
 * balance in the game manager's shared state, and prices, effects and rewards are worked out from
 * them. A purchase takes coins when the balance suffices and otherwise asks for a rewarded
 * advertisement. Several tests write a level straight into Prefs and read the result back.
 * EconomyFixture wires the parts by hand, while one test uses the full interface to see coins
 * credited later.
 */
#include <set>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "game/ads/AdManager.h"
#include "game/ads/AdResponses.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/ui/CoinSpawner.h"
#include "game/ui/UIManager.h"
#include "tests/game/support/GameFixture.h"
#include "tests/game/ui/InterfaceFixture.h"
#include "tests/support/SceneFixture.h"

namespace {

/// A game manager that never started, with its economy, the stores it writes and an interface
/// that records the messages shown and the coins flown.
struct EconomyFixture : SceneFixture {
  EconomyFixture() {
    scene.SetService(&prefs);
    scene.SetService<engine::Analytics>(&analytics);
    engine::SceneObject& holder = scene.CreateObject("GameManager");
    gm = &holder.AddComponent<GameManager>();
    economy = &holder.AddComponent<Economy>();
    economy->gm = gm;
    engine::SceneObject& canvas = scene.CreateObject("Canvas");
    gm->uiManager = &canvas.AddComponent<UIManager>();
    coins = &scene.CreateObject("Coins", &canvas.transform()).AddComponent<Utils::UI::CoinSpawner>();
    // The spawner credits coins through this callback. It captures the fixture's address, so the
    // fixture must stay where it was constructed.
    coins->SetAddCoinAction([this](int amount) { economy->AddMoney(amount); });
    gm->uiManager->uiElemetns.coinSpawner = coins;
    gm->uiManager->uiElemetns.maxTriggerBreath = 0.0f;
    ads = &scene.CreateObject("Ads").AddComponent<ScriptedAdManager>();
  }
  int& balance() { return gm->playerShared.currencyBalance; }

  engine::Prefs prefs;
  RecordingAnalytics analytics;
  GameManager* gm;
  Economy* economy;
  Utils::UI::CoinSpawner* coins;
  ScriptedAdManager* ads;
};

}  // namespace

TEST(Economy, AFreshProfileStartsAtLevelOneWithItsPrices) {
  EconomyFixture f;
  Economy& e = *f.economy;
  EXPECT_EQ(e.LoadCurrencyBalance(), 0);
  EXPECT_EQ(e.GetFireRateLevel(), 1);
  EXPECT_EQ(e.GetGiantPowerLevel(), 1);
  EXPECT_EQ(e.GetRewardLevel(), 1);
  EXPECT_EQ(e.CalculateFireRatePrice(), 209);
  EXPECT_EQ(e.CalculateGiantPowerPrice(), 1989);
  EXPECT_EQ(e.CalculateRewardPrice(), 1337);
  EXPECT_FLOAT_EQ(e.GetCurrentFireRate(), 0.9f - 0.5f / 100.0f);
  EXPECT_EQ(e.GetCurrentGiantAttack(), 1);
  EXPECT_EQ(e.GetCurrentReward(), 1);
}

TEST(Economy, PricesOfTheStoredLevelsAreQuotientsRoundedDown) {
  // Levels 3, 4 and 5 sit just below a whole number: rounding to the nearest would add one.
  EconomyFixture f;
  Economy& e = *f.economy;
  struct Case {
    int level, fire, giant, reward;
  };
  // The level multiplies before rounding: the reward price is 2675 at level 2, not 2 x 1337 =
  // 2674, and the fire price is 1046 at level 5, not 5 x 209 = 1045.
  const Case cases[] = {{1, 209, 1989, 1337}, {2, 418, 3978, 2675},       {3, 627, 5968, 4013},
                        {4, 836, 7957, 5351}, {5, 1046, 9946, 6688},      {99, 20711, 196949, 132441}};
  for (const Case& c : cases) {
    f.prefs.SetInt("fireRateLevel", c.level);
    f.prefs.SetInt("giantPowerLevel", c.level);
    f.prefs.SetInt("rewardLevel", c.level);
    EXPECT_EQ(e.CalculateFireRatePrice(), c.fire) << c.level;
    EXPECT_EQ(e.CalculateGiantPowerPrice(), c.giant) << c.level;
    EXPECT_EQ(e.CalculateRewardPrice(), c.reward) << c.level;
  }
}

TEST(Economy, FireIntervalGiantAttackAndRewardStepFollowTheirLevels) {
  EconomyFixture f;
  Economy& e = *f.economy;
  struct Case {
    int level;
    float interval;
    int stepPerTen, stepPerTwenty;
  };
  // The interval is 0.9 - level x 0.005, so level 100 gives 0.4. The steps are 1 + level / 10 and
  // 1 + level / 20 in integers: level 39 gives 4 and 2, level 40 gives 5 and 3.
  const Case cases[] = {{1, 0.895f, 1, 1},  {9, 0.855f, 1, 1},  {10, 0.85f, 2, 1}, {19, 0.805f, 2, 1},
                        {39, 0.705f, 4, 2}, {40, 0.7f, 5, 3},   {100, 0.4f, 11, 6}};
  for (const Case& c : cases) {
    f.prefs.SetInt("fireRateLevel", c.level);
    f.prefs.SetInt("giantPowerLevel", c.level);
    f.prefs.SetInt("rewardLevel", c.level);
    EXPECT_NEAR(e.GetCurrentFireRate(), c.interval, 1e-6f) << c.level;
    EXPECT_EQ(e.GetCurrentGiantAttack(), c.stepPerTen) << c.level;
    EXPECT_EQ(e.GetCurrentReward(), c.stepPerTwenty) << c.level;
  }
}

TEST(Economy, APurchasePaysWithCoinsWhenTheBalanceCoversThePrice) {
  EconomyFixture f;
  f.balance() = 209;
  f.economy->BuyFireRateUpgrade();
  EXPECT_EQ(f.balance(), 0);
  EXPECT_EQ(f.economy->GetFireRateLevel(), 2);
  EXPECT_EQ(f.ads->rewardedRequests, 0);
  EXPECT_FALSE(f.prefs.hasUnsavedChanges()) << "the coin path flushes both writes";
}

TEST(Economy, APurchaseShortOfCoinsIsPaidByAnAdvertisementThatLeavesTheBalanceAlone) {
  EconomyFixture f;
  engine::LogCapture log;
  // One coin short of the price of 209; the coins at hand are not taken as part payment.
  f.balance() = 208;
  f.economy->BuyFireRateUpgrade();
  EXPECT_EQ(f.ads->rewardedRequests, 1);
  EXPECT_EQ(f.balance(), 208);
  EXPECT_EQ(f.economy->GetFireRateLevel(), 2) << "exactly one level";
  EXPECT_FALSE(f.prefs.hasUnsavedChanges()) << "a level paid by watching is flushed at once, like coins";
  EXPECT_EQ(log.Count("Reward Received "), 1);

  // The giant costs 1989, so 208 coins lead to an advertisement again; this time it fails, the
  // level stays and the response is logged.
  f.ads->rewardedSucceeds = false;
  f.economy->BuyGiantPowerUpgrade();
  EXPECT_EQ(f.economy->GetGiantPowerLevel(), 1);
  EXPECT_EQ(log.Count(AdResponses::cantConnectAdService), 1);
}

TEST(Economy, APurchaseAtTheCapDoesNothingWhateverTheBalance) {
  EconomyFixture f;
  // 101 lies beyond the cap and must be refused as well, without being pulled back to 100. The
  // balance would cover the price.
  for (int level : {100, 101}) {
    f.prefs.SetInt("rewardLevel", level);
    f.balance() = 1000000;
    f.economy->BuyRewardUpgrade();
    EXPECT_EQ(f.balance(), 1000000);
    EXPECT_EQ(f.economy->GetRewardLevel(), level);
  }
  f.balance() = 0;
  f.prefs.SetInt("rewardLevel", 100);
  f.economy->BuyRewardUpgrade();
  EXPECT_EQ(f.ads->rewardedRequests, 0);
}

TEST(Economy, BossAndTutorialTestsFollowTheLevelsCompleted) {
  EconomyFixture f;
  Economy& e = *f.economy;
  for (int levels : {0, 1, 2, 3, 4, 5, 8}) {
    f.prefs.SetInt("totalLevelCompleted", levels);
    // Completed levels are one behind the level played, so these are levels 3, 6 and 9.
    const bool boss = levels == 2 || levels == 5 || levels == 8;
    EXPECT_EQ(e.IsBossLevel(), boss) << levels;
    EXPECT_EQ(e.NeedsToCheckIsTutorial(true), levels == 0) << levels;
    EXPECT_FALSE(e.NeedsToCheckIsTutorial(false)) << levels;
  }
}

TEST(Economy, TheNextStageIsABossStageOnlyBeforeTheLastStageOfALevelABossLevelFollows) {
  EconomyFixture f;
  // One completed level means the second is being played and the boss level comes next. With 2
  // completed, the current level is the boss and the following one is not.
  f.prefs.SetInt("totalLevelCompleted", 1);
  PlayerShared& s = f.gm->playerShared;
  s.maxStages = 3;
  s.currentStage = 2;
  EXPECT_TRUE(f.economy->IsNextStageIsBossLevel());
  s.currentStage = 3;
  EXPECT_FALSE(f.economy->IsNextStageIsBossLevel());
  s.currentStage = 2;
  f.prefs.SetInt("totalLevelCompleted", 2);
  EXPECT_FALSE(f.economy->IsNextStageIsBossLevel());
}

TEST(Economy, TheDifficultyValueGrowsWithTheLevelsAndRoundsHalvesToEven) {
  EconomyFixture f;
  const auto range = [&](int levels) {
    f.prefs.SetInt("totalLevelCompleted", levels);
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) seen.insert(f.economy->MultiplierCalculation());
    return seen;
  };
  // The value is drawn at random, hence the 400 tries. Scaled, rounded and raised by 5, draws of
  // 25 and 26 both end at 30, and 30 / 1.02 = 29.41 ends at 34: five values instead of six.
  EXPECT_EQ(range(0), (std::set<int>{30, 31, 32, 33, 34})) << "25 x 1/1.02 = 24.51 and 26 x 1/1.02 = 25.49 both give 25";
  EXPECT_EQ(range(1), (std::set<int>{25, 26, 27, 28, 29, 30}));
  // Fits a factor of 1.02 to the fourth power, about 1.082: 25 gives 27.06 and 30 gives 32.47,
  // which round to 27 and 32 before the 5 is added.
  EXPECT_EQ(range(5), (std::set<int>{32, 33, 34, 35, 36, 37})) << "the fifth level adds 5 again";
}

TEST(Economy, CountersIncrementFlushAndFeedExperience) {
  EconomyFixture f;
  Economy& e = *f.economy;
  e.AddPlayerKillCount();
  e.AddPlayerKillCount();
  e.AddPlayerFortDestroyCount();
  e.AddPlayerVictoryCount();
  e.AddPlayerDefeatCount();
  e.AddAndSaveStageCompleteCount();
  EXPECT_FALSE(f.prefs.hasUnsavedChanges());
  EXPECT_EQ(f.prefs.GetInt("totalPlayerKills", 0), 2);
  EXPECT_EQ(e.GetPlayerFortDestroyCount(), 1);
  EXPECT_EQ(e.GetPlayerVictoryCount(), 1);
  EXPECT_EQ(e.GetPlayerDefeatCount(), 1);
  EXPECT_EQ(e.CalculateExperience(), 1 * 8 + 0 * 16 + 2 + 1 * 5);
}

TEST(Economy, CompletingALevelCountsItAndSendsTheFirstLevelEventOnlyOnce) {
  EconomyFixture f;
  f.gm->playerShared.currentStage = 3;
  // Each call counts a level and a stage, so two calls leave currentLevel at 2 + 1 = 3. The first
  // call sends the event, and the stored loggedOnce flag keeps the second quiet.
  for (int i = 0; i < 2; ++i) f.economy->ResetStageAndSave();
  EXPECT_EQ(f.gm->playerShared.currentStage, 1);
  EXPECT_EQ(f.gm->playerShared.currentLevel, 3);
  EXPECT_EQ(f.economy->GetLevelCompleteCount(), 2);
  EXPECT_EQ(f.economy->GetStageCompleteCount(), 2);
  EXPECT_EQ(f.analytics.Count("named:PassedLevel1"), 1);
  EXPECT_EQ(f.analytics.Count("design:PassedLevel1"), 1);
  EXPECT_EQ(f.prefs.GetInt("loggedOnce", 0), 1);
}

TEST(Economy, CoinsCreditAtOnceOrWhenTheyLand) {
  // The real interface, whose coins fly from the point to the counter before they credit.
  InterfaceFixture f;
  f.economy->AddMoney(5);
  EXPECT_EQ(f.balance(), 5);
  EXPECT_EQ(f.prefs.GetInt("currencyBalance", 0), 5);
  EXPECT_FALSE(f.prefs.hasUnsavedChanges());
  f.economy->AddMoney(engine::Vec3{0, 0, 0}, 1);
  f.Frames(1);
  EXPECT_EQ(f.balance(), 5) << "the coin is still flying";
  EXPECT_EQ(f.prefs.GetInt("currencyBalance", 0), 5);
  f.Simulate(3.0f);
  EXPECT_EQ(f.balance(), 6) << "it credits as it lands";
  EXPECT_EQ(f.prefs.GetInt("currencyBalance", 0), 6);
}

TEST(Economy, RewardMultiplicationFliesTheCoinsAndContinuesOnlyOnSuccess) {
  EconomyFixture f;
  int continued = 0;
  f.economy->MultiplyReward(2.0f, [&] { ++continued; });
  // The level reward is 100 at reward level 1, so a factor of 2 pays 200. Below, the failed
  // advertisement pays nothing, while AddLevelReward adds its 150 without one.
  EXPECT_EQ(f.balance(), 200);
  EXPECT_EQ(continued, 1);
  f.ads->rewardedSucceeds = false;
  f.economy->MultiplyReward(3.0f, [&] { ++continued; });
  EXPECT_EQ(f.balance(), 200);
  EXPECT_EQ(continued, 1);
  f.economy->AddLevelReward(1.5f);
  EXPECT_EQ(f.balance(), 350);
}

TEST(Economy, TheLevelRewardGrowsByTheRewardStepForEveryRewardLevelBought) {
  EconomyFixture f;
  struct Case {
    int level, reward;
  };
  // Step 1 up to level 19, 2 from 20, 6 at the cap; a level past the cap pays as the cap.
  const Case cases[] = {{1, 100}, {2, 101}, {19, 118}, {20, 138}, {40, 217}, {100, 694}, {250, 694}, {0, 100}};
  // The reward is 100 + (level - 1) x step: 100 + 19 x 2 = 138 at level 20, 100 + 39 x 3 = 217 at
  // level 40, 100 + 99 x 6 = 694 at the cap. Level 0 pays as level 1.
  for (const Case& c : cases) {
    f.prefs.SetInt("rewardLevel", c.level);
    EXPECT_EQ(f.economy->GetLevelReward(), c.reward) << c.level;
  }
  // The lucky wheel multiplies it.
  f.prefs.SetInt("rewardLevel", 20);
  // Pays 138 x 1.5 = 207, and the empty continuation must be accepted.
  f.economy->MultiplyReward(1.5f, {});
  EXPECT_EQ(f.balance(), 207);
}
