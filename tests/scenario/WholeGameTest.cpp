// Whole levels of the real game, played through the automation contract and read back from the
// trace: what a QA run checks by hand, kept as tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameRun.h"

namespace {
using nlohmann::json;

bool IsProgression(const json& e, const std::string& progression, const std::string& status) {
  return e.value("progression", "") == progression && e.value("status", "") == status;
}

/// The records up to and including the first whose events hold a matching analytics event.
std::vector<json> UpTo(const GameRun& run, const std::string& progression, const std::string& status) {
  std::vector<json> out;
  for (const json& r : run.records) {
    out.push_back(r);
    for (const json& e : r.value("events", json::array()))
      if (e.value("type", "") == "analytics" && IsProgression(e, progression, status)) return out;
  }
  return {};
}

std::vector<std::string> StatesIn(const std::vector<json>& records) {
  std::vector<std::string> out;
  for (const json& r : records)
    for (const json& e : r.value("events", json::array()))
      if (e.value("type", "") == "state") out.push_back(e.value("state", ""));
  return out;
}

int Count(const std::vector<std::string>& v, const std::string& s) {
  int n = 0;
  for (const auto& x : v) n += x == s;
  return n;
}
}  // namespace

TEST(WholeGame, TheBotPlaysTheTutorialThroughItsThreeStagesToVictory) {
  const GameRun run = RunGame("tutorial", {"--seed", "1", "--fixed-dt", "0.02", "--seconds", "200", "--autoplay",
                                           "--trace-every", "10"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  const std::vector<json> level = UpTo(run, "Level1", "complete");
  ASSERT_FALSE(level.empty()) << "the tutorial was not completed; states: " << ::testing::PrintToString(run.States());

  const std::vector<std::string> states = StatesIn(level);
  EXPECT_EQ(Count(states, "defeat"), 0);
  EXPECT_EQ(Count(states, "celebrate"), 3) << "one celebration per stage";
  EXPECT_EQ(states.back(), "victory");
  int highestStage = 0;
  for (const json& r : level) {
    if (!r.contains("stage")) continue;
    highestStage = std::max(highestStage, r["stage"].get<int>());
    EXPECT_EQ(r["stages"], 3);
  }
  EXPECT_EQ(highestStage, 3);
  // The fortresses really fell: every stage's fortress was hit down from its full health, and
  // the fights and hits paid coins.
  EXPECT_GT(level.back()["balance"].get<int>(), 20);
  // The completion is stored: the lifetime count of levels goes to one.
  const json* done = run.FirstWhere("levels", 1);
  ASSERT_NE(done, nullptr);
  EXPECT_GE((*done)["frame"].get<int>(), level.back()["frame"].get<int>());
}

TEST(WholeGame, NobodyFiringAfterTheFirstTapLosesTheStageOnceWhenTheZombiesArrive) {
  // A swipe starts the level; the one tap in gameplay starts the fortresses' attack (and fires
  // one soldier); then the finger stays up.
  const std::string script =
      "{\"frame\": 20, \"event\": \"down\", \"nx\": 0.3, \"ny\": 0.3}\n"
      "{\"frame\": 21, \"event\": \"move\", \"nx\": 0.5, \"ny\": 0.3}\n"
      "{\"frame\": 22, \"event\": \"up\", \"nx\": 0.7, \"ny\": 0.3}\n"
      "{\"frame\": 200, \"event\": \"down\", \"nx\": 0.5, \"ny\": 0.3}\n"
      "{\"frame\": 202, \"event\": \"up\", \"nx\": 0.5, \"ny\": 0.3}\n";
  // Run on for a while after the defeat: later zombies reaching the zone must not lose it again.
  const GameRun run = RunGame("defeat", {"--seed", "1", "--fixed-dt", "0.02", "--seconds", "60"}, script);
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  const std::vector<std::string> states = run.States();
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), "defeat");
  EXPECT_EQ(Count(states, "defeat"), 1);
  EXPECT_EQ(Count(states, "celebrate"), 0);

  int fails = 0, interstitials = 0;
  for (const json& e : run.Events("analytics")) fails += IsProgression(e, "Level1", "fail");
  for (const json& e : run.Events("ad"))
    interstitials += e.value("kind", "") == "interstitial" && e.value("event", "") == "requested";
  EXPECT_EQ(fails, 1);
  EXPECT_EQ(interstitials, 1) << "one interstitial asked for per lost stage";
  EXPECT_EQ(run.Events("vibrate").size(), 1u);

  const json* lost = run.FirstWhere("state", "defeat");
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ((*lost)["energy"], 1) << "only the tap's soldier was fired";
  EXPECT_GT((*lost)["enemy"].get<int>(), 0) << "zombies are on the road";
  EXPECT_EQ(run.records.back()["levels"], 0);
  // The zombies came after the tap: the fortress batches start on the first touch.
  const json* firstZombie = nullptr;
  for (const json& r : run.records)
    if (r.value("enemy", 0) > 0) {
      firstZombie = &r;
      break;
    }
  ASSERT_NE(firstZombie, nullptr);
  EXPECT_GT((*firstZombie)["frame"].get<int>(), 200);
}

