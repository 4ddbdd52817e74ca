/*
 * Exercises the AppLovin adapter: its retry delays, consent, logging, and the way outcomes reach
 * the game. The network's events set state on the adapter, and a later update turns that state
 * into a callback, so tests step single frames to see both halves. Several tests change the
 * failure settings only after the first ads are ready, which confines the failure to follow-up
 * loads.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "game/ads/AdResponses.h"
#include "tests/game/ads/AdsFixture.h"

using engine::AppLovinFormat;
using engine::SimulatedAdKind;

namespace {
/// Seconds between consecutive loads of one kind, less the time each load took to fail.
std::vector<long> RetryGaps(const std::vector<engine::SimulatedAdCall>& loads, double loadSeconds) {
  // Loads at 1.0 s and 4.0 s with a 1 s load time give 4 - 1 - 1 = 2. Rounding absorbs the frame
  // steps. Fewer than two loads give an empty list.
  std::vector<long> gaps;
  for (size_t i = 1; i < loads.size(); ++i) gaps.push_back(std::lround(loads[i].at - loads[i - 1].at - loadSeconds));
  return gaps;
}
}  // namespace

TEST(AppLovinAdSystem, FailedLoadsComeBackAfterDoublingDelaysUpToSixtyFourSeconds) {
  AdsFixture ads(AdProvider::AppLovin);
  ads.net.applovin.Behaviour(AppLovinFormat::Interstitial).failLoads = -1;
  engine::LogCapture log;
  ads.Start();
  // Seven failed loads of 1 s and delays adding up to 190 s put the eighth request at about 197 s.
  // The run lasts 198.5 s, so that load fails too and the log count below can equal the number of
  // loads.
  ads.Simulate(1.0f + 7 * 1.0f + (2 + 4 + 8 + 16 + 32 + 64 + 64) + 0.5f);
  const auto loads = AdsFixture::LoadsOf(ads.net.applovin.loads, SimulatedAdKind::Interstitial);
  ASSERT_GE(loads.size(), 8u);
  const std::vector<long> gaps = RetryGaps(loads, ads.net.settings.loadSeconds);
  EXPECT_EQ(std::vector<long>(gaps.begin(), gaps.begin() + 7), (std::vector<long>{2, 4, 8, 16, 32, 64, 64}));
  EXPECT_EQ(log.Count("Interstitial failed to load with error code: NoFill"), static_cast<int>(loads.size()));

  // A load that succeeds starts the sequence again at 2 seconds.
  ads.net.applovin.Behaviour(AppLovinFormat::Interstitial).failLoads = 0;
  // A retry may already be waiting for up to 64 s, and the load then takes another second.
  ASSERT_TRUE(ads.RunUntil([&] { return ads.second->IsInterstitialReady(); }, 70.0f));
  EXPECT_EQ(ads.second->interstitialRetryAttempt, 0);
  ads.net.applovin.Behaviour(AppLovinFormat::Interstitial).failLoads = -1;
  const size_t before = AdsFixture::LoadsOf(ads.net.applovin.loads, SimulatedAdKind::Interstitial).size();
  // Asks by hand, with failures back on: the load fails after 1 s and its retry follows 2 s later,
  // so 3.1 s contains exactly two new loads.
  ads.second->LoadAd(AdType::Interstitial);
  ads.Simulate(1.0f + 2.0f + 0.1f);
  const auto after = AdsFixture::LoadsOf(ads.net.applovin.loads, SimulatedAdKind::Interstitial);
  ASSERT_EQ(after.size(), before + 2);
  // after[before] is the first load since the count was taken, the one asked for by hand.
  EXPECT_EQ(std::lround(after.back().at - after[before].at - ads.net.settings.loadSeconds), 2);
}

TEST(AppLovinAdSystem, ConsentIsDeclaredRefusedOnlyWhereItMustBeAskedFor) {
  using State = engine::AppLovinConsentDialogState;
  // An empty optional means that nothing was declared to the SDK, which is different from
  // declaring false.
  const std::pair<State, std::optional<bool>> cases[] = {
      {State::Applies, false}, {State::DoesNotApply, std::nullopt}, {State::Unknown, std::nullopt}};
  for (const auto& [state, declared] : cases) {
    AdsFixture ads(AdProvider::AppLovin);
    ads.net.settings.consentDialogState = state;
    ads.Start();
    ads.Simulate(1.0f);
    EXPECT_TRUE(ads.net.applovin.IsInitialized());
    EXPECT_EQ(ads.net.applovin.userConsent, declared) << static_cast<int>(state);
  }
}

TEST(AppLovinAdSystem, TheKeyGoesToTheSdkAndNoKeyOrUnitIdReachesTheLog) {
  AdsFixture ads(AdProvider::AppLovin);
  // Two failures make the retry path write its log lines as well. If rewarded retries double like
  // the interstitial ones, the ad is ready after 1 + 2 + 1 + 4 + 1 = 9 s, close to the 10 s limit
  // of StartReady, so a third failure would not fit.
  ads.net.applovin.Behaviour(AppLovinFormat::Rewarded).failLoads = 2;
  engine::LogCapture log;
  ads.StartReady();
  ads.manager->ShowRewarded();
  ads.Simulate(3.0f);
  EXPECT_EQ(ads.net.applovin.sdkKey(), "test-sdk-key-4711");
  // Without any lines the loop below would pass without checking anything.
  ASSERT_FALSE(log.lines().empty());
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.text.find("test-sdk-key-4711"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("_AD_UNIT_ID_"), std::string::npos) << line.text;
  }
}

TEST(AppLovinAdSystem, AShownRewardedAdAsksForTheNextAtOnceAndPaysInTheFrameAfterTheReward) {
  AdsFixture ads(AdProvider::AppLovin);
  ads.StartReady();
  const size_t loadsBefore = AdsFixture::LoadsOf(ads.net.applovin.loads, SimulatedAdKind::Rewarded).size();
  RewardedLog log;
  ads.second->ShowRewarded(log.Callback(ads.f.scene));
  EXPECT_EQ(ads.net.applovin.shows.size(), 1u);
  // No frame has run yet, so the next load was requested inside ShowRewarded itself.
  EXPECT_EQ(AdsFixture::LoadsOf(ads.net.applovin.loads, SimulatedAdKind::Rewarded).size(), loadsBefore + 1);
  ads.Frames(1);  // the reward arrives at the end of this frame
  // The flag carries the result from the SDK's event to the adapter's next update, which makes the
  // call and clears it.
  EXPECT_TRUE(ads.second->callRewardedCallback);
  EXPECT_TRUE(log.calls.empty());
  ads.Frames(1);
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_TRUE(log.calls[0].success);
  EXPECT_EQ(log.calls[0].message, AdResponses::cantConnectAdService);
  EXPECT_FALSE(ads.second->callRewardedCallback);
}

TEST(AppLovinAdSystem, ALoadFailureWithNoRequestPendingIsDroppedAndAnswersNoLaterRequest) {
  AdsFixture ads(AdProvider::AppLovin);
  ads.net.applovin.Behaviour(AppLovinFormat::Rewarded).failLoads = 1;
  ads.Start();
  // Stops at the first frame boundary where the failed load has raised the flag, before an update
  // can clear it.
  ASSERT_TRUE(ads.RunUntil([&] { return ads.second->callRewardedCallback; }, 3.0f));
  ads.Frames(1);
  EXPECT_FALSE(ads.second->callRewardedCallback) << "dropped by the next update";
  ASSERT_TRUE(ads.RunUntil([&] { return ads.second->IsRewardedAdReady(); }, 5.0f));
  RewardedLog log;
  ads.second->ShowRewarded(log.Callback(ads.f.scene));
  // The reward comes at the end of the first frame and the callback in the second. A single
  // successful call shows that the earlier failure did not leak into this request.
  ads.Frames(2);
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_TRUE(log.calls[0].success);
}

TEST(AppLovinAdSystem, AFailedFollowUpLoadDoesNotAnswerForAnAdStillOnScreen) {
  AdsFixture ads(AdProvider::AppLovin);
  ads.net.settings.showSeconds = 3.0f;  // as in a window: the player watches for a while
  ads.StartReady();
  ads.net.applovin.Behaviour(AppLovinFormat::Rewarded).failLoads = -1;
  RewardedLog log;
  ads.second->ShowRewarded(log.Callback(ads.f.scene));
  // The follow-up load is requested at the show and fails after 1 s, while the ad stays up for 3
  // s. The retry count below proves that the failure really happened before the silence is
  // checked.
  ads.Simulate(2.0f);  // the next ad's load has failed meanwhile
  EXPECT_GE(ads.second->rewardedRetryAttempt, 1);
  EXPECT_TRUE(log.calls.empty());
  // Brings the total to 3.5 s, past the end of the ad.
  ads.Simulate(1.5f);
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_TRUE(log.calls[0].success) << "the reward the player watched for";
}

TEST(AppLovinAdSystem, AnInterstitialIsAnsweredOnceByItsFirstOutcome) {
  struct Case {
    bool failShows;
    const char* logLine;
  };
  for (const Case& c : {Case{false, "Interstitial Closed"}, Case{true, "Interstitial failed to display with error code: "}}) {
    SCOPED_TRACE(c.logLine);
    AdsFixture ads(AdProvider::AppLovin);
    ads.StartReady();
    ads.net.applovin.Behaviour(AppLovinFormat::Interstitial).failShows = c.failShows;
    // Set after the ads are ready, so the shown ad is unaffected and only the loads after it fail.
    // None of those failures may complete the request again.
    ads.net.applovin.Behaviour(AppLovinFormat::Interstitial).failLoads = -1;  // more outcomes follow
    engine::LogCapture log;
    int completions = 0;
    ads.second->ShowInterstitial([&] { ++completions; });
    ads.Frames(1);
    EXPECT_EQ(completions, 0);
    ads.Frames(1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(ads.second->interstitialSucess, !c.failShows);
    ads.Simulate(10.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(log.Count(c.logLine), 1);
  }
}
