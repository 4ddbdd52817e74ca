/*
 * Drives the ad manager against simulated networks and checks which network shows an ad, when the
 * cool-down runs, how often a caller hears back and when the banner appears. Apart from the
 * message texts and the manager built without adapters, the tests go through AdsFixture: choose a
 * provider setting, adjust the networks, start, advance simulated time, make requests, then
 * compare the recorded loads, shows, answers and trace lines. Setting failLoads to -1 leaves a
 * network without ads of that kind, and has to happen before Start where even the first load
 * should fail.
 */
#include <functional>

#include <gtest/gtest.h>

#include "game/ads/AdResponses.h"
#include "tests/game/ads/AdsFixture.h"

using engine::SimulatedAdKind;

TEST(AdResponses, TextsAreExactAndTheWaitShowsSecondsInTheirShortestForm) {
  EXPECT_EQ(AdResponses::cantConnectAdService, "Could not connect to ad services");
  EXPECT_EQ(AdResponses::rewardReceived, "Reward Received ");
  // Whole seconds carry no decimals, while 2.5 keeps its own. 0.1f has no exact binary form, so it
  // shows that the text is the shortest one and not the stored digits.
  const std::pair<float, const char*> cases[] = {{60.0f, "60"}, {50.0f, "50"}, {1.0f, "1"}, {2.5f, "2.5"}, {0.1f, "0.1"}};
  for (const auto& [seconds, written] : cases)
    EXPECT_EQ(AdResponses::WaitForSeconds(seconds),
              std::string("You need To Wait For ") + written + " Seconds before Watching Another Rewarded Ad");
}

TEST(AdManager, ASecondRewardedDuringTheCoolDownIsToldTheSecondsLeftWithoutAskingANetwork) {
  AdsFixture ads(AdProvider::Admob);
  ads.StartReady();
  RewardedLog log;
  ads.manager->ShowRewarded(log.Callback(ads.f.scene));
  ASSERT_EQ(ads.net.admob.shows.size(), 1u);
  EXPECT_TRUE(ads.manager->cantShowRewarded);

  ads.Simulate(10.0f);  // ten one-second steps; the next ad has loaded meanwhile
  EXPECT_TRUE(ads.manager->IsRewardedReady());
  ads.manager->ShowRewarded(log.Callback(ads.f.scene));
  // An ASSERT, because the lines below index into the calls and must not run when one is missing.
  ASSERT_EQ(log.calls.size(), 2u);
  EXPECT_TRUE(log.calls[0].success);
  EXPECT_FALSE(log.calls[1].success);
  // The cool-down starts at 60 and ten seconds have passed, which leaves 50.
  EXPECT_EQ(log.calls[1].message, "You need To Wait For 50 Seconds before Watching Another Rewarded Ad");
  EXPECT_EQ(ads.net.admob.shows.size(), 1u) << "no network is asked during the cool-down";

  // About 50 seconds are left, so the limit of 61 is ample. Once the flag clears, the next request
  // reaches the network again and makes the second show.
  ASSERT_TRUE(ads.RunUntil([&] { return !ads.manager->cantShowRewarded; }, 61.0f));
  ads.manager->ShowRewarded(log.Callback(ads.f.scene));
  EXPECT_EQ(ads.net.admob.shows.size(), 2u);
}

TEST(AdManager, TheCoolDownCountsWholeSecondsFromTheRequest) {
  AdsFixture ads(AdProvider::Admob);
  ads.StartReady();
  ads.manager->ShowRewarded();
  ads.Simulate(10.0f);
  EXPECT_EQ(ads.manager->currentTimer, 50.0f);
  // Now at 59.5 seconds: 59 whole seconds have been taken off 60, so the timer reads 1 and the
  // half second does not show.
  ads.Simulate(49.5f);
  EXPECT_EQ(ads.manager->currentTimer, 1.0f);
  EXPECT_TRUE(ads.manager->cantShowRewarded);
  // At 60.5 seconds the last whole second has been counted and the flag is down.
  ads.Simulate(1.0f);
  EXPECT_FALSE(ads.manager->cantShowRewarded);
}

