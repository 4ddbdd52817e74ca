// What a player meets on the way to level 30: the game's own road nodes played through stage by
// stage with retries, and the level builder's memory of the nodes played across those retries.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/level/RoadNode.h"
#include "game/level/StartNode.h"
#include "game/services/InAppReviewController.h"
#include "game/ui/UIManager.h"
#include "tests/game/support/GameFixture.h"

namespace {
std::string NameOf(const engine::Ref<RoadNode>& node) { return node ? node->gameObject().name() : "(none)"; }

/// The longest run of equal neighbours in `names`, and where it ends.
std::pair<size_t, size_t> LongestRun(const std::vector<std::string>& names) {
  size_t best = 0, end = 0, run = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    run = i > 0 && names[i] == names[i - 1] ? run + 1 : 1;
    if (run > best) best = run, end = i;
  }
  return {best, end};
}
}  // namespace

TEST(RoadVariety, ANodePlayedTwiceInARowIsNotDealtAThirdTimeWhileAnotherIsAllowed) {
  struct Case {
    const char* what;
    int mazes;
    int levels;       ///< levels completed: 2 is a boss level
    bool boss;        ///< the recent roads are a boss node's
    int repeated;     ///< index of the node played twice
    const char* expected;  ///< the only node the fresh road may start with
  };
  const Case cases[] = {
      {"a maze lost on twice", 3, 1, false, 1, "Maze 2"},
      {"a boss lost on twice", 3, 2, true, 0, "Boss 1"},
      {"with two mazes the first node of a road differs from entry 0, which wins", 2, 1, false, 1, "Maze 1"},
  };
  for (const Case& c : cases) {
    for (uint64_t seed = 1; seed <= 8; ++seed) {
      GameFixture g(c.mazes, 2, 0.02f, seed);
      g.SetLevelsCompleted(c.levels);
      RoadNode* repeated = c.boss ? g.content.bosses[c.repeated] : g.content.mazes[c.repeated];
      g.content.gameManager->playerShared.recentRoads = {repeated, repeated};
      g.Boot();
      EXPECT_EQ(NameOf(g.gm().playerShared.nodeDetails.at(0)), c.expected) << c.what << ", seed " << seed;
    }
  }
}

TEST(RoadVariety, OnlyNodesPlayedCountAsRecentAndARetryStartsAfterThem) {
  GameFixture g(4, 2, 0.05f, 5);
  g.SetLevelsCompleted(1);
  g.Boot();
  GameManager& gm = g.gm();
  EXPECT_TRUE(gm.playerShared.recentRoads.empty()) << "laid in the menu, not played";
  g.SwipeInMenu();
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 5.0f));
  const std::string first = NameOf(gm.playerShared.nodeDetails.at(0));
  g.Simulate(1.0f);
  ASSERT_EQ(gm.playerShared.recentRoads.size(), 1u) << "noted once, however long the stage lasts";
  EXPECT_EQ(NameOf(gm.playerShared.recentRoads[0]), first);

  gm.GameModeGameOver();
  gm.GameModeMenu();
  g.Frames(2);
  g.SwipeInMenu();
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 5.0f));
  g.Frames(1);
  ASSERT_EQ(gm.playerShared.recentRoads.size(), 2u);
  EXPECT_EQ(NameOf(gm.playerShared.recentRoads[0]), first) << "the node waiting beyond was never played";
  EXPECT_EQ(NameOf(gm.playerShared.recentRoads[1]), NameOf(gm.playerShared.nodeDetails.at(0)));
}

// Levels 1 to 30 of the game's own content, played through the real stage flow: every boss stage
// is lost twice before it is won and every fourth ordinary stage after the tutorial once, the
// retries that used to bring the same node back a third time.
TEST(RoadVariety, ByLevelThirtyEveryNodeIsMetAndNoneComesThreeTimesInARow) {
  GameFixture g(3, 2, 0.05f, 11);
  g.BootFromData();
  GameManager& gm = g.gm();
  StartNode* builder = gm.startNodeTransform->gameObject().GetComponent<StartNode>();
  ASSERT_TRUE(builder);
  builder->ignoreCelebration = true;
  std::set<std::string> mazes, bosses;
  for (const auto& node : gm.mazes) mazes.insert(NameOf(node));
  for (const auto& node : gm.bosses) bosses.insert(NameOf(node));
  ASSERT_GE(mazes.size(), 3u);
  ASSERT_EQ(bosses.size(), 2u);

  std::vector<std::string> played;
  int ordinaryStages = 0;
  int bossDefeats = 0;
  bool needsSwipe = true;
  while (g.economy().GetLevelCompleteCount() < 30) {
    if (needsSwipe) {
      g.SwipeInMenu();
      needsSwipe = false;
    }
    ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 10.0f)) << "level " << g.economy().GetLevelCompleteCount() + 1 << " in " << engine::EnumName(gm.gameState()) << " after " << played.size() << " stages";
    g.Frames(1);  // a stage lasts at least a frame
    RoadNode* node = g.CurrentNode();
    ASSERT_TRUE(node);
    played.push_back(node->gameObject().name());
    ASSERT_LT(played.size(), 300u) << "30 levels take about 130 stages with these defeats";
    const bool boss = node->levelType == LevelType::Boss;
    const bool tutorial = g.economy().GetLevelCompleteCount() == 0;
    const bool lose = boss ? bossDefeats < 2 : !tutorial && ++ordinaryStages % 4 == 0;
    if (lose) {
      bossDefeats += boss;
      gm.GameModeGameOver();
      gm.GameModeMenu();
      g.Frames(2);
      needsSwipe = true;
      continue;
    }
    if (boss) bossDefeats = 0;
    const int levels = g.economy().GetLevelCompleteCount();
    gm.destroyForts = true;
    ASSERT_TRUE(g.RunUntilState(GameStates::victory, 10.0f));
    ASSERT_TRUE(g.RunUntil(
        [&] { return g.economy().GetLevelCompleteCount() > levels || gm.gameState() == GameStates::gameplay; }, 10.0f));
    if (gm.gameState() != GameStates::gameplay) {
      ASSERT_TRUE(g.RunUntil([&] { return gm.isLevelVictory; }, 5.0f));
      ASSERT_TRUE(gm.uiManager->OnClick_NextLevel());
      // Some victories ask for a review first; the player closes the panel.
      if (!g.RunUntilState(GameStates::gameplay, 4.0f))
        if (InAppReviewController* review = InAppReviewController::Find(g.scene)) review->DisableInAppReviewPanel();
    }
  }

  std::set<std::string> met(played.begin(), played.end());
  for (const std::string& name : mazes) EXPECT_TRUE(met.count(name)) << name << " never met by level 30";
  for (const std::string& name : bosses) EXPECT_TRUE(met.count(name)) << name << " never met by level 30";
  const auto [run, end] = LongestRun(played);
  EXPECT_LE(run, 2u) << played[end] << " comes " << run << " stages in a row, up to stage " << end + 1 << " played";
}
