/*
 * Plays levels from the boot to their completion, with destroyForts standing in for the fighting.
 * A swipe in the menu leads through freeze to gameplay, and each won stage then passes through
 * celebrate and victory, back into gameplay or on to the finished level. The flag works in
 * gameplay alone, so the tests wait for that state before raising it. Each wait has a time limit,
 * so a state that never comes fails the test instead of hanging it.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/level/RoadNode.h"
#include "game/player/Player.h"
#include "game/ui/UIManager.h"
#include "tests/game/support/GameFixture.h"

TEST(GameFlow, BootEndsInTheMenuWithTwoNodesAndACannon) {
  GameFixture g;
  g.Boot();
  GameManager& gm = g.gm();
  EXPECT_EQ(gm.gameState(), GameStates::menu);
  EXPECT_EQ(gm.playerShared.nodeDetails.size(), 2u);
  EXPECT_TRUE(gm.player);
  EXPECT_TRUE(gm.economy);
  EXPECT_EQ(g.analytics.initialized, 1);
}

TEST(GameFlow, ASwipeInTheMenuWalksTheCannonToTheFirstNodeAndStartsPlay) {
  GameFixture g;
  g.Boot();
  g.SwipeInMenu();
  GameManager& gm = g.gm();
  EXPECT_EQ(gm.gameState(), GameStates::freeze);
  ASSERT_TRUE(g.RunUntil([&] { return gm.gameState() == GameStates::gameplay; }, 4.0f));
  const engine::Vec3 s = g.CurrentNode()->startPosition->transform().position();
  const engine::Vec3 at = gm.player->transform().position();
  // The cannon takes x and z from the standing point within a tolerance, but its height must be
  // exactly 0.
  EXPECT_NEAR(at.x, s.x, 1e-4f);
  EXPECT_NEAR(at.z, s.z, 1e-4f);
  EXPECT_EQ(at.y, 0.0f);
}

TEST(GameFlow, DestroyFortsRunsTheWholeTutorialLevelToItsCompletion) {
  GameFixture g;
  g.Boot();
  g.SwipeInMenu();
  GameManager& gm = g.gm();
  ASSERT_TRUE(g.RunUntil([&] { return gm.gameState() == GameStates::gameplay; }, 4.0f));
  for (int stage = 1; stage <= 3; ++stage) {
    SCOPED_TRACE(stage);
    EXPECT_EQ(gm.playerShared.currentStage, stage);
    gm.destroyForts = true;
    ASSERT_TRUE(g.RunUntil([&] { return gm.gameState() == GameStates::celebrate; }, 1.0f));
    ASSERT_TRUE(g.RunUntil([&] { return gm.gameState() == GameStates::victory; }, 5.0f));
    // Only the first two stages slide on to another node by themselves.
    if (stage < 3) {
      ASSERT_TRUE(g.RunUntil([&] { return gm.gameState() == GameStates::gameplay; }, 5.0f));
    }
  }
  ASSERT_TRUE(g.RunUntil([&] { return gm.isLevelVictory; }, 3.0f));
  EXPECT_EQ(g.economy().GetLevelCompleteCount(), 1);
  EXPECT_EQ(g.prefs.GetInt("totalLevelCompleted", 0), 1);
  // Completing the level puts the stage counter back to 1, ready for the next level.
  EXPECT_EQ(gm.playerShared.currentStage, 1);
}

TEST(GameFlow, TheVictoryScreensNextLevelSlidesOnAndABossLevelFollowsEverySecondLevel) {
  GameFixture g;
  // With one level already completed this is the second level, and finishing it brings the count
  // to 2, which makes the next one a boss level.
  g.SetLevelsCompleted(1);
  g.Boot();
  g.SwipeInMenu();
  GameManager& gm = g.gm();
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 4.0f));
  for (int stage = 1; stage <= 3; ++stage) {
    gm.destroyForts = true;
    ASSERT_TRUE(g.RunUntilState(GameStates::victory, 8.0f)) << stage;
    if (stage < 3) {
      ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 5.0f)) << stage;
    }
  }
  ASSERT_TRUE(g.RunUntil([&] { return gm.isLevelVictory; }, 3.0f));
  // This is a reference, so the later size check sees the node added by the next slide. The boot
  // lays two nodes and the two slides between stages add one each, which makes 4.
  auto& nodes = gm.playerShared.nodeDetails;
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[3]->levelType, LevelType::Boss) << "laid during the slide into the last stage";

  // The victory screen's next-level action, as the interface starts it.
  gm.uiManager->StartSequence(gm.CheckCanGoToNextLevel(true));
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 5.0f));
  // The index started at 0 and moved once for each of three slides: two between stages and one
  // into the boss level.
  EXPECT_EQ(gm.playerShared.currentNodeIndex, 3);
  EXPECT_EQ(gm.playerShared.currentStage, 1);
  EXPECT_EQ(g.CurrentNode()->levelType, LevelType::Boss);
  EXPECT_EQ(nodes.size(), 5u);

  gm.destroyForts = true;
  ASSERT_TRUE(g.RunUntilState(GameStates::victory, 8.0f));
  // The level is counted some time after the victory state begins. One level at the start, the
  // ordinary one and the boss make 3.
  g.Simulate(1.5f);
  EXPECT_EQ(g.economy().GetLevelCompleteCount(), 3) << "the boss level ends after its only stage";
}
