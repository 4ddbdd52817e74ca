/*
 * Checks how progress handed over by the platform, as a JSON record in a cookie or an intent
 * extra, is merged into the stored preferences when the Executor component is created. A test
 * first sets the fake platform's answers and any stored values, then calls Boot, because the
 * transfer happens during that call. Results are read back from the preferences, the captured log
 * and the fake's read counter. The preferences belong to the fixture, so several boots on one
 * fixture act as successive starts of the same installation.
 */
#include <map>
#include <string>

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
  // Counts each request, whatever the name, so a test can tell an extra that was not asked for
  // from one that was read and found empty.
  int extraReads = 0;
  std::string GetCookie() override {
    if (cookieFails) throw engine::PlatformError("cookie service unavailable");
    return cookie;
  }
  std::string GetIntentExtra(const std::string& name) override {
    ++extraReads;
    // Other names get an empty string, so a record put in extra reaches the loader only when it
    // asks for sessionInfo.
    return name == "sessionInfo" ? extra : "";
  }
};

/// Runs the boot object's creation with the given platform answers and preferences.
struct TransferFixture : SceneFixture {
  TransferFixture() {
    scene.SetService(&prefs);
    scene.SetService<engine::InstantApp>(&platform);
  }
  // Adds another Executor object to the same scene; preferences, read counter and log carry over,
  // so counts taken after a second boot include the first.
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
  // The fallback of -1 cannot be confused with a transferred value, so a key that was not written
  // fails the check.
  EXPECT_EQ(f.prefs.GetInt("totalLevelCompleted", -1), 2);
  EXPECT_EQ(f.prefs.GetInt("currencyBalance", -1), 50);
  EXPECT_EQ(f.prefs.GetInt("rewardLevel", -1), 3);
  EXPECT_EQ(f.prefs.GetInt("fireRateLevel", -1), 4);
  EXPECT_EQ(f.prefs.GetInt("giantPowerLevel", -1), 5);
  EXPECT_EQ(f.log.Count("IsNullOrEmpty False"), 1);
  EXPECT_EQ(f.log.Count("sessionInfo"), 0);
  EXPECT_EQ(f.platform.extraReads, 0);
}

TEST(ProgressTransfer, AnIntentExtraWithMissingMembersKeepsTheStoredValuesForThem) {
  TransferFixture f;
  f.prefs.SetInt("fireRateLevel", 7);
  f.platform.extra = R"({"level": 4, "coin": 1200})";
  f.Boot();
  const InstantSaveObject stored = SaveLoader::GetSave(f.prefs);
  EXPECT_EQ(stored.level, 4);
  EXPECT_EQ(stored.coin, 1200);
  EXPECT_EQ(stored.fireRatePowerUp, 7);
  // Never written: the economy reads its own default level 1, not a transferred 0.
  EXPECT_FALSE(f.prefs.HasKey("giantPowerLevel"));
  EXPECT_FALSE(f.prefs.HasKey("rewardLevel"));
  EXPECT_EQ(f.log.Count("IsNullOrEmpty true"), 1);
  EXPECT_EQ(f.log.Count("sessionInfo true"), 1);
}

