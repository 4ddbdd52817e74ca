#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/Log.h"

#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/fortress/NPCFortress.h"
#include "game/level/RoadNode.h"
#include "game/level/StartNode.h"
#include "game/player/Player.h"
#include "game/units/NPC.h"
#include "tests/game/support/GameFixture.h"

namespace {
/// A booted game in gameplay on its first node, with `levels` completed before.
struct PlayingFixture : GameFixture {
  explicit PlayingFixture(int levels = 0, int stages = 0) {
    SetLevelsCompleted(levels);
    SetStagesCompleted(stages);
  }
  void Play() {
    Boot();
    SwipeInMenu();
    EXPECT_TRUE(RunUntilState(GameStates::gameplay, 4.0f));
  }
  /// Wins the current stage and returns the seconds from celebrate to victory.
  float WinStage() {
    gm().destroyForts = true;
    EXPECT_TRUE(RunUntilState(GameStates::celebrate, 1.0f));
    const float start = scene.time().time;
    EXPECT_TRUE(RunUntilState(GameStates::victory, 10.0f));
    return scene.time().time - start;
  }
};
}  // namespace

TEST(StageFlow, TheCoinCountPacesItselfByTheIntegerShareOfThreeSeconds) {
  struct Case {
    int units;
    float seconds;  ///< from celebrate to victory: 2 s, the count, 1 s
  };
  const float frame = 0.02f;
  const Case cases[] = {{0, 3.0f}, {1, 6.0f}, {2, 5.0f}, {3, 6.0f}, {4, 3.0f + 4 * frame}, {9, 3.0f + 9 * frame}};
  for (const Case& c : cases) {
    PlayingFixture g;
    g.Play();
    for (int i = 0; i < c.units; ++i) g.SpawnUnit("Allied", {0, 0, 5});
    g.Frames(1);
    EXPECT_NEAR(g.WinStage(), c.seconds, 2.5f * frame) << c.units << " units";
    EXPECT_TRUE(g.scene.FindObjectsOfType<NPC>().empty());
  }
}

TEST(StageFlow, OnlyAlliedUnitsAtOddPlacesWithACoinBurstPay) {
  PlayingFixture g;
  g.Play();
  const char* tags[] = {"Allied", "Allied", "Allied", "Allied", "Enemy", "Allied"};
  for (int i = 0; i < 6; ++i) {
    NPC& unit = g.SpawnUnit(tags[i]);
    if (i == 3) unit.particles.coinPop.Reset();
  }
  g.Frames(1);
  const int before = g.gm().playerShared.currencyBalance;
  g.WinStage();
  EXPECT_EQ(g.gm().playerShared.currencyBalance, before + 4) << "places 1 and 5 pay 2 each";

  PlayingFixture single;
  single.Play();
  single.SpawnUnit("Allied");
  single.Frames(1);
  single.WinStage();
  EXPECT_EQ(single.gm().playerShared.currencyBalance, 0) << "place 0 never pays";
}

TEST(StageFlow, InterstitialsFollowWonStagesFromTheFourthOnOutsideDebugPlay) {
  struct Case {
    int stagesBefore;
    bool ignoreCelebration;
    int interstitials;
  };
  const Case cases[] = {{0, false, 0}, {2, false, 0}, {3, false, 1}, {10, false, 1}, {3, true, 0}};
  for (const Case& c : cases) {
    PlayingFixture g(0, c.stagesBefore);
    g.content.levelBuilder->ignoreCelebration = c.ignoreCelebration;
    ScriptedAdManager& ads = g.AddAds();
    g.Play();
    g.WinStage();
    EXPECT_TRUE(g.RunUntilState(GameStates::gameplay, 4.0f));
    EXPECT_EQ(ads.interstitialRequests, c.interstitials) << c.stagesBefore;
    EXPECT_EQ(g.gm().CheckForInterstitialCondition(), c.stagesBefore + 1 >= 3);
  }
}

