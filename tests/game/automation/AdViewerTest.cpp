#include "game/automation/AdViewer.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/platform/AdNetworkSimulator.h"
#include "engine/platform/Input.h"
#include "engine/render/RenderSystem.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {
/// An ad of the first network, loaded and shown at a window, and the bot in front of it.
struct AdAtAWindow {
  AdNetworkSimulator ads;
  SceneFixture f{0.05f};
  AdViewer viewer;
  int closes = 0, rewards = 0;
  double shownAt = 0, closedAfter = -1;  ///< game seconds: when the ad was shown, how long it was up
  std::shared_ptr<AdMobRewardedAd> rewarded;
  std::shared_ptr<AdMobInterstitialAd> interstitial;

  explicit AdAtAWindow(bool window = true) {
    ads.settings.viewerCloses = window;
    ads.settings.loadSeconds = 0.1f;
    ads.Attach(f.scene, window);
    Input::Of(f.scene).SetScreenSize(540, 960);
    RenderSystem::Of(f.scene).SetViewportSize(540, 960);
  }
  void ShowRewarded() {
    rewarded = ads.admob.CreateRewardedAd("unit");
    rewarded->rewardEarned.Add([this](const AdReward&) { ++rewards; });
    rewarded->closed.Add([this] { Closed(); });
    rewarded->Load(AdRequest{});
    f.Simulate(0.2f);
    ASSERT_TRUE(rewarded->IsLoaded());
    rewarded->Show();
    shownAt = f.scene.time().timeAsDouble;
  }
  void ShowInterstitial() {
    interstitial = ads.admob.CreateInterstitialAd("unit");
    interstitial->closed.Add([this] { Closed(); });
    interstitial->Load(AdRequest{});
    f.Simulate(0.2f);
    ASSERT_TRUE(interstitial->IsLoaded());
    interstitial->Show();
    shownAt = f.scene.time().timeAsDouble;
  }
  void Closed() {
    ++closes;
    closedAfter = f.scene.time().timeAsDouble - shownAt;
  }
  /// The frames of a run with the bot: the viewer first, the bot's own play only when it lets it.
  int PlayFrames(int n) {
    int botFrames = 0;
    for (int i = 0; i < n; ++i) {
      if (!viewer.BeforeFrame(f.scene)) ++botFrames;
      f.Frames(1);
    }
    return botFrames;
  }
};
}  // namespace

TEST(AdViewer, AtAWindowTheBotClicksAnInterstitialShutOnceItsCloseButtonShows) {
  AdAtAWindow w;
  ASSERT_NO_FATAL_FAILURE(w.ShowInterstitial());
  w.f.Frames(1);
  ASSERT_TRUE(w.ads.adOnScreen());
  const int botFrames = w.PlayFrames(static_cast<int>((w.ads.settings.closeButtonSeconds - 0.1f) / w.f.dt));
  EXPECT_EQ(botFrames, 0) << "nothing under the ad is played";
  EXPECT_TRUE(w.ads.adOnScreen()) << "no close button yet, nothing to press";
  w.PlayFrames(20);
  EXPECT_FALSE(w.ads.adOnScreen());
  EXPECT_EQ(w.closes, 1);
  // A person's moment to react, not an instant call into the ad.
  EXPECT_GE(w.closedAfter, w.ads.settings.closeButtonSeconds + w.viewer.reactionSeconds - 1e-6);
  EXPECT_EQ(w.PlayFrames(3), 3) << "the bot plays on after the ad";
}

TEST(AdViewer, TheBotWatchesARewardedAdToItsEndAndIsPaid) {
  AdAtAWindow w;
  ASSERT_NO_FATAL_FAILURE(w.ShowRewarded());
  w.PlayFrames(static_cast<int>((w.ads.settings.rewardedSeconds - 0.1f) / w.f.dt));
  EXPECT_TRUE(w.ads.adOnScreen()) << "the close button shows from 3 s, yet the bot waits for the reward";
  w.PlayFrames(20);
  EXPECT_FALSE(w.ads.adOnScreen());
  EXPECT_EQ(w.rewards, 1);
  EXPECT_GE(w.closedAfter, w.ads.settings.rewardedSeconds - 1e-6);
}

TEST(AdViewer, WithoutAWindowTheSimulatedViewerClosesAdsAndTheBotIsNotHeldUp) {
  AdAtAWindow w(false);
  ASSERT_NO_FATAL_FAILURE(w.ShowInterstitial());
  EXPECT_EQ(w.PlayFrames(5), 5);
  EXPECT_FALSE(w.ads.adOnScreen());
  EXPECT_EQ(w.closes, 1);
  EXPECT_FALSE(Input::Of(w.f.scene).GetMouseButtonDown(0)) << "no click of its own";
}