TEST(AdManager, AnInterstitialWithNoAdCompletesAtOnceAndExactlyOnce) {
  for (AdProvider provider : {AdProvider::Admob, AdProvider::AppLovin, AdProvider::PerferAdmob}) {
    SCOPED_TRACE(engine::EnumName(provider));
    AdsFixture ads(provider);
    // Neither network gets an interstitial, so whichever provider is set there is nothing to wait
    // for, and the completion has to come from inside the request itself.
    ads.net.admob.interstitial.failLoads = -1;
    ads.net.applovin.Behaviour(engine::AppLovinFormat::Interstitial).failLoads = -1;
    ads.Start();
    ads.Simulate(3.0f);
    int completions = 0;
    ads.manager->ShowInterstitial([&] { ++completions; });
    EXPECT_EQ(completions, 1);
    ads.Simulate(10.0f);  // the second network's back-off failures answer nothing more
    EXPECT_EQ(completions, 1);
    // Only under the preferred setting does the manager ask the second network for an extra load.
    EXPECT_EQ(ads.manager->loadAppLovinAttempt, provider == AdProvider::PerferAdmob ? 1 : 0);
  }
}

TEST(AdManager, AShownInterstitialCompletesOnceWhenItCloses) {
  for (AdProvider provider : {AdProvider::Admob, AdProvider::AppLovin, AdProvider::PerferAdmob}) {
    SCOPED_TRACE(engine::EnumName(provider));
    AdsFixture ads(provider);
    ads.StartReady();
    int completions = 0;
    ads.manager->ShowInterstitial([&] { ++completions; });
    EXPECT_EQ(completions, 0) << "it waits for the ad";
    ASSERT_TRUE(ads.RunUntil([&] { return completions > 0; }, 1.0f));
    // Long enough for the next ad to load; a second completion caused by that would show up here.
    ads.Simulate(10.0f);
    EXPECT_EQ(completions, 1);
  }
}

TEST(AdManager, ThePreferredProviderTakesTheFirstNetworkAndFallsBackToTheSecond) {
  struct Case {
    bool firstHasAds;
    size_t firstShows, secondShows;
  };
  // Each case makes one rewarded and one interstitial request, and both must go to the same
  // network.
  for (const Case& c : {Case{true, 1, 0}, Case{false, 0, 1}}) {
    SCOPED_TRACE(c.firstHasAds ? "both networks have ads" : "only the second has ads");
    AdsFixture ads(AdProvider::PerferAdmob);
    if (!c.firstHasAds) ads.net.admob.rewarded.failLoads = ads.net.admob.interstitial.failLoads = -1;
    ads.Start();
    // Only the second network is waited for, since it has ads in both cases and the first may
    // never be ready.
    ASSERT_TRUE(ads.RunUntil([&] { return ads.second->IsRewardedAdReady() && ads.second->IsInterstitialReady(); }, 5));
    ads.Simulate(1.0f);
    EXPECT_TRUE(ads.manager->IsRewardedReady());

    RewardedLog log;
    ads.manager->ShowRewarded(log.Callback(ads.f.scene));
    int completions = 0;
    ads.manager->ShowInterstitial([&] { ++completions; });
    // Two requests were made, so the expected shows are 2 for the network that serves them and 0
    // for the other.
    EXPECT_EQ(ads.net.admob.shows.size(), 2 * c.firstShows);
    EXPECT_EQ(ads.net.applovin.shows.size(), 2 * c.secondShows);
    // The first network is marked for a reload only when it had nothing to offer; the second
    // always had an ad, so its mark stays down.
    EXPECT_EQ(ads.manager->reloadAdMobAds, !c.firstHasAds);
    EXPECT_FALSE(ads.manager->reloadAppLovinAds);
    ads.Simulate(1.0f);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_TRUE(log.calls[0].success);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(ads.manager->cantShowRewarded) << "an ad was found, so the cool-down runs";
  }
}

