// The ad networks made to fail on demand (--ad-network), played through the real program and read
// back from the trace's "ad" events: what a tester checks by hand on a phone with flaky ads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameRun.h"

namespace {
using nlohmann::json;

struct AdEvent {
  double t;
  json e;
};

/// The "ad" events of one kind, each with the game time of its record.
std::vector<AdEvent> AdEvents(const GameRun& run, const std::string& kind) {
  std::vector<AdEvent> out;
  for (const json& r : run.records)
    for (const json& e : r.value("events", json::array()))
      if (e.value("type", "") == "ad" && e.value("kind", "") == kind) out.push_back({r.value("t", 0.0), e});
  return out;
}

/// The requests and their answers from the first request on, in order (load failures, which
/// answer nothing, left out).
std::vector<std::string> AfterRequest(const std::vector<AdEvent>& events) {
  std::vector<std::string> out;
  bool requested = false;
  for (const AdEvent& a : events) {
    if (a.e["event"] == "requested") requested = true;
    if (requested && a.e["event"] != "load-failed") out.push_back(a.e["event"].get<std::string>());
  }
  return out;
}

/// Presses the first upgrade with no coins, so that an ad pays for it, at each given frame.
std::string PressUpgradeAt(const std::vector<int>& frames) {
  std::string script;
  for (int f : frames) script += R"({"frame": )" + std::to_string(f) + R"(, "event": "press", "button": "FireRateButton"})" "\n";
  return script;
}

const std::vector<std::string> kFast = {"--seed", "1", "--fixed-dt", "0.05", "--verbose"};

std::vector<std::string> With(std::vector<std::string> args) {
  std::vector<std::string> all = kFast;
  all.insert(all.end(), args.begin(), args.end());
  return all;
}
}  // namespace

TEST(AdNetworks, WithoutFillTheSecondNetworkRetriesWithAGrowingBackOff) {
  // Loads answer at once, so the gaps between failures are the back-off alone.
  const GameRun run = RunGame("ads-backoff", With({"--seconds", "66", "--trace-every", "1", "--ad-network",
                                                   "AdMob:fill=0", "--ad-network", "AppLovin:fill=0,latency=0"}));
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  std::vector<AdEvent> failures;
  for (const AdEvent& a : AdEvents(run, "rewarded"))
    if (a.e["event"] == "load-failed") failures.push_back(a);
  ASSERT_GE(failures.size(), 6u);
  const std::vector<double> expected = {2, 4, 8, 16, 32, 64};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(failures[i].e["network"], "AppLovin");
    EXPECT_DOUBLE_EQ(failures[i].e["retry"].get<double>(), expected[i]) << "failure " << i;
    if (i > 0) {
      EXPECT_NEAR(failures[i].t - failures[i - 1].t, expected[i - 1], 0.11) << "the retry after failure " << i - 1;
    }
  }
}

TEST(AdNetworks, WithNoFillAnywhereAPurchaseByAdCannotConnect) {
  const GameRun run = RunGame("ads-no-fill", With({"--frames", "120", "--ad-network", "AdMob:fill=0", "--ad-network",
                                                   "AppLovin:fill=0"}),
                              PressUpgradeAt({100}));
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("Could not connect to ad services"), std::string::npos) << run.output;
  const std::vector<AdEvent> rewarded = AdEvents(run, "rewarded");
  EXPECT_EQ(AfterRequest(rewarded), (std::vector<std::string>{"requested", "failed"}));
  for (const AdEvent& a : rewarded)
    if (a.e["event"] == "requested") {
      EXPECT_FALSE(a.e["shown"].get<bool>());
      EXPECT_TRUE(a.e["network"].is_null());
    }
}

TEST(AdNetworks, TheSecondNetworkServesWhenTheFirstHasNoFill) {
  const GameRun run = RunGame("ads-fallback", With({"--frames", "120", "--ad-network", "AdMob:fill=0"}), PressUpgradeAt({100}));
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  const std::vector<AdEvent> rewarded = AdEvents(run, "rewarded");
  ASSERT_EQ(AfterRequest(rewarded), (std::vector<std::string>{"requested", "rewarded"})) << run.output;
  for (const AdEvent& a : rewarded) EXPECT_EQ(a.e["network"], "AppLovin") << a.e;
  EXPECT_NE(run.output.find("Reward Received"), std::string::npos);
}

TEST(AdNetworks, ASecondRewardedAdWithinTheCoolDownIsRefused) {
  const GameRun run = RunGame("ads-cooldown", With({"--frames", "200"}), PressUpgradeAt({100, 180}));
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  const std::vector<AdEvent> rewarded = AdEvents(run, "rewarded");
  ASSERT_EQ(AfterRequest(rewarded), (std::vector<std::string>{"requested", "rewarded", "requested", "failed"}));
  const json& refused = rewarded[rewarded.size() - 2].e;
  EXPECT_FALSE(refused["shown"].get<bool>());
  ASSERT_TRUE(refused.contains("cooldown")) << refused;
  // Four seconds after the first: the minute's count has gone down by whole seconds only.
  EXPECT_GE(refused["cooldown"].get<double>(), 55.0);
  EXPECT_LE(refused["cooldown"].get<double>(), 57.0);
}

