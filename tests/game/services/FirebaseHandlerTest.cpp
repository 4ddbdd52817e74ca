/*
 * Runs FirebaseHandler against in-memory preferences and recording analytics to check its one-time
 * level event and its dependency check. Each GameStart registers both as services, adds a handler
 * and ticks one frame. Preferences and analytics belong to the test, so building a second
 * GameStart over the same pair acts as a restart of the game.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "game/services/FirebaseHandler.h"
#include "tests/game/support/GameFixture.h"
#include "tests/support/SceneFixture.h"

namespace {
/// Recording analytics whose dependency check reports what it is told.
struct CheckedAnalytics : RecordingAnalytics {
  engine::DependencyStatus status = engine::DependencyStatus::Available;
  int checks = 0, defaultAppFetches = 0;
  // Answers before it returns, so the outcome is already settled when the frame run by GameStart
  // ends.
  void CheckDependencies(std::function<void(engine::DependencyStatus)> done) override {
    ++checks;
    done(status);
  }
  void FetchDefaultApp() override { ++defaultAppFetches; }
};

/// One start of the game: a handler over the preferences it is given.
struct GameStart : SceneFixture {
  GameStart(engine::Prefs& prefs, CheckedAnalytics& analytics) {
    // Both services go in before the handler is added, so they are there from its first moment.
    scene.SetService(&prefs);
    scene.SetService<engine::Analytics>(&analytics);
    handler = &scene.CreateObject("Firebase").AddComponent<FirebaseHandler>();
    Frames(1);
  }
  FirebaseHandler* handler;
};
}  // namespace

TEST(FirebaseHandler, TheFirstLevelEventIsSentOnceEvenWhenAskedAgainOrAfterARestart) {
  engine::Prefs prefs;
  CheckedAnalytics analytics;
  {
    // The inner scope destroys this run before the next one starts, so only the preferences and
    // the recorded events survive.
    GameStart first(prefs, analytics);
    first.handler->LogEvent();
    first.handler->LogEvent();  // a second call in the same run
  }
  GameStart restarted(prefs, analytics);
  // Already true before this run has logged anything, so it must come from the saved flag.
  EXPECT_TRUE(restarted.handler->loggedOnce);
  restarted.handler->LogEvent();
  EXPECT_EQ(analytics.Count("named:PassedLevel1"), 1);
  EXPECT_EQ(analytics.Count("design:PassedLevel1"), 1);
  EXPECT_EQ(prefs.GetInt("loggedOnce", 0), 1);
}

TEST(FirebaseHandler, TheDependencyCheckLogsAFailureByNameAndOnlyAnAvailableOneBringsTheAppUp) {
  struct Case {
    engine::DependencyStatus status;
    const char* error;  // nullptr: none
  };
  const Case cases[] = {{engine::DependencyStatus::Available, nullptr},
                        {engine::DependencyStatus::Missing, "Could not resolve all Firebase dependencies: missing"},
                        {engine::DependencyStatus::Outdated, "Could not resolve all Firebase dependencies: outdated"}};
  for (const Case& c : cases) {
    engine::Prefs prefs;
    CheckedAnalytics analytics;
    analytics.status = c.status;
    engine::LogCapture log;
    GameStart run(prefs, analytics);
    EXPECT_EQ(analytics.checks, 1);
    EXPECT_EQ(analytics.defaultAppFetches, c.error ? 0 : 1);
    // Counting every error as well as the expected text shows that the named failure is the only
    // one logged.
    EXPECT_EQ(log.CountAtLeast(engine::LogLevel::Error), c.error ? 1 : 0);
    if (c.error) {
      EXPECT_EQ(log.Count(c.error, engine::LogLevel::Error), 1);
    }
    // A failed check does not stop the one-shot event.
    run.handler->LogEvent();
    EXPECT_EQ(analytics.Count("named:PassedLevel1"), 1);
  }
}