// With both networks empty, each request fails at once and may trigger one extra load from the
// second network, until three attempts have been used up.
TEST(AdManager, WithNoRewardedAnywhereItFailsWithoutCoolDownAndAsksTheSecondNetworkAtMostThreeTimes) {
  AdsFixture ads(AdProvider::PerferAdmob);
  ads.net.admob.rewarded.failLoads = -1;
  ads.net.applovin.Behaviour(engine::AppLovinFormat::Rewarded).failLoads = -1;
  ads.Start();
  ads.Simulate(3.0f);
  EXPECT_FALSE(ads.manager->IsRewardedReady());

  // Five requests, each after the previous extra load's waiting period: loads on the first three.
  const int expectedAttempts[] = {1, 2, 3, 3, 3};
  for (int request = 0; request < 5; ++request) {
    SCOPED_TRACE(request);
    // Loads are compared as a difference, because the ones from start-up and from earlier requests
    // are in the same list.
    const size_t loadsBefore = ads.net.applovin.loads.size();
    RewardedLog log;
    ads.manager->ShowRewarded(log.Callback(ads.f.scene));
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_FALSE(log.calls[0].success);
    EXPECT_EQ(log.calls[0].message, "Could not connect to ad services");
    EXPECT_FALSE(ads.manager->cantShowRewarded);
    EXPECT_TRUE(ads.manager->reloadAdMobAds && ads.manager->reloadAppLovinAds);
    EXPECT_EQ(ads.manager->loadAppLovinAttempt, expectedAttempts[request]);
    // The third request (index 2) raises the attempts to 3 and sends a load; the fourth leaves
    // them at 3 and sends none.
    EXPECT_EQ(ads.net.applovin.loads.size() - loadsBefore, request < 3 ? 1u : 0u) << "the extra load goes out at once";

    // A request while an extra load waits adds none.
    ads.manager->ShowRewarded();
    EXPECT_EQ(ads.manager->loadAppLovinAttempt, expectedAttempts[request]);
    // Lets the waiting period of the extra load run out. Otherwise the next request would find it
    // still pending and add no attempt, and the expected counts would not be reached.
    ads.Simulate(61.0f);
    EXPECT_FALSE(ads.manager->isReloadingAppLovin);
  }
}

