/*
 * Runs the ads inside the whole game instead of a bare scene. One test boots from the game's data
 * and checks the ad setup and reminders found there; the other builds a small ad object by hand
 * and follows a won stage through its interstitial. Both rely on the simulated services being
 * attached to the scene before the game boots.
 */
#include <gtest/gtest.h>

#include "engine/platform/AdNetworkSimulator.h"
#include "engine/platform/DesktopNotifications.h"
#include "game/ads/AdManager.h"
#include "game/ads/AdMobAdSystem.h"
#include "game/ads/AppLovinAdSystem.h"
#include "game/core/GameManager.h"
#include "game/services/NotificationController.h"
#include "tests/game/support/GameFixture.h"

namespace {
/// The game with the simulated networks (and notification service) behind it.
struct GameWithAds {
  engine::AdNetworkSimulator net;  ///< outlives the scene
  // Declared ahead of the game so that it is destroyed after the scene, which is given a pointer
  // to it.
  engine::DesktopNotifications notifications;
  GameFixture g;
  GameWithAds() {
    net.Attach(g.scene);
    g.scene.SetService<engine::LocalNotifications>(&notifications);
  }
};
}  // namespace

TEST(AdsInGame, TheBootTemplateServesBothNetworksInTestModeAndSchedulesReminders) {
  GameWithAds game;
  game.g.BootFromData();
  AdManager* manager = AdManager::Instance();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->adProvider, AdProvider::PerferAdmob);
  ASSERT_TRUE(manager->adMobAdSystem && manager->appLovinAdSystem);
  game.g.Simulate(3.0f);
  EXPECT_TRUE(manager->IsRewardedReady());
  ASSERT_FALSE(game.net.admob.loads.empty());
  // rfind with position 0 only matches at the start, so a result of 0 means the unit has this
  // prefix.
  for (const auto& load : game.net.admob.loads) EXPECT_EQ(load.unit.rfind("ca-app-pub-3940256099942544/", 0), 0u);
  EXPECT_FALSE(game.net.applovin.loads.empty());
  game.g.Simulate(13.0f);
  EXPECT_TRUE(game.net.admob.bannerVisible());

  ASSERT_NE(game.g.scene.FindObjectOfType<NotificationController>(), nullptr);
  EXPECT_EQ(game.notifications.cancelAllCalls, 1);
  game.g.scene.SendApplicationPause(true);
  EXPECT_EQ(game.notifications.pending.size(), 16u);
}

TEST(AdsInGame, AWonStageWaitsInVictoryUntilTheInterstitialHasClosed) {
  GameWithAds game;
  GameFixture& g = game.g;
  // Keeps the ad up for two seconds; otherwise it would close in the frame it was shown and the
  // wait could not be observed.
  game.net.settings.showSeconds = 2.0f;
  g.SetStagesCompleted(5);
  engine::SceneObject& ads = g.scene.CreateObject("Ads");
  // Inactive until its fields are set, so the manager wakes with its adapter and test mode in
  // place.
  ads.SetActive(false);
  AdMobAdSystem& first = ads.AddComponent<AdMobAdSystem>();
  AdManager& manager = ads.AddComponent<AdManager>();
  manager.adMobAdSystem = &first;
  manager.testMode = true;
  ads.SetActive(true);
  g.Boot();
  g.SwipeInMenu();
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 4.0f));
  // The ad must be loaded before the win, since a request with none loaded completes at once and
  // would not hold the victory state.
  ASSERT_TRUE(g.RunUntil([&] { return first.IsInterstitialReady(); }, 5.0f));

  g.gm().destroyForts = true;
  ASSERT_TRUE(g.RunUntil([&] { return !game.net.admob.shows.empty(); }, 15.0f));
  EXPECT_EQ(g.gm().gameState(), GameStates::victory);
  EXPECT_TRUE(game.net.adOnScreen());
  // 1.5 s into a 2 s ad, so it is still on screen.
  g.Simulate(1.5f);
  EXPECT_EQ(g.gm().gameState(), GameStates::victory) << "the ad is still up";
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 6.0f));
  EXPECT_FALSE(game.net.adOnScreen());
  EXPECT_EQ(game.net.admob.shows.size(), 1u);
  EXPECT_EQ(g.gm().playerShared.currentStage, 2);
}