TEST(WholeGame, ABossLevelFromPreparedPreferencesIsWonInItsOneStage) {
  // Two levels completed make the third a boss level; upgrades a player would have bought by
  // then let the bot beat it.
  const GameRun run = RunGame("boss", {"--seed", "2", "--fixed-dt", "0.02", "--seconds", "200", "--autoplay",
                                       "--trace-every", "10", "--set-pref", "totalLevelCompleted=2", "--set-pref",
                                       "fireRateLevel=30", "--set-pref", "giantPowerLevel=30"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  const json* playing = run.FirstWhere("state", "gameplay");
  ASSERT_NE(playing, nullptr);
  EXPECT_EQ((*playing)["stages"], 1);
  EXPECT_GE((*playing)["forts"].size(), 2u) << "the boss node brings its own fortresses";

  const std::vector<json> level = UpTo(run, "Level3", "complete");
  ASSERT_FALSE(level.empty()) << "the boss level was not completed; states: " << ::testing::PrintToString(run.States());
  const std::vector<std::string> states = StatesIn(level);
  EXPECT_EQ(Count(states, "celebrate"), 1) << "a single stage";
  EXPECT_EQ(Count(states, "defeat"), 0);
  for (const json& r : level) {
    if (r.contains("stage")) {
      EXPECT_EQ(r["stage"], 1);
    }
  }
  for (const json& e : run.Events("analytics")) EXPECT_FALSE(IsProgression(e, "Level3 Stage2", "start"));
  EXPECT_NE(run.FirstWhere("levels", 3), nullptr);
}

TEST(WholeGame, TheBotSpendsItsCoinsOnUpgradesBeforeItStartsALevel) {
  const GameRun run = RunGame("bot-buys", {"--seed", "1", "--fixed-dt", "0.02", "--seconds", "20", "--autoplay",
                                           "--quit-on", "freeze", "--set-pref", "currencyBalance=1000"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  ASSERT_EQ(run.records.back()["state"], "freeze") << "the level started after the purchases";
  const int left = run.records.back()["balance"].get<int>();
  EXPECT_LT(left, 1000 - 2 * 200) << "at least two upgrades of 200 coins or more";
  EXPECT_GE(left, 0);
}

TEST(WholeGame, TheHumanBotWinsTheTutorialAndShopsInTheMenuBeforeTheNextLevel) {
  // A level won: the bot leaves the next level's first stage for the menu through the in-game
  // menu button, buys there with the buttons' clicks, and starts the level with a swipe.
  const GameRun run = RunGame("human-shops", {"--seed", "1", "--fixed-dt", "0.02", "--seconds", "200", "--bot", "human",
                                              "--trace-every", "10"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  const std::vector<json> level = UpTo(run, "Level1", "complete");
  ASSERT_FALSE(level.empty()) << "the tutorial was not completed; states: " << ::testing::PrintToString(run.States());
  const size_t won = level.size();
  const json* menuRecord = nullptr;
  int upgradesBefore = 0, upgradesAfter = 0;
  for (size_t i = won; i < run.records.size(); ++i) {
    const json& r = run.records[i];
    const auto sum = [](const json& rec) {
      int s = 0;
      for (const json& u : rec["upgrades"]) s += u.get<int>();
      return s;
    };
    if (!menuRecord && r["state"] == "menu" && r["levels"] == 1) {
      menuRecord = &r;
      upgradesBefore = sum(r);
    }
    if (menuRecord && r["state"] == "gameplay") {
      upgradesAfter = sum(r);
      break;
    }
  }
  ASSERT_NE(menuRecord, nullptr) << "no visit to the menu after the level; states: " << ::testing::PrintToString(run.States());
  EXPECT_GT((*menuRecord)["balance"].get<int>(), 0);
  EXPECT_GT(upgradesAfter, upgradesBefore) << "nothing bought before the second level";
}

TEST(WholeGame, TheHumanBotPlaysTheSameGameFromTheSameSeed) {
  const std::vector<std::string> args{"--seed", "3", "--fixed-dt", "0.02", "--seconds", "60", "--bot", "human",
                                      "--trace-every", "10"};
  const GameRun a = RunGame("human-seed-a", args), b = RunGame("human-seed-b", args);
  ASSERT_EQ(a.exitStatus, 0) << a.output;
  ASSERT_EQ(b.exitStatus, 0) << b.output;
  ASSERT_EQ(a.records.size(), b.records.size());
  for (size_t i = 0; i < a.records.size(); ++i) {
    ASSERT_EQ(a.records[i].value("balance", -1), b.records[i].value("balance", -1)) << "frame record " << i;
    ASSERT_EQ(a.records[i].value("energy", -1), b.records[i].value("energy", -1)) << "frame record " << i;
  }
}

TEST(WholeGame, AfterADefeatTheBotFiresAgainOnTheRetry) {
  // A boss the bot cannot beat yet with coins to spend: after the defeat the menu's upgrade
  // cards stand where the bot's swipe starts, and the level starts before that swipe ends.
  const GameRun run = RunGame("retry-fires", {"--seed", "1", "--fixed-dt", "0.02", "--seconds", "50", "--autoplay",
                                              "--trace-every", "10", "--set-pref", "totalLevelCompleted=59",
                                              "--set-pref", "currencyBalance=3000"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  bool defeated = false, backInPlay = false, firedAgain = false;
  for (const json& r : run.records) {
    for (const json& e : r.value("events", json::array())) {
      if (e.value("type", "") != "state") continue;
      if (e.value("state", "") == "defeat") defeated = true;
      if (defeated && e.value("state", "") == "gameplay") backInPlay = true;
    }
    if (backInPlay && r.value("allied", 0) > 0) firedAgain = true;
  }
  ASSERT_TRUE(backInPlay) << "no retry; states: " << ::testing::PrintToString(run.States());
  EXPECT_TRUE(firedAgain) << "the retried stage got no soldier";
}