// Each row gives the exact trace of one request: a requested line followed by one closing line. A
// rewarded ad closed early still gets its closing line, but its caller hears nothing, hence 0
// calls.
TEST(AdManager, EveryFullScreenRequestEndsInExactlyOneAnswerAndAClosedAdInNoCall) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* name;
    AdProvider provider;
    std::function<void(AdsFixture&)> before;  ///< set-up before the ads load
    std::function<void(AdsFixture&)> ready;   ///< once loaded, just before the request
    bool rewarded;                            ///< else an interstitial without a completion
    Lines trace;
    int calls;  ///< rewarded: results the caller heard
  };
  // Applied once the ads are loaded, so the current one can still be shown and only later loads
  // fail. It changes both networks so that the same step serves rows with either provider.
  const auto unwatchedWithFailingReloads = [](AdsFixture& ads) {
    ads.net.admob.rewarded.earnReward = false;
    ads.net.admob.rewarded.failLoads = -1;
    ads.net.applovin.Behaviour(engine::AppLovinFormat::Rewarded).earnReward = false;
    ads.net.applovin.Behaviour(engine::AppLovinFormat::Rewarded).failLoads = -1;
  };
  const auto none = [](AdsFixture&) {};
  const Case cases[] = {
      {"second network, closed before the reward, the next load fails", AdProvider::AppLovin, none,
       unwatchedWithFailingReloads, true, {"rewarded requested", "rewarded closed"}, 0},
      {"first network, closed before the reward", AdProvider::Admob, none, unwatchedWithFailingReloads, true,
       {"rewarded requested", "rewarded closed"}, 0},
      {"second network, watched", AdProvider::AppLovin, none, none, true, {"rewarded requested", "rewarded rewarded"}, 1},
      {"no rewarded ad anywhere", AdProvider::PerferAdmob,
       [](AdsFixture& ads) {
         ads.net.admob.rewarded.failLoads = -1;
         ads.net.applovin.Behaviour(engine::AppLovinFormat::Rewarded).failLoads = -1;
       },
       none, true, {"rewarded requested", "rewarded failed"}, 1},
      {"second network, interstitial without a completion", AdProvider::AppLovin, none, none, false,
       {"interstitial requested", "interstitial closed"}, 0},
      {"first network, interstitial without a completion", AdProvider::Admob, none, none, false,
       {"interstitial requested", "interstitial closed"}, 0},
      {"second network, interstitial that fails to show", AdProvider::AppLovin, none,
       [](AdsFixture& ads) { ads.net.applovin.Behaviour(engine::AppLovinFormat::Interstitial).failShows = true; }, false,
       {"interstitial requested", "interstitial failed"}, 0},
      {"no interstitial anywhere", AdProvider::PerferAdmob,
       [](AdsFixture& ads) {
         ads.net.admob.interstitial.failLoads = -1;
         ads.net.applovin.Behaviour(engine::AppLovinFormat::Interstitial).failLoads = -1;
       },
       none, false, {"interstitial requested", "interstitial failed"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdsFixture ads(c.provider);
    c.before(ads);
    ads.Start();
    ads.Simulate(3.0f);
    c.ready(ads);
    // Created after loading, so that the first line recorded belongs to the request.
    AdTrace trace;
    RewardedLog log;
    if (c.rewarded) ads.manager->ShowRewarded(log.Callback(ads.f.scene));
    else ads.manager->ShowInterstitial();
    ads.Simulate(20.0f);  // reloads fail and come back meanwhile
    // The run lasts 3 + 20 = 23 seconds and the banner is due after 15, so banner lines can mix
    // with those of the request and are left out.
    Lines full;
    for (const std::string& line : trace.lines)
      if (line.rfind("banner", 0) != 0) full.push_back(line);
    EXPECT_EQ(full, c.trace);
    EXPECT_EQ(log.calls.size(), static_cast<size_t>(c.calls));
  }
}

TEST(AdManager, ARequestThatReplacesAPendingOneAnswersThatOneAsFailedAndEachCompletesOnce) {
  for (bool rewarded : {false, true}) {
    SCOPED_TRACE(rewarded ? "rewarded" : "interstitial");
    AdsFixture ads(AdProvider::AppLovin);
    ads.net.settings.showSeconds = 3.0f;  // the next ad has loaded while the first is still up
    // With the usual cool-down the second rewarded request would be turned away before it could
    // replace the first.
    ads.manager->timeBetweenRewarded = 1.0f;
    ads.StartReady();
    AdTrace trace;
    int firstDone = 0, secondDone = 0;
    RewardedLog firstLog, secondLog;
    if (rewarded) ads.manager->ShowRewarded(firstLog.Callback(ads.f.scene));
    else ads.manager->ShowInterstitial([&] { ++firstDone; });
    // Takes at most 2 seconds, and with the half second below 2.5, so the first ad, up for 3, is
    // still showing when the second request comes. Waiting for both kinds lets the two passes
    // share one condition.
    ASSERT_TRUE(ads.RunUntil([&] { return ads.manager->IsRewardedReady() && ads.second->IsInterstitialReady(); }, 2.0f));
    ads.Simulate(0.5f);  // past the short cool-down
    if (rewarded) ads.manager->ShowRewarded(secondLog.Callback(ads.f.scene));
    else ads.manager->ShowInterstitial([&] { ++secondDone; });
    ASSERT_EQ(ads.net.applovin.shows.size(), 2u) << "the second request found an ad";
    if (rewarded) {
      ASSERT_EQ(firstLog.calls.size(), 1u) << "answered when replaced";
      EXPECT_FALSE(firstLog.calls[0].success);
      EXPECT_EQ(firstLog.calls[0].message, AdResponses::cantConnectAdService);
    } else {
      EXPECT_EQ(firstDone, 1) << "completed when replaced";
    }
    // Both ads close in this time. The first caller was already answered when replaced, so its
    // count must stay at 1.
    ads.Simulate(10.0f);
    EXPECT_EQ(rewarded ? firstLog.calls.size() : static_cast<size_t>(firstDone), 1u);
    EXPECT_EQ(rewarded ? secondLog.calls.size() : static_cast<size_t>(secondDone), 1u);
    const std::string kind = rewarded ? "rewarded " : "interstitial ";
    // Any line of this kind that is not a request counts as an answer, however it ended, so two
    // requests must give two answers.
    int requested = 0, answered = 0;
    for (const std::string& line : trace.lines) {
      if (line.rfind(kind, 0) != 0) continue;
      (line == kind + "requested" ? requested : answered) += 1;
    }
    EXPECT_EQ(requested, 2);
    EXPECT_EQ(answered, 2) << ::testing::PrintToString(trace.lines);
  }
}

TEST(AdManager, TheRewardedReadinessIgnoresTheCoolDown) {
  AdsFixture ads(AdProvider::AppLovin);
  ads.StartReady();
  ads.manager->ShowRewarded();
  // The next ad loads long before the cool-down ends, so readiness and the cool-down flag are both
  // true here.
  ASSERT_TRUE(ads.RunUntil([&] { return ads.manager->IsRewardedReady(); }, 5.0f));
  EXPECT_TRUE(ads.manager->cantShowRewarded);
  RewardedLog log;
  ads.manager->ShowRewarded(log.Callback(ads.f.scene));
  ASSERT_EQ(log.calls.size(), 1u);
  // Only the start of the message is compared, because the seconds left depend on when the wait
  // above ended.
  EXPECT_EQ(log.calls[0].message.rfind("You need To Wait For ", 0), 0u);
}

TEST(AdManager, TheBannerComesFifteenSecondsAfterStartFromTheNetworkThatHasOne) {
  struct Case {
    AdProvider provider;
    bool firstBannerFails;
    bool firstShows, secondShows;
  };
  const Case cases[] = {
      {AdProvider::Admob, false, true, false},
      {AdProvider::AppLovin, false, false, true},
      {AdProvider::PerferAdmob, false, true, false},
      {AdProvider::PerferAdmob, true, false, true},  // the first network's banner never loaded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(engine::EnumName(c.provider) + (c.firstBannerFails ? " without the first banner" : ""));
    AdsFixture ads(c.provider);
    if (c.firstBannerFails) ads.net.admob.banner.failLoads = -1;
    ads.Start();
    // The checks sit on both sides of the 15 second mark, at 14.9 and then at 15.1.
    ads.Simulate(14.9f);
    EXPECT_FALSE(ads.net.bannerVisible());
    ads.Simulate(0.2f);
    EXPECT_EQ(ads.net.admob.bannerVisible(), c.firstShows);
    EXPECT_EQ(ads.net.applovin.viewVisible(engine::AppLovinFormat::Banner, ads.second->BannerAdUnitId), c.secondShows);
    // Confirms that the second network stepped in because the first had no banner, and not because
    // of the provider setting.
    if (c.firstBannerFails) {
      EXPECT_FALSE(ads.first->IsBannerReady());
    }
  }
}

TEST(AdManager, WithoutAdapterReferencesNothingIsShownAndCallersStillHearBack) {
  SceneFixture f;
  engine::SceneObject& object = f.scene.CreateObject("Ads");
  // Kept inactive while the manager is added and set up, so the provider is in place before the
  // object becomes active.
  object.SetActive(false);
  AdManager& manager = object.AddComponent<AdManager>();
  manager.adProvider = AdProvider::PerferAdmob;
  object.SetActive(true);
  // 16 seconds go past the banner's 15, so that call is made too.
  f.Simulate(16.0f);  // start-up and the banner call skip what is missing
  int completions = 0;
  manager.ShowInterstitial([&] { ++completions; });
  RewardedLog log;
  manager.ShowRewarded(log.Callback(f.scene));
  // No time is simulated after the requests, so both answers must have come within the calls.
  EXPECT_EQ(completions, 1);
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_FALSE(log.calls[0].success);
  EXPECT_EQ(log.calls[0].message, AdResponses::cantConnectAdService);
  EXPECT_FALSE(manager.IsRewardedReady());
}

TEST(AdManager, ASecondManagerRemovesItselfAndTheFirstStaysTheInstance) {
  AdsFixture ads(AdProvider::Admob);
  ads.Start();
  // Held through a Ref because the object is destroyed during the test; the Ref then tests false,
  // where a plain pointer would dangle.
  const engine::Ref<AdManager> duplicate = &ads.f.scene.CreateObject("More ads").AddComponent<AdManager>();
  ads.Frames(1);
  EXPECT_EQ(AdManager::Instance(), ads.manager);
  EXPECT_FALSE(duplicate) << "destroyed at the end of its first frame";
}