TEST(StageFlow, WithDebugCelebrationVictoryComesOneSecondAfterCelebrateWithoutCounting) {
  PlayingFixture g;
  g.content.levelBuilder->ignoreCelebration = true;
  g.Play();
  g.SpawnUnit("Allied");
  g.SpawnUnit("Allied");
  g.Frames(1);
  EXPECT_NEAR(g.WinStage(), 1.0f, 0.05f);
  EXPECT_EQ(g.gm().playerShared.currencyBalance, 0);
}

TEST(StageFlow, AStrayExtraCompletionContinuesTheFlowOnlyOnce) {
  PlayingFixture g(1, 5);
  ScriptedAdManager& ads = g.AddAds();
  ads.completionsPerInterstitial = 2;
  g.Play();
  g.WinStage();
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 4.0f));
  g.Simulate(3.0f);
  EXPECT_EQ(g.gm().playerShared.currentNodeIndex, 1);
  EXPECT_EQ(g.gm().playerShared.currentStage, 2);
}

TEST(StageFlow, TheFirstTwoLevelsReportStagesAndEverySlideReportsALevelStart) {
  PlayingFixture g;
  g.Play();
  EXPECT_EQ(g.analytics.events, (std::vector<std::string>{"start:Level1", "start:Level1 Stage1"}));
  g.analytics.events.clear();
  g.WinStage();
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 4.0f));
  EXPECT_EQ(g.analytics.events,
            (std::vector<std::string>{"start:Level1", "complete:Level1 Stage0", "start:Level1 Stage1"}));

  PlayingFixture later(3);
  later.Play();
  later.analytics.events.clear();
  later.WinStage();
  ASSERT_TRUE(later.RunUntilState(GameStates::gameplay, 4.0f));
  EXPECT_EQ(later.analytics.events, (std::vector<std::string>{"start:Level4"}));
}

TEST(StageFlow, TheLevelStartWalkTakesItsTimeAndEndsOnTheGround) {
  PlayingFixture g;
  g.content.tutorials[0]->startPosition->transform().SetLocalPosition({0.5f, 2.0f, 2.0f});
  g.Boot();
  g.SwipeInMenu();
  ASSERT_TRUE(g.RunUntilState(GameStates::freeze, 0.1f));
  const float start = g.scene.time().time;
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 4.0f));
  const float took = g.scene.time().time - start;
  // 2.5 s of steps from the frame that entered freeze, which was the walk's first step.
  EXPECT_NEAR(took, 2.5f, 1.5f * g.dt);
  const engine::Vec3 at = g.gm().player->transform().position();
  EXPECT_EQ(at.y, 0.0f);
  EXPECT_NEAR(at.x, 0.5f, 1e-4f);
  EXPECT_TRUE(g.gm().player->animator->GetBool("isShooting"));
}

