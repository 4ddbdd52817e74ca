/*
 * Exercises the AdMob adapter against a simulated network that records each load and show request.
 * A test sets what the network should do, wakes the fixture's inactive ad object, and then steps
 * frames, because closings, rewards and reloads arrive as simulated time passes. Callbacks count
 * their calls or log them with frame and thread, so a test can check both that an answer came and
 * when. Conditions that must affect the first loads have to be set before the start; those that
 * concern only showing can be set once the ads are ready.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/platform/MainThreadExecutor.h"
#include "game/ads/AdResponses.h"
#include "tests/game/ads/AdsFixture.h"

using engine::SimulatedAdKind;

TEST(AdMobAdSystem, TestModeRequestsThePublishedTestUnitsAndOtherwiseTheGamesOwn) {
  for (bool testMode : {true, false}) {
    SCOPED_TRACE(testMode ? "test mode" : "the game's units");
    AdsFixture ads(AdProvider::Admob);
    ads.manager->testMode = testMode;
    ads.StartReady();
    std::map<SimulatedAdKind, std::string> units;
    // A later load of the same kind overwrites an earlier one. A kind that was never loaded reads
    // back as an empty string, so the comparisons below fail for it too.
    for (const auto& load : ads.net.admob.loads) units[load.kind] = load.unit;
    EXPECT_EQ(units[SimulatedAdKind::Banner], testMode ? "ca-app-pub-3940256099942544/6300978111" : "main-banner");
    EXPECT_EQ(units[SimulatedAdKind::Interstitial], testMode ? "ca-app-pub-3940256099942544/1033173712" : "main-interstitial");
    EXPECT_EQ(units[SimulatedAdKind::Rewarded], testMode ? "ca-app-pub-3940256099942544/5224354917" : "main-rewarded");
  }
}

TEST(AdMobAdSystem, AnInterstitialAskedForWithNoneLoadedCompletesRightAwayAndShowsNothing) {
  AdsFixture ads(AdProvider::Admob);
  // Has to precede Start, or the first load would succeed and an ad would be there to show.
  ads.net.admob.interstitial.failLoads = -1;
  ads.Start();
  ads.Simulate(3.0f);
  int completions = 0;
  ads.first->ShowInterstitial([&] { ++completions; });
  EXPECT_EQ(completions, 1) << "synchronously, inside the call";
  EXPECT_TRUE(ads.net.admob.shows.empty());
  // Runs on to catch a second completion that might have been queued as well as the synchronous
  // one.
  ads.Simulate(5.0f);
  EXPECT_EQ(completions, 1);
}

TEST(AdMobAdSystem, AnInterstitialCompletesInTheFrameAfterItClosesOrFailsAndTheNextLoadsFourSecondsLater) {
  for (bool failsToShow : {false, true}) {
    SCOPED_TRACE(failsToShow ? "fails to show" : "closes");
    AdsFixture ads(AdProvider::Admob);
    ads.StartReady();
    // Set after the ads are ready, so the load has succeeded and only the showing can fail.
    ads.net.admob.interstitial.failShows = failsToShow;
    int completions = 0;
    int64_t completedIn = 0;
    ads.first->ShowInterstitial([&] {
      ++completions;
      completedIn = ads.f.scene.time().frameCount;
    });
    // If the counter reads 100 at the call, the ad is up in frame 101, the SDK ends it as that
    // frame finishes, and the completion runs in frame 102, which is shownIn + 1.
    const int64_t shownIn = ads.f.scene.time().frameCount + 1;  // the frame that comes next
    const size_t loadsBefore = AdsFixture::LoadsOf(ads.net.admob.loads, SimulatedAdKind::Interstitial).size();
    ads.Frames(1);  // the SDK closes the ad (or fails it) at the end of this frame
    EXPECT_EQ(completions, 0);
    ads.Frames(1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(completedIn, shownIn + 1);
    // Read after the completion frame, so it is about one 0.02 s frame later than the real close.
    // The 0.05 s tolerance below covers that.
    const double closedAt = ads.now();

    // The two steps bracket the delay: nothing new at 3.9 s, exactly one more load by 4.1 s.
    ads.Simulate(3.9f);
    EXPECT_EQ(AdsFixture::LoadsOf(ads.net.admob.loads, SimulatedAdKind::Interstitial).size(), loadsBefore);
    ads.Simulate(0.2f);
    const auto loads = AdsFixture::LoadsOf(ads.net.admob.loads, SimulatedAdKind::Interstitial);
    ASSERT_EQ(loads.size(), loadsBefore + 1);
    EXPECT_NEAR(loads.back().at - closedAt, 4.0, 0.05);
    EXPECT_EQ(completions, 1);
  }
}

TEST(AdMobAdSystem, TheRewardIsRaisedOnTheSdksThreadAndReachesTheGameInALaterFrameOnTheMainThread) {
  AdsFixture ads(AdProvider::Admob);
  ads.StartReady();
  std::thread::id rewardThread;
  // Listens on the ad object itself, beneath the adapter, to learn which thread raises the reward.
  // The log records separately which thread the game's callback runs on.
  ads.first->rewarded->rewardEarned.Add([&](const engine::AdReward&) { rewardThread = std::this_thread::get_id(); });
  RewardedLog log;
  ads.first->ShowRewarded(log.Callback(ads.f.scene));
  ads.Frames(1);
  EXPECT_EQ(rewardThread, ads.net.admob.eventThread());
  EXPECT_NE(rewardThread, std::this_thread::get_id());
  EXPECT_TRUE(log.calls.empty()) << "the SDK's thread only queues the result";
  EXPECT_GE(engine::MainThreadExecutor::Of(ads.f.scene).pendingCount(), 1u);
  ads.Frames(1);
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_TRUE(log.calls[0].success);
  EXPECT_EQ(log.calls[0].message, "Could not connect to ad services");
  EXPECT_EQ(log.calls[0].thread, std::this_thread::get_id());

  // A new rewarded ad is asked for four seconds after the old one closed.
  const double closedAt = ads.now();
  const size_t before = AdsFixture::LoadsOf(ads.net.admob.loads, SimulatedAdKind::Rewarded).size();
  ads.Simulate(4.1f);
  const auto loads = AdsFixture::LoadsOf(ads.net.admob.loads, SimulatedAdKind::Rewarded);
  ASSERT_EQ(loads.size(), before + 1);
  EXPECT_NEAR(loads.back().at - closedAt, 4.0, 0.05);
}

TEST(AdMobAdSystem, ARewardedAdThatFailsToShowReportsFailureAndOneClosedUnwatchedReportsNothing) {
  struct Case {
    bool failShows, earnReward;
    int calls;
  };
  // The failed show has its reward switched on, yet must still report failure once. The second
  // case shows normally but earns nothing, and expects no call at all.
  for (const Case& c : {Case{true, true, 1}, Case{false, false, 0}}) {
    SCOPED_TRACE(c.failShows ? "fails to show" : "closed before the reward");
    AdsFixture ads(AdProvider::Admob);
    ads.StartReady();
    ads.net.admob.rewarded.failShows = c.failShows;
    ads.net.admob.rewarded.earnReward = c.earnReward;
    RewardedLog log;
    ads.first->ShowRewarded(log.Callback(ads.f.scene));
    // Long enough for a late or repeated answer to turn up, which is what gives the expected count
    // of zero its meaning.
    ads.Simulate(6.0f);
    ASSERT_EQ(log.calls.size(), static_cast<size_t>(c.calls));
    if (c.calls) {
      EXPECT_FALSE(log.calls[0].success);
      EXPECT_EQ(log.calls[0].message, AdResponses::cantConnectAdService);
    }
  }
}

TEST(AdMobAdSystem, AnAdapterDestroyedWhileItsAdsAreUpHearsNothingMore) {
  AdsFixture ads(AdProvider::Admob);
  ads.StartReady();
  RewardedLog log;
  int completions = 0;
  ads.first->ShowRewarded(log.Callback(ads.f.scene));
  ads.first->ShowInterstitial([&] { ++completions; });
  // A weak pointer observes the ad object without keeping it alive. It is taken now because
  // ads.first must not be used after the Destroy below.
  std::weak_ptr<engine::AdMobRewardedAd> rewarded = ads.first->rewarded;
  ads.f.scene.Destroy(ads.first);
  ads.Frames(3);  // the SDK closes both ads after the adapter has gone
  EXPECT_TRUE(log.calls.empty());
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(rewarded.expired()) << "the ad objects went with the adapter";
}

TEST(AdMobAdSystem, ARequestWhileAnInterstitialIsUpAnswersTheWaitingOneOnceAndItsOwnAtOnce) {
  AdsFixture ads(AdProvider::Admob);
  ads.StartReady();
  int first = 0, second = 0;
  ads.first->ShowInterstitial([&] { ++first; });
  ads.first->ShowInterstitial([&] { ++second; });  // nothing loaded now: it completes at once
  EXPECT_EQ(second, 1);
  EXPECT_EQ(first, 1) << "the waiting request is answered, not dropped";
  // Six seconds cover the close, the 4 s wait and the 1 s load, about 5 s together, so neither the
  // closing nor the fresh ad may answer a request again.
  ads.Simulate(6.0f);  // the first ad closes; the next one loads
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}