TEST(ProgressTransfer, EachValueIsTakenOnlyWhereItIsGreaterThanTheStoredOne) {
  struct Case {
    const char* name;
    std::map<std::string, int> stored;
    const char* record;
    std::map<std::string, int> expected;  // every key checked, with the economy's defaults
  };
  const Case cases[] = {
      {"fresh install takes all", {}, R"({"level": 3, "coin": 80, "rewardPowerUp": 2, "fireRatePowerUp": 4, "giantPowerUp": 3})",
       {{"totalLevelCompleted", 3}, {"currencyBalance", 80}, {"rewardLevel", 2}, {"fireRateLevel", 4}, {"giantPowerLevel", 3}}},
      {"less progress changes nothing", {{"currencyBalance", 900}, {"totalLevelCompleted", 6}, {"fireRateLevel", 5}},
       R"({"level": 2, "coin": 5, "fireRatePowerUp": 3})",
       {{"totalLevelCompleted", 6}, {"currencyBalance", 900}, {"fireRateLevel", 5}, {"rewardLevel", 1}, {"giantPowerLevel", 1}}},
      {"mixed: only the greater members", {{"currencyBalance", 900}, {"totalLevelCompleted", 2}},
       R"({"level": 5, "coin": 10, "giantPowerUp": 2})",
       {{"totalLevelCompleted", 5}, {"currencyBalance", 900}, {"giantPowerLevel", 2}, {"fireRateLevel", 1}, {"rewardLevel", 1}}},
      {"zero upgrade levels never lower the default 1", {}, R"({"rewardPowerUp": 0, "fireRatePowerUp": 0, "giantPowerUp": 0})",
       {{"rewardLevel", 1}, {"fireRateLevel", 1}, {"giantPowerLevel", 1}, {"currencyBalance", 0}}},
      {"negative values are never taken", {{"currencyBalance", 3}}, R"({"coin": -100, "level": -1})",
       {{"currencyBalance", 3}, {"totalLevelCompleted", 0}}},
  };
  // The mixed case shows the rule key by key: level 5 beats the stored 2 and is taken, while coin
  // 10 loses to the stored 900. A fresh fixture keeps one case's mark from affecting the next.
  for (const Case& c : cases) {
    TransferFixture f;
    for (const auto& [key, value] : c.stored) f.prefs.SetInt(key, value);
    f.platform.extra = c.record;
    f.Boot();
    for (const auto& [key, value] : c.expected) {
      // Upgrade levels fall back to 1 and the other keys to 0. The search for Level would also
      // match totalLevelCompleted, hence its exclusion. A zero stored for an upgrade would still
      // show, since the fallback applies only to a missing key.
      const int fallback = key.find("Level") != std::string::npos && key != "totalLevelCompleted" ? 1 : 0;
      EXPECT_EQ(f.prefs.GetInt(key, fallback), value) << c.name << ": " << key;
    }
    EXPECT_NE(f.prefs.GetInt("instantSaveApplied", 0), 0) << c.name << ": the record is remembered either way";
  }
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
      {"", R"({"coin": 1.5})", false, true},    // not a whole number
      {"", R"({"coin": 99999999999})", false, true},  // out of range
  };
  for (const Case& c : cases) {
    TransferFixture f;
    f.platform.cookie = c.cookie;
    f.platform.extra = c.extra;
    f.Boot();
    EXPECT_FALSE(f.prefs.HasKey("totalLevelCompleted")) << c.cookie << " / " << c.extra;
    EXPECT_FALSE(f.prefs.HasKey("currencyBalance"));
    // Compares whether the extra was read at all, not how often. In the second case a valid extra
    // sits behind a malformed cookie and must stay unread.
    EXPECT_EQ(f.platform.extraReads > 0, c.extraRead) << c.cookie;
    EXPECT_FALSE(f.prefs.HasKey("instantSaveApplied"));
    if (*c.cookie || *c.extra) {
      // The message names the source and what was expected.
      const char* source = *c.cookie ? "the instant-app cookie" : "the intent extra 'sessionInfo'";
      EXPECT_EQ(f.log.Count(std::string("transferred progress in ") + source + " refused", engine::LogLevel::Error), 1)
          << c.cookie << " / " << c.extra;
      // Adding both counts accepts either reason but requires exactly one message. The value
      // 99999999999, for one, is above the 32-bit maximum of 2147483647.
      EXPECT_EQ(f.log.Count("expected one JSON object of whole numbers", engine::LogLevel::Error) +
                    f.log.Count("out of the 32-bit range", engine::LogLevel::Error),
                1);
    }
  }
  TransferFixture none;
  none.Boot();
  EXPECT_EQ(none.log.Count("IsNullOrEmpty true"), 1);
  EXPECT_EQ(none.log.Count("sessionInfo false"), 1);
}

TEST(ProgressTransfer, AFailingCookieServiceFallsThroughToTheIntent) {
  TransferFixture f;
  // A service that throws counts as having no cookie, so the extra is still tried; a cookie that
  // arrives but cannot be parsed ends the load instead.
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
  EXPECT_EQ(f.prefs.GetInt("currencyBalance", 0), 100);
  EXPECT_FALSE(f.prefs.hasUnsavedChanges()) << "the values and their mark are committed together";
  // 40 is below the record's 100, so the greater-value rule alone would bring the coins back; only
  // the remembered mark prevents it.
  f.prefs.SetInt("currencyBalance", 40);  // coins spent since
  f.Boot();  // the next start, with the cookie still readable
  EXPECT_EQ(f.prefs.GetInt("currencyBalance", 0), 40) << "the spent coins do not come back";
  EXPECT_EQ(f.log.Count("was already applied"), 1);
  // The same record written differently is the same record.
  f.platform.cookie = R"({ "coin":100,"level":1 })";
  // Member order and spacing differ but the values do not, so recognising a record cannot rest on
  // its raw text.
  f.Boot();
  EXPECT_EQ(f.prefs.GetInt("currencyBalance", 0), 40);
  // A newer record is applied, where it is ahead of what is stored.
  f.platform.cookie = R"({"level": 2, "coin": 500})";
  f.Boot();
  EXPECT_EQ(f.prefs.GetInt("currencyBalance", 0), 500);
  EXPECT_EQ(f.prefs.GetInt("totalLevelCompleted", 0), 2);
  // The first record coming back after the newer one is still known.
  f.prefs.SetInt("currencyBalance", 20);
  f.platform.cookie = R"({"level": 1, "coin": 100})";
  f.Boot();
  // 100 would beat 20 if the record counted as new, so remembering just the latest applied record
  // would not be enough.
  EXPECT_EQ(f.prefs.GetInt("currencyBalance", 0), 20);
}
