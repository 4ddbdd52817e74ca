/*
 * Drives a booted game through the states of a stage: freeze, gameplay, celebrate, victory and
 * gameplay again on the next node, or defeat. Stored progress and designer content are set first,
 * then Play boots and swipes, and WinStage fells the fortresses and stops at victory; the caller
 * then waits for gameplay, where the slide ends. Results are read from the shared player state,
 * the economy's counters, the recorded analytics and ad requests, and the captured log.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"

#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/fortress/NPCFortress.h"
#include "game/level/RoadNode.h"
#include "game/level/StartNode.h"
#include "game/player/Player.h"
#include "game/ui/UIManager.h"
#include "game/units/NPC.h"
#include "tests/game/support/GameFixture.h"

namespace {
/// A booted game in gameplay on its first node, with `levels` completed before.
struct PlayingFixture : GameFixture {
  // Completed levels decide the level played: 0 gives Level1, 3 gives Level4, and 2 gives the boss
  // level.
  explicit PlayingFixture(int levels = 0, int stages = 0) {
    SetLevelsCompleted(levels);
    SetStagesCompleted(stages);
  }
  // Kept apart from the constructor so that a test can still alter content, add ads or capture the
  // log before the game boots.
  void Play() {
    Boot();
    SwipeInMenu();
    EXPECT_TRUE(RunUntilState(GameStates::gameplay, 4.0f));
  }
  /// Wins the current stage and returns the seconds from celebrate to victory.
  float WinStage() {
    gm().destroyForts = true;
    // These checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    // The 10 s limit below leaves room for the longest celebration tested, 6 s.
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
  // Three seconds are fixed and the count adds units x (3 / units) in whole seconds: 2 units wait
  // 1 s each, giving 3 + 2 = 5, and 3 units give 6. From 4 units on the quotient is 0, so a unit
  // takes just one frame: 4 units give 3 + 4 x 0.02 = 3.08.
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
  // Places count from 0. Places 0, 2 and 4 are even and place 3 loses its burst below, which
  // leaves 1 and 5. The enemy still takes up place 4: were it skipped, the last unit would move to
  // an even place and the total would be 2 instead of 4.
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
  // The ad depends on the stages completed before this win. With 2 before, none is requested,
  // although the condition read afterwards is already true because 2 + 1 = 3; with 3 before, one
  // is requested. The last row has enough stages, but the debug setting suppresses the ad.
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
  // Counted normally, two units would take 5 s and the second, at place 1, would pay 2 coins;
  // neither may show up here.
  g.SpawnUnit("Allied");
  g.SpawnUnit("Allied");
  g.Frames(1);
  EXPECT_NEAR(g.WinStage(), 1.0f, 0.05f);
  EXPECT_EQ(g.gm().playerShared.currencyBalance, 0);
}

TEST(StageFlow, AStrayExtraCompletionContinuesTheFlowOnlyOnce) {
  PlayingFixture g(1, 5);
  ScriptedAdManager& ads = g.AddAds();
  // One request now reports completion twice. A flow that continued on both would move past node 1
  // or stage 2, and the three simulated seconds below give it time to do so.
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
  // Raised by 2 and shifted sideways by 0.5: the walk must keep the sideways offset but end at
  // height 0.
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
  // The values fit 2 x u x u up to the middle and its mirror image after it: 2 x 0.0625 = 0.125 at
  // a quarter, and 1 - 0.125 = 0.875 at three quarters.
  const Case cases[] = {{0.0f, 0.0f}, {0.25f, 0.125f}, {0.5f, 0.5f}, {0.75f, 0.875f}, {1.0f, 1.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(GameManager::SlideEase(c.u), c.e) << c.u;
  const engine::Vec3 p0{0, 0, 0}, p1{0, 0, 10}, p2{10, 0, 10};
  EXPECT_EQ(GameManager::SlideCurve(p0, p1, p2, 0.0f), p0);
  EXPECT_EQ(GameManager::SlideCurve(p0, p1, p2, 1.0f), p2);
  const engine::Vec3 mid = GameManager::SlideCurve(p0, p1, p2, 0.5f);
  // The middle weighs p0 and p2 by 1/8 each and p1 by 3/4, as a cubic with both control points on
  // p1 does: x = 10 / 8 = 1.25 and z = 7.5 + 1.25 = 8.75. A quadratic would give 2.5 and 7.5.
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
  // The cannon stops 0.6 short of the start position, on the side of the previous node's
  // attachment point, not on the position itself.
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
  // A zero duration used as a divisor would leave infinity or NaN in the position, which the state
  // and index checks above would not show.
  EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.z));
}

TEST(StageFlow, TheSlideFollowsItsCurve) {
  PlayingFixture g(1);
  g.Play();
  GameManager& gm = g.gm();
  engine::Transform& cannon = gm.player->transform();
  // Measured back from the start position along the cannon's present facing, so it has to be read
  // before the win moves or turns the cannon.
  const engine::Vec3 p0 = g.CurrentNode()->startPosition->transform().position() - 0.6f * cannon.forward();
  const engine::Vec3 p1 = g.CurrentNode()->attachmentTransform->position();
  const engine::Vec3 q = gm.GetCurrentNode(1)->startPosition->transform().position();
  const engine::Vec3 p2 = q + 0.6f * glm::normalize(p1 - q);
  g.WinStage();
  std::vector<engine::Vec3> path;
  bool onCurve = false;
  while (gm.gameState() != GameStates::gameplay && g.scene.time().time < 30.0f) {
    g.Frames(1);
    const engine::Vec3 at = cannon.position();
    onCurve = onCurve || glm::length(at - p0) < 1e-4f;  // the straight approach ends on p0
    if (onCurve) path.push_back(at);
  }
  ASSERT_GT(path.size(), 50u);
  const auto offCurve = [&](const engine::Vec3& at) {
    float best = 1e9f;
    // Takes the closest of 4001 evenly spaced samples, so the speed along the curve does not
    // matter, just the line taken.
    for (int i = 0; i <= 4000; ++i) best = std::min(best, glm::length(at - GameManager::SlideCurve(p0, p1, p2, i / 4000.0f)));
    return best;
  };
  const auto offChord = [&](const engine::Vec3& at) {
    const engine::Vec3 d = glm::normalize(p2 - p0);
    const engine::Vec3 r = at - p0;
    // Removes the part of r along the chord and measures what is left: with d = (1, 0, 0) and r =
    // (3, 0, 4) the result is 4.
    return glm::length(r - glm::dot(r, d) * d);
  };
  float bend = 0.0f;
  for (const engine::Vec3& at : path) {
    EXPECT_LT(offCurve(at), 0.01f) << at.x << ", " << at.z;
    bend = std::max(bend, offChord(at));
  }
  // The reference curve comes from the game itself, so a straight one would satisfy the check
  // above; the distance from the chord rules that out.
  EXPECT_GT(bend, 0.5f) << "the cannon swings out through the bend, not straight across";
  EXPECT_LT(glm::length(path.back() - p2), 1e-4f);
}

TEST(StageFlow, TheMenuCannotCutALevelsEndShortSoTheLevelCountsOnceAndShowsItsVictory) {
  PlayingFixture g;
  g.Play();
  for (int stage = 1; stage <= 3; ++stage) {
    g.WinStage();
    if (stage < 3) {
      ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 5.0f)) << stage;
    }
  }
  // The confetti's second: the level is won and not yet counted.
  ASSERT_TRUE(g.RunUntil([&] { return g.analytics.Count("complete:Level1") == 1; }, 2.0f));
  g.gm().uiManager->OnClick_Menu();
  g.Frames(1);
  EXPECT_EQ(g.gm().gameState(), GameStates::victory);
  ASSERT_TRUE(g.RunUntil([&] { return g.gm().isLevelVictory; }, 2.0f));
  EXPECT_EQ(g.economy().GetLevelCompleteCount(), 1);
  EXPECT_EQ(g.gm().uiManager->tempGameState, GameStates::victory);
  EXPECT_EQ(g.gm().playerShared.currentNodeIndex, 2) << "the road is the level's, not a new tutorial";

  // Its continuation slides onto the next level's first node.
  g.gm().uiManager->StartSequence(g.gm().CheckCanGoToNextLevel(true));
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 5.0f));
  EXPECT_EQ(g.gm().playerShared.currentNodeIndex, 3);
  g.Simulate(2.0f);
  EXPECT_EQ(g.economy().GetLevelCompleteCount(), 1);
}

TEST(StageFlow, AStageHasOneOutcomeWhicheverComesFirst) {
  // Won first: an enemy reaching the end in the same frame is ignored.
  PlayingFixture won(1);
  won.Play();
  won.gm().destroyForts = true;
  ASSERT_TRUE(won.RunUntilState(GameStates::celebrate, 1.0f));
  won.gm().GameModeGameOver();
  EXPECT_EQ(won.gm().gameState(), GameStates::celebrate);
  ASSERT_TRUE(won.RunUntilState(GameStates::gameplay, 10.0f));
  EXPECT_EQ(won.gm().playerShared.currentNodeIndex, 1);
  EXPECT_EQ(won.analytics.Count("fail:Level2"), 0);

  // Lost first: fortresses falling afterwards win nothing.
  PlayingFixture lost(1);
  lost.Play();
  lost.gm().GameModeGameOver();
  for (const auto& entry : lost.CurrentNode()->forts)
    if (entry) entry->GetComponent<NPCFortress>()->SetHealth(0);
  // Eight seconds outlast the 3 s from celebrate to victory without units, so a win wrongly
  // granted would show by now.
  lost.Simulate(8.0f);
  EXPECT_EQ(lost.gm().gameState(), GameStates::defeat);
  EXPECT_EQ(lost.economy().GetStageCompleteCount(), 0);
  EXPECT_EQ(lost.analytics.Count("fail:Level2"), 1);
}

TEST(StageFlow, BadDesignerDataNeverStallsTheGame) {
  // A negative walk: the cannon arrives at once, and the error says which field.
  {
    PlayingFixture g;
    g.content.gameManager->playerShared.playerMovementTransitionTime = -1.0f;
    engine::LogCapture log;
    g.Play();
    EXPECT_EQ(log.Count("playerMovementTransitionTime", engine::LogLevel::Error), 1);
  }
  // Two tutorial nodes: an ordinary node stands in for the third, and the level completes.
  {
    PlayingFixture g;
    // Leaves indices 0 and 1, so the third stage asks for the missing index 2.
    g.content.gameManager->tutorials.resize(2);
    engine::LogCapture log;
    g.Play();
    for (int stage = 1; stage <= 3; ++stage) {
      g.WinStage();
      if (stage < 3) {
        ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 5.0f)) << stage;
      }
    }
    ASSERT_TRUE(g.RunUntil([&] { return g.gm().isLevelVictory; }, 3.0f));
    EXPECT_EQ(g.economy().GetLevelCompleteCount(), 1);
    EXPECT_EQ(log.Count("GameManager.tutorials has no road node 2", engine::LogLevel::Error), 1);
  }
  // No node at all to slide onto: back to the menu rather than an endless victory.
  {
    GameFixture g(0);
    g.content.gameManager->tutorials.resize(2);
    engine::LogCapture log;
    g.Boot();
    g.SwipeInMenu();
    ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 4.0f));
    g.gm().destroyForts = true;
    // Victory is awaited first because the state is still gameplay when the fortresses are told to
    // fall; waiting for gameplay directly could be met at once.
    ASSERT_TRUE(g.RunUntilState(GameStates::victory, 10.0f));
    ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 5.0f));
    g.gm().destroyForts = true;
    // Two nodes allow one slide, so the second win has nowhere to go.
    EXPECT_TRUE(g.RunUntilState(GameStates::menu, 10.0f)) << "after the second stage's victory";
    g.Frames(2);
    EXPECT_EQ(g.gm().playerShared.nodeDetails.size(), 2u) << "a new road, ready for the next swipe";
    EXPECT_EQ(log.Count("no road node to slide onto", engine::LogLevel::Error), 1);
  }
}