TEST(AdNetworks, ARewardedAdNotWatchedToItsEndOrFailingToShowPaysNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> networks;
    std::vector<std::string> events;
    const char* network;
  };
  const Case cases[] = {
      {"early-first", {"AdMob:watch=early"}, {"requested", "closed"}, "AdMob"},
      {"early-second", {"AdMob:fill=0", "AppLovin:watch=early"}, {"requested", "closed"}, "AppLovin"},
      {"show-fails-first", {"AdMob:show=fail"}, {"requested", "failed"}, "AdMob"},
      {"show-fails-second", {"AdMob:fill=0", "AppLovin:show=fail"}, {"requested", "failed"}, "AppLovin"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--frames", "140"};
    for (const std::string& n : c.networks) args.insert(args.end(), {"--ad-network", n});
    const GameRun run = RunGame(std::string("ads-") + c.name, With(args), PressUpgradeAt({100}));
    ASSERT_EQ(run.exitStatus, 0) << c.name << "\n" << run.output;
    const std::vector<AdEvent> rewarded = AdEvents(run, "rewarded");
    EXPECT_EQ(AfterRequest(rewarded), c.events) << c.name;
    for (const AdEvent& a : rewarded) {
      if (a.e["event"] == "requested") {
        EXPECT_EQ(a.e["network"], c.network) << c.name;
      }
    }
    EXPECT_EQ(run.output.find("Reward Received"), std::string::npos) << c.name << ": paid for an ad not watched";
  }
}

TEST(AdNetworks, ALoadFailingWhileAnAdIsUpLeavesItsAnswerToTheAd) {
  // The second network's one ad loads; the next load, started as it goes up, fails while it is
  // still on screen; the viewer then watches it to the end.
  const GameRun run = RunGame("ads-fail-while-up",
                              With({"--frames", "200", "--trace-every", "1", "--ad-network", "AdMob:fill=0",
                                    "--ad-network", "AppLovin:fill=0.5,latency=0.5,length=3"}),
                              PressUpgradeAt({100}));
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  const std::vector<AdEvent> rewarded = AdEvents(run, "rewarded");
  ASSERT_EQ(AfterRequest(rewarded), (std::vector<std::string>{"requested", "rewarded"})) << run.output;
  double requestedAt = 0, failedAt = -1, answeredAt = 0;
  for (const AdEvent& a : rewarded) {
    if (a.e["event"] == "requested") requestedAt = a.t;
    if (a.e["event"] == "load-failed" && requestedAt > 0 && failedAt < 0) failedAt = a.t;
    if (a.e["event"] == "rewarded") answeredAt = a.t;
  }
  ASSERT_GT(failedAt, requestedAt) << "a load failed after the ad went up";
  EXPECT_LT(failedAt - requestedAt, 3.0) << "the failure came while the ad was up";
  EXPECT_GE(answeredAt - requestedAt, 3.0) << "answered when the ad closed";
  EXPECT_NE(run.output.find("Reward Received"), std::string::npos);
}

TEST(AdNetworks, BadTuningIsRefusedWithItsReason) {
  struct Case {
    const char* value;
    const char* says;
  };
  const Case cases[] = {
      {"Unity:fill=1", "unknown ad network 'Unity'"}, {"AdMob:fill=1.5", "fill needs a share from 0 to 1"},
      {"AdMob:latency=-1", "latency needs seconds"},  {"AdMob:show=maybe", "show needs 'ok' or 'fail'"},
      {"AdMob:watch=half", "watch needs 'full' or 'early'"}, {"AdMob:consent=applies", "consent is asked only by AppLovin"},
      {"AppLovin:colour=red", "unknown key 'colour'"},  {"AppLovin", "needs NAME:KEY=VALUE"},
  };
  for (const Case& c : cases) {
    const GameRun run = RunGame("ads-bad", {"--frames", "1", "--ad-network", c.value});
    EXPECT_EQ(run.exitStatus, 2) << c.value;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.value << "\n" << run.output;
  }
}

TEST(AdNetworks, InAWindowTheBotClosesAnInterstitialItselfAndPlaysTheNextStage) {
  // Past the first stages of a player's life an interstitial follows each won stage. In a window
  // nobody but the bot is there to close it: it waits for the close button and clicks it.
  const GameRun run = RunGameInWindow("ads-window-bot", {"--seed", "3", "--fixed-dt", "0.05", "--autoplay", "--set-pref",
                                                         "totalStageCompleted=5", "--seconds", "45", "--size", "270x480",
                                                         "--no-vsync"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  const std::vector<AdEvent> ads = AdEvents(run, "interstitial");
  ASSERT_GE(ads.size(), 2u) << run.output;
  EXPECT_EQ(ads[0].e["event"], "requested");
  EXPECT_TRUE(ads[0].e["shown"].get<bool>());
  EXPECT_EQ(ads[1].e["event"], "closed");
  EXPECT_GE(ads[1].t - ads[0].t, 3.0) << "closed by its button, which shows after 3 s";
  bool nextStage = false;
  for (const json& r : run.records)
    nextStage = nextStage || (r.value("t", 0.0) > ads[1].t && r.value("state", "") == "gameplay" && r.value("stage", 0) == 2);
  EXPECT_TRUE(nextStage) << "the second stage is played after the ad";
}
