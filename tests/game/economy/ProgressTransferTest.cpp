#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/InstantApp.h"
#include "engine/platform/Prefs.h"
#include "game/core/Executor.h"
#include "game/economy/SaveLoader.h"
#include "tests/support/SceneFixture.h"

namespace {
struct FakeInstantApp : engine::InstantApp {
  std::string cookie, extra;
  bool cookieFails = false;
  int extraReads = 0;
  std::string GetCookie() override {
    if (cookieFails) throw engine::PlatformError("cookie service unavailable");
    return cookie;
  }
  std::string GetIntentExtra(const std::string& name) override {
    ++extraReads;
    return name == "sessionInfo" ? extra : "";
  }
};

/// Runs the boot object's creation with the given platform answers and preferences.
struct TransferFixture : SceneFixture {
  TransferFixture() {
    scene.SetService(&prefs);
    scene.SetService<engine::InstantApp>(&platform);
  }
  void Boot() { scene.CreateObject("Executor").AddComponent<Executor>(); }
  engine::Prefs prefs;
  FakeInstantApp platform;
  engine::LogCapture log;
};
}  // namespace

TEST(ProgressTransfer, TheCookieWinsOverTheIntentExtra) {
  TransferFixture f;
  f.platform.cookie = R"({"level": 2, "coin": 50, "rewardPowerUp": 3, "fireRatePowerUp": 4, "giantPowerUp": 5})";
  f.platform.extra = R"({"level": 9})";
  f.Boot();
  EXPECT_EQ(f.prefs.GetInt("totalLevelCompleted", -1), 2);
  EXPECT_EQ(f.prefs.GetInt("currencyBalance", -1), 50);
  EXPECT_EQ(f.prefs.GetInt("rewardLevel", -1), 3);
  EXPECT_EQ(f.prefs.GetInt("fireRateLevel", -1), 4);
  EXPECT_EQ(f.prefs.GetInt("giantPowerLevel", -1), 5);
  EXPECT_EQ(f.log.Count("IsNullOrEmpty False"), 1);
  EXPECT_EQ(f.log.Count("sessionInfo"), 0);
  EXPECT_EQ(f.platform.extraReads, 0);
}

TEST(ProgressTransfer, AnIntentExtraWithMissingMembersWritesZeroForThem) {
  TransferFixture f;
  f.prefs.SetInt("fireRateLevel", 7);
  f.platform.extra = R"({"level": 4, "coin": 1200})";
  f.Boot();
  const InstantSaveObject stored = SaveLoader::GetSave(f.prefs);
  EXPECT_EQ(stored.level, 4);
  EXPECT_EQ(stored.coin, 1200);
  EXPECT_EQ(stored.fireRatePowerUp, 0);
  EXPECT_EQ(stored.giantPowerUp, 0);
  EXPECT_EQ(stored.rewardPowerUp, 0);
  EXPECT_EQ(f.log.Count("IsNullOrEmpty true"), 1);
  EXPECT_EQ(f.log.Count("sessionInfo true"), 1);
}

TEST(ProgressTransfer, NothingChangesWithoutARecordOrWithABadOne) {
  struct Case {
    const char* cookie;
    const char* extra;
    bool cookieFails;
    bool extraRead;
  };
  const Case cases[] = {
      {"", "", false, true},                    // neither source
      {"{not json", R"({"level": 3})", false, false},  // a bad cookie ends the load
      {R"({"level": "four"})", "", false, false},      // a member that is not a number
      {"", "[1, 2]", false, true},              // not an object
  };
  for (const Case& c : cases) {
    TransferFixture f;
    f.platform.cookie = c.cookie;
    f.platform.extra = c.extra;
    f.Boot();
    EXPECT_FALSE(f.prefs.HasKey("totalLevelCompleted")) << c.cookie << " / " << c.extra;
    EXPECT_FALSE(f.prefs.HasKey("currencyBalance"));
    EXPECT_EQ(f.platform.extraReads > 0, c.extraRead) << c.cookie;
  }
  TransferFixture none;
  none.Boot();
  EXPECT_EQ(none.log.Count("IsNullOrEmpty true"), 1);
  EXPECT_EQ(none.log.Count("sessionInfo false"), 1);
}

TEST(ProgressTransfer, AFailingCookieServiceFallsThroughToTheIntent) {
  TransferFixture f;
  f.platform.cookieFails = true;
  f.platform.extra = R"({"coin": 10})";
  f.Boot();
  EXPECT_EQ(f.log.Count("cookie service unavailable"), 1);
  EXPECT_EQ(f.prefs.GetInt("currencyBalance", 0), 10);
}

TEST(ProgressTransfer, ARecordIsAppliedOnceNotAgainOverLaterProgress) {
  TransferFixture f;
  f.platform.cookie = R"({"level": 1, "coin": 100})";
  f.Boot();
  f.prefs.SetInt("currencyBalance", 900);  // progress made since
  f.prefs.SetInt("totalLevelCompleted", 6);
  f.Boot();  // the next start, with the cookie still readable
  EXPECT_EQ(f.prefs.GetInt("currencyBalance", 0), 900);
  EXPECT_EQ(f.prefs.GetInt("totalLevelCompleted", 0), 6);
  f.platform.cookie = R"({"level": 2, "coin": 5})";  // a newer record is applied
  f.Boot();
  EXPECT_EQ(f.prefs.GetInt("currencyBalance", 0), 5);
}
