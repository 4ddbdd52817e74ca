/*
 * Checks how settings for the simulated ad networks are read and what they change.
 * ParseAdNetworkTuning turns one command-line text into a tuning and LoadAdNetworkFile turns a
 * JSON file into a list of them, while ApplyAdNetworkTuning writes a tuning into a simulator. The
 * first test covers how a fill share decides which loads succeed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/AdNetworkSimulator.h"
#include "engine/platform/AdNetworkTuning.h"

using namespace engine;

TEST(AdNetworkTuning, AFillIsSpreadEvenlyOverTheLoadsAndTheFirstOneServes) {
  struct Case {
    double fill;
    const char* pattern;  // '+' a load that succeeds
  };
  for (const Case& c : {Case{0.0, "----------"}, Case{1.0, "++++++++++"}, Case{0.5, "+-+-+-+-+-"},
                        Case{0.3, "+--+--+---"}, Case{0.9, "+++++++++-"}}) {
    // A new object for each fill starts the pattern from its first load, since every call to
    // TakeLoadFailure moves it on. A fill of 0.3 serves loads 1, 4 and 7 of ten.
    SimulatedAdBehaviour b;
    b.fill = c.fill;
    std::string got;
    for (int i = 0; i < 10; ++i) got += b.TakeLoadFailure() ? '-' : '+';
    EXPECT_EQ(got, c.pattern) << "fill " << c.fill;
  }
}

TEST(AdNetworkTuning, TheCommandLineAndTheDesignersFileSetEachNetwork) {
  std::string error;
  auto first = ParseAdNetworkTuning("AdMob:fill=0.25,latency=2,show=fail,watch=early", error);
  ASSERT_TRUE(first) << error;
  const auto second = ParseAdNetworkTuning("AppLovin:consent=applies,length=3", error);
  ASSERT_TRUE(second) << error;

  AdNetworkSimulator ads;
  ApplyAdNetworkTuning(ads, *first);
  ApplyAdNetworkTuning(ads, *second);
  EXPECT_EQ(ads.admob.interstitial.fill, 0.25);
  EXPECT_TRUE(ads.admob.rewarded.failShows);
  EXPECT_FALSE(ads.admob.rewarded.earnReward);
  EXPECT_TRUE(ads.admob.interstitial.earnReward) << "watch is about rewarded ads";
  EXPECT_EQ(ads.admob.loadSeconds, 2.0f);
  EXPECT_EQ(ads.applovin.showSeconds, 3.0f);
  EXPECT_EQ(ads.applovin.consentDialogState, AppLovinConsentDialogState::Applies);
  EXPECT_EQ(ads.applovin.Behaviour(AppLovinFormat::Rewarded).fill, 1.0) << "what is not named stays";

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "hordeway-ad-tuning";
  std::filesystem::create_directories(dir);
  std::vector<AdNetworkTuning> out;
  bool found = true;
  // Removes a file left by an earlier run. A missing file is not an error: the load returns true
  // and reports it through `found`.
  std::filesystem::remove(dir / kAdNetworkFile);
  EXPECT_TRUE(LoadAdNetworkFile(dir.string(), out, found, error));
  EXPECT_FALSE(found);

  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // load reads it.
  std::ofstream(dir / kAdNetworkFile) << R"({"AdMob": {"fill": 0, "show": "ok"}, "AppLovin": {"latency": 0.5}})";
  ASSERT_TRUE(LoadAdNetworkFile(dir.string(), out, found, error)) << error;
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].fill, 0.0);
  EXPECT_EQ(out[1].latency, 0.5f);

  std::ofstream(dir / kAdNetworkFile) << R"({"AppLovin": {"fill": "lots"}})";
  out.clear();
  EXPECT_FALSE(LoadAdNetworkFile(dir.string(), out, found, error));
  // The message names network and key, so a designer can find the bad entry.
  EXPECT_NE(error.find("AppLovin.fill: fill needs a share from 0 to 1, got 'lots'"), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}