TEST(StageFlow, TheSlideIsEasedInAndOut) {
  struct Case {
    float u, e;
  };
  const Case cases[] = {{0.0f, 0.0f}, {0.25f, 0.125f}, {0.5f, 0.5f}, {0.75f, 0.875f}, {1.0f, 1.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(GameManager::SlideEase(c.u), c.e) << c.u;
  const engine::Vec3 p0{0, 0, 0}, p1{0, 0, 10}, p2{10, 0, 10};
  EXPECT_EQ(GameManager::SlideCurve(p0, p1, p2, 0.0f), p0);
  EXPECT_EQ(GameManager::SlideCurve(p0, p1, p2, 1.0f), p2);
  const engine::Vec3 mid = GameManager::SlideCurve(p0, p1, p2, 0.5f);
  EXPECT_FLOAT_EQ(mid.x, 1.25f);
  EXPECT_FLOAT_EQ(mid.z, 8.75f);
}

TEST(StageFlow, TheSlideArrivesOnTheNextStandingPointAndWaitsForATap) {
  PlayingFixture g(1);
  g.Play();
  GameManager& gm = g.gm();
  RoadNode* next = gm.GetCurrentNode(1);
  const engine::Vec3 q = next->startPosition->transform().position();
  const engine::Vec3 p1 = g.CurrentNode()->attachmentTransform->position();
  g.Tap();
  // Filled after the tap: lifting the finger on a full bar would fire a giant and empty it.
  gm.playerShared.playerEnergy = gm.playerShared.playerMaxEnergy;
  g.WinStage();
  const int victories = g.economy().GetPlayerVictoryCount();
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 4.0f));
  engine::Transform& cannon = gm.player->transform();
  const engine::Vec3 p2 = q + 0.6f * glm::normalize(p1 - q);
  EXPECT_NEAR(glm::length(cannon.position() - p2), 0.0f, 1e-4f);
  EXPECT_LT(engine::AngleBetween(cannon.rotation(), next->startPosition->transform().rotation()), 0.01f);
  EXPECT_EQ(gm.playerShared.currentNodeIndex, 1);
  EXPECT_EQ(gm.playerShared.currentStage, 2);
  EXPECT_EQ(gm.GetPlayerEnergy(), gm.playerShared.playerMaxEnergy - 1);
  EXPECT_TRUE(gm.isWaitingForTap);
  EXPECT_FALSE(gm.onceSpawn);
  EXPECT_EQ(g.economy().GetPlayerVictoryCount(), victories + 1);
  EXPECT_EQ(g.economy().GetStageCompleteCount(), 1);
  EXPECT_EQ(gm.playerShared.nodeDetails.size(), 3u) << "one more node waits beyond";
}

TEST(StageFlow, TheTutorialKeepsItsGarbageAndCountsNoVictories) {
  PlayingFixture g;
  g.Play();
  g.WinStage();
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 4.0f));
  engine::SceneObject* garbage = g.scene.Find("_LevelGarbeges");
  ASSERT_NE(garbage, nullptr);
  EXPECT_EQ(garbage->transform().childCount(), 1) << "the fallen fortress's unit container";
  EXPECT_EQ(g.economy().GetPlayerVictoryCount(), 0);

  PlayingFixture ordinary(1);
  ordinary.Play();
  ordinary.WinStage();
  ASSERT_TRUE(ordinary.RunUntilState(GameStates::gameplay, 4.0f));
  ordinary.Frames(1);
  EXPECT_EQ(ordinary.scene.Find("_LevelGarbeges")->transform().childCount(), 0);
  EXPECT_EQ(ordinary.economy().GetPlayerVictoryCount(), 1);
}

TEST(StageFlow, ABossLevelEndsAfterItsOnlyStage) {
  PlayingFixture g(2);
  g.Play();
  EXPECT_EQ(g.CurrentNode()->levelType, LevelType::Boss);
  g.WinStage();
  ASSERT_TRUE(g.RunUntil([&] { return g.gm().isLevelVictory; }, 3.0f));
  EXPECT_EQ(g.economy().GetLevelCompleteCount(), 3);
  EXPECT_EQ(g.gm().playerShared.currentNodeIndex, 0) << "the slide waits for the victory screen";
  EXPECT_EQ(g.analytics.Count("complete:Level3"), 1);
}

TEST(StageFlow, AMissingSlideTimeIsReportedAndTheCannonStillArrives) {
  PlayingFixture g(1);
  g.content.gameManager->playerShared.playerNextLevelTransitionTime = 0.0f;
  g.Play();
  engine::LogCapture log;
  g.WinStage();
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 4.0f));
  EXPECT_EQ(log.Count("playerNextLevelTransitionTime must be positive", engine::LogLevel::Error), 1);
  EXPECT_EQ(g.gm().playerShared.currentNodeIndex, 1);
  const engine::Vec3 at = g.gm().player->transform().position();
  EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.z));
}
