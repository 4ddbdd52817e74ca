/*
 * Checks the rules of GameManager and SwipeDetector one at a time: energy, node lookup, starting
 * by swipe, falling fortresses, the first tap, the return to the menu, defeat and the validation
 * of templates. Most tests boot a small game, feed it touches or change its state directly, and
 * then count frames, because much of what they check depends on the frame in which it happens.
 * PlayingFixture takes the shared path through boot and swipe into gameplay. The last test starts
 * no game and loads templates it writes itself.
 */
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "game/camera/CameraHandler.h"
#include "game/core/GameManager.h"
#include "game/core/SwipeDetector.h"
#include "game/economy/Economy.h"
#include "game/fortress/NPCFortress.h"
#include "game/level/RoadNode.h"
#include "game/level/StartNode.h"
#include "game/player/Player.h"
#include "game/camera/BGManager.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIWorldObjectFollower.h"
#include "game/units/NPC.h"
#include "tests/engine/assets/TemplateDir.h"
#include "tests/game/support/GameFixture.h"

namespace {
// The entry must be set and carry a fortress, as neither is tested before the dereference. The
// reference is good only until that fortress falls.
NPCFortress& FortOf(const engine::Ref<engine::Transform>& entry) { return *entry->GetComponent<NPCFortress>(); }

/// A booted game in gameplay on its first node.
struct PlayingFixture : GameFixture {
  // The number of completed levels has to be set before Boot. The wait uses EXPECT because a fatal
  // assertion cannot be used in a constructor.
  explicit PlayingFixture(int levelsCompleted = 0) {
    SetLevelsCompleted(levelsCompleted);
    Boot();
    SwipeInMenu();
    EXPECT_TRUE(RunUntilState(GameStates::gameplay, 4.0f));
  }
};
}  // namespace

TEST(GameManager, EnergyIsCappedAndAFullBarDropsOneStepOnReduce) {
  GameFixture g;
  g.Boot();
  GameManager& gm = g.gm();
  gm.SetPlayerMaxEnergy(3);
  // Five additions against a limit of 3 show that the surplus is dropped, not stored.
  for (int i = 0; i < 5; ++i) gm.AddPlayerAnEnergy();
  EXPECT_EQ(gm.GetPlayerEnergy(), 3);
  gm.ReducePlayerEnergyByOne();
  EXPECT_EQ(gm.GetPlayerEnergy(), 2) << "a full bar never carries into the next stage";
  gm.ReducePlayerEnergyByOne();
  EXPECT_EQ(gm.GetPlayerEnergy(), 2) << "lower values are left alone";
  // Adding to -4 gives 0, not -3, so a value below zero is corrected by the addition.
  gm.playerShared.playerEnergy = -4;
  gm.AddPlayerAnEnergy();
  EXPECT_EQ(gm.GetPlayerEnergy(), 0) << "a negative value is raised to 0";
  gm.ResetPlayerEnergy();
  EXPECT_EQ(gm.GetPlayerEnergy(), 0);
}

TEST(GameManager, GetCurrentNodeGivesNothingOutsideTheRoad) {
  GameFixture g;
  g.Boot();
  GameManager& gm = g.gm();
  EXPECT_EQ(gm.GetCurrentNode(0), gm.playerShared.nodeDetails[0].get());
  EXPECT_EQ(gm.GetCurrentNode(1), gm.playerShared.nodeDetails[1].get());
  // The boot lays two nodes, so with the current index at 0 the offsets 2 and -1 are the first
  // ones past either end.
  EXPECT_EQ(gm.GetCurrentNode(2), nullptr);
  EXPECT_EQ(gm.GetCurrentNode(-1), nullptr);
}

TEST(GameManager, EveryStateChangeRaisesTheCameraNotification) {
  GameFixture g;
  std::vector<GameStates> seen;
  // The handler is connected before Boot, or the change into the menu would be missed. It must be
  // disconnected before the test ends, because the signal is static and the lambda refers to a
  // local vector.
  const int id = CameraHandler::StateChanged.Connect([&](GameStates s) { seen.push_back(s); });
  g.Boot();
  g.SwipeInMenu();
  g.RunUntilState(GameStates::gameplay, 4.0f);
  CameraHandler::StateChanged.Disconnect(id);
  EXPECT_EQ(seen, (std::vector<GameStates>{GameStates::menu, GameStates::freeze, GameStates::gameplay}));
}

TEST(SwipeDetector, OnlyAHorizontalSwipeBeyondTheThresholdStartsTheLevel) {
  struct Case {
    float dx, dy;
    bool starts;
  };
  // The pair 21 and 20 shows that the threshold itself is not enough. A swipe to the left counts
  // like one to the right. In the last case 40 is far enough, but the vertical 45 is larger, so
  // the movement is not horizontal.
  const Case cases[] = {{21, 0, true}, {-30, 10, true}, {20, 0, false}, {5, 100, false}, {40, 45, false}};
  for (const Case& c : cases) {
    // Each case gets its own game, because a swipe that succeeds leaves the menu.
    GameFixture g;
    g.Boot();
    g.Swipe(c.dx, c.dy);
    g.Frames(1);
    EXPECT_EQ(g.gm().gameState() == GameStates::freeze, c.starts) << c.dx << ", " << c.dy;
  }
}

TEST(SwipeDetector, NothingStartsWhileTheInterfaceForbidsSwipingOrOutsideTheMenu) {
  GameFixture g;
  g.Boot();
  g.gm().uiManager->canSwipe = false;
  g.SwipeInMenu();
  g.Frames(1);
  EXPECT_EQ(g.gm().gameState(), GameStates::menu);
  // Swiping is allowed again before the state changes, so that in the second half the state alone
  // can be what blocks the start.
  g.gm().uiManager->canSwipe = true;
  g.gm().SetGameState(GameStates::defeat);
  g.SwipeInMenu();
  g.Frames(1);
  EXPECT_EQ(g.gm().gameState(), GameStates::defeat);
}

TEST(SwipeDetector, ATapThatBeganBeforeTheMenuOpenedStartsNothing) {
  // The defeat screen's retry tap opens the menu and ends in it; measured from where the last
  // menu touch began, far to one side, it looked like a swipe and skipped the menu.
  GameFixture g;
  g.Boot();
  engine::Input& input = engine::Input::Of(g.scene);
  // This complete tap in the menu leaves 200 behind as the last known start. The next touch goes
  // down at 700 during the defeat and is released in the menu, so measuring from the old start
  // would see a swipe of 500.
  input.MouseDown({200, 900});
  g.Frames(1);
  input.MouseUp({200, 900});
  g.Frames(1);
  g.gm().SetGameState(GameStates::defeat);
  input.MouseDown({700, 300});
  g.Frames(1);
  g.gm().SetGameState(GameStates::menu);
  input.MouseUp({700, 300});
  g.Frames(2);
  EXPECT_EQ(g.gm().gameState(), GameStates::menu);
  // The second swipe guards against the opposite mistake, a detector that ignores touches for good
  // after such a tap.
  g.SwipeInMenu();
  g.Frames(1);
  EXPECT_EQ(g.gm().gameState(), GameStates::freeze) << "a swipe begun in the menu still starts the level";
}

TEST(SwipeDetector, AFastSwipeOverSeveralFramesStartsTheLevelOnce) {
  GameFixture g;
  g.Boot();
  // The notifications are counted because the final state would look the same if the level had
  // been started several times.
  int freezes = 0;
  const int id = CameraHandler::StateChanged.Connect([&](GameStates s) { freezes += s == GameStates::freeze; });
  engine::Input& input = engine::Input::Of(g.scene);
  input.MouseDown({200, 900});
  g.Frames(1);
  // The touch began at 200, so the first move to 280 is already 80 away, and four more moves and
  // the release follow while the level is starting.
  for (float x = 280; x <= 600; x += 80) {  // past the threshold on every frame
    input.MouseMove({x, 900});
    g.Frames(1);
  }
  input.MouseUp({600, 900});
  g.Frames(3);
  CameraHandler::StateChanged.Disconnect(id);
  EXPECT_EQ(freezes, 1);
  EXPECT_EQ(g.gm().gameState(), GameStates::freeze);
}

TEST(SwipeDetector, WithDetectionAfterReleaseOnlyTheEndOfTheTouchCounts) {
  GameFixture g;
  g.Boot();
  // The option is set on the booted game's detector, before the touch begins.
  SetField(*g.gm().sDetector, "detectSwipeAfterRelease", true);
  engine::Input& input = engine::Input::Of(g.scene);
  input.MouseDown({300, 900});
  g.Frames(1);
  input.MouseMove({500, 900});
  // The finger is 200 from its start here, far beyond the threshold, so the release is the one
  // thing still missing.
  g.Frames(2);
  EXPECT_EQ(g.gm().gameState(), GameStates::menu) << "moving is not enough";
  input.MouseUp({500, 900});
  g.Frames(2);
  EXPECT_EQ(g.gm().gameState(), GameStates::freeze);
}

TEST(GameManager, FortressesAtZeroFallOnePerFrameAndTheStageCompletesTheFrameAfter) {
  PlayingFixture g(1);  // an ordinary level
  GameManager& gm = g.gm();
  RoadNode* node = g.CurrentNode();
  // With a single fortress, falling one per frame could not be told from falling all at once.
  while (node->forts.size() < 2) {  // make sure of a pair whatever the draw
    engine::SceneObject& extra = g.scene.Instantiate(*g.content.fortress, {0, 0, 19}, engine::kIdentityRotation);
    node->forts.emplace_back(&extra.transform());
  }
  g.Frames(1);  // the added fortresses start
  // The count is taken beforehand, so the check measures just what this test adds.
  const int destroyedBefore = g.economy().GetPlayerFortDestroyCount();
  // All of them reach zero before the next frame, so any spacing between their falls comes from
  // the game.
  for (auto& entry : node->forts) FortOf(entry).SetHealth(0);
  const size_t count = node->forts.size();
  // With two fortresses the first frame leaves one and the second none, both still in gameplay.
  // The celebration comes in the third.
  for (size_t i = 1; i <= count; ++i) {
    g.Frames(1);
    EXPECT_EQ(node->forts.size(), count - i);
    EXPECT_EQ(gm.gameState(), GameStates::gameplay);
  }
  g.Frames(1);
  EXPECT_EQ(gm.gameState(), GameStates::celebrate);
  EXPECT_EQ(g.economy().GetPlayerFortDestroyCount(), destroyedBefore + static_cast<int>(count));
}

TEST(GameManager, AFallenFortressLeavesItsUnitsInTheLevelGarbage) {
  PlayingFixture g(1);
  RoadNode* node = g.CurrentNode();
  NPCFortress& fort = FortOf(node->forts.front());
  // Both references are taken while the fortress stands. Afterwards they tell the two fates apart:
  // the fortress reads as gone, while its hub lives on under another parent.
  engine::Ref<engine::SceneObject> hub = fort.parentGo;
  engine::Ref<engine::SceneObject> fortObject = &fort.gameObject();
  fort.SetHealth(0);
  // One frame is enough for the fall, and `fort` must not be used after it.
  g.Frames(1);
  EXPECT_FALSE(fortObject);
  ASSERT_TRUE(hub);
  ASSERT_NE(hub->transform().parent(), nullptr);
  EXPECT_EQ(hub->transform().parent()->gameObject().name(), "_LevelGarbeges");
}

TEST(GameManager, DestroyFortsClearsItselfAndOnlyWorksInGameplay) {
  GameFixture g;
  g.Boot();
  GameManager& gm = g.gm();
  g.Frames(2);  // the nodes' fortresses have started
  RoadNode* node = g.CurrentNode();
  ASSERT_FALSE(node->forts.empty());
  gm.destroyForts = true;
  g.Frames(1);
  // The flag is cleared even though it had no effect. If it stayed set, the first stage would be
  // won as soon as play began.
  EXPECT_FALSE(gm.destroyForts);
  EXPECT_GT(FortOf(node->forts.front()).GetHealth(), 0) << "the menu is not gameplay";

  g.SwipeInMenu();
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 4.0f));
  gm.destroyForts = true;
  ASSERT_TRUE(g.RunUntilState(GameStates::celebrate, 0.5f));
  EXPECT_TRUE(node->forts.empty());
}

TEST(GameManager, ANodeWithoutFortressesIsWonInItsFirstGameplayFrame) {
  GameFixture g;
  // The fortresses are switched off in the content before Boot, so the nodes built from it bring
  // none into play.
  for (RoadNode* tutorial : g.content.tutorials) {
    std::vector<NPCFortress*> forts;
    tutorial->gameObject().GetComponentsInChildren(forts, true);
    for (NPCFortress* f : forts) f->gameObject().SetActive(false);
  }
  g.Boot();
  g.SwipeInMenu();
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 4.0f));
  // An empty list of fortresses counts as won, so a single frame without any tap leads to the
  // celebration.
  g.Frames(1);
  EXPECT_EQ(g.gm().gameState(), GameStates::celebrate);
}

TEST(GameManager, TheFirstTapStartsTheAttackOnceAndShowsTheEnergyBar) {
  PlayingFixture g;
  GameManager& gm = g.gm();
  NPCFortress& fort = FortOf(g.CurrentNode()->forts.front());
  fort.isWall = true;  // a wall runs no schedule, so its flag stays as the attack left it
  // Several frames pass without a touch to show that the attack waits for the player and not for
  // time.
  g.Frames(5);
  EXPECT_TRUE(gm.isWaitingForTap);
  EXPECT_FALSE(fort.canSpawn);
  g.Tap();
  EXPECT_FALSE(gm.isWaitingForTap);
  EXPECT_TRUE(gm.onceSpawn);
  EXPECT_TRUE(fort.canSpawn);
  ASSERT_TRUE(gm.uiManager->uiElemetns.energyBarParent->uiElement);
  EXPECT_TRUE(gm.uiManager->uiElemetns.energyBarParent->uiElement->activeSelf());
  // The flag is lowered by hand, so that a second start of the attack would be visible as the flag
  // rising again.
  fort.canSpawn = false;
  g.Tap();
  EXPECT_FALSE(fort.canSpawn) << "once per stage";
}

TEST(GameManager, ReturningToTheMenuDuringPlayRebuildsTheLevel) {
  PlayingFixture g(1);
  GameManager& gm = g.gm();
  NPC& unit = g.SpawnUnit("Allied");
  // These references are taken before the rebuild, because a reference to a destroyed object reads
  // as empty, which is how the old level is checked below. The node list is copied, since the
  // game's own list is filled anew.
  engine::Ref<NPC> unitRef = &unit;
  std::vector<engine::Ref<RoadNode>> oldNodes = gm.playerShared.nodeDetails;
  engine::Ref<engine::Transform> oldFort = g.CurrentNode()->forts.front();
  engine::Ref<Player> oldCannon = gm.player;
  engine::Ref<StartNode> oldBuilder = gm.startNode;
  engine::Ref<BGManager> oldBackground = gm.bgManager;
  // The two balances differ on purpose: 77 afterwards can come only from the preferences, not from
  // the 5 held in memory.
  g.prefs.SetInt("currencyBalance", 77);
  gm.playerShared.currencyBalance = 5;

  gm.GameModeMenu();
  EXPECT_EQ(gm.gameState(), GameStates::menu);
  EXPECT_EQ(gm.playerShared.currencyBalance, 77) << "reloaded from the preferences";
  EXPECT_EQ(gm.playerShared.currentNodeIndex, 0);
  // State, balance and node index are right as soon as the call returns, while the old objects are
  // given a few frames to disappear.
  g.Frames(3);
  EXPECT_FALSE(unitRef);
  EXPECT_FALSE(oldFort);
  EXPECT_FALSE(oldCannon);
  EXPECT_FALSE(oldBuilder);
  EXPECT_FALSE(oldBackground);
  for (auto& node : oldNodes) EXPECT_FALSE(node);
  std::vector<engine::SceneObject*> hubs;
  g.scene.FindAllByName("_EnemyHub", hubs, true);
  // A hub left over from the old road would make the first number larger than the second.
  EXPECT_EQ(hubs.size(), g.scene.FindObjectsOfType<NPCFortress>().size()) << "only the new road's fortresses have hubs";
  EXPECT_EQ(gm.playerShared.nodeDetails.size(), 2u);
  EXPECT_TRUE(gm.player);
  EXPECT_TRUE(gm.isWaitingForTap);
  EXPECT_FALSE(gm.onceSpawn);
}

TEST(GameManager, ADefeatReportsStageOneInTheFirstTwoLevelsAndAsksForAnInterstitial) {
  struct Case {
    int levels;
    const char* levelFailed;
    const char* stageFailed;
  };
  // The reported level is the number of completed levels plus one. From the third level on, a
  // defeat reports the level but no stage.
  const Case cases[] = {{0, "fail:Level1", "fail:Level1 Stage1"}, {1, "fail:Level2", "fail:Level2 Stage1"},
                        {2, "fail:Level3", nullptr}};
  for (const Case& c : cases) {
    PlayingFixture g(c.levels);
    ScriptedAdManager& ads = g.AddAds();
    GameManager& gm = g.gm();
    // The stage is moved to 3 so that the expected Stage1 cannot be mistaken for the stage in
    // which the defeat happened.
    gm.playerShared.currentStage = 3;
    engine::LogCapture log;
    gm.GameModeGameOver();
    EXPECT_EQ(gm.gameState(), GameStates::defeat);
    EXPECT_EQ(gm.playerShared.currentStage, 1);
    EXPECT_EQ(g.analytics.Count(c.levelFailed), 1) << c.levels;
    int stageFails = 0;
    // Every stage failure is counted, whatever its number, so an extra event for another stage
    // would also be noticed.
    for (const std::string& e : g.analytics.events) stageFails += e.find("fail:") == 0 && e.find("Stage") != std::string::npos;
    EXPECT_EQ(stageFails, c.stageFailed ? 1 : 0) << c.levels;
    if (c.stageFailed) {
      EXPECT_EQ(g.analytics.Count(c.stageFailed), 1);
    }
    EXPECT_EQ(log.Count("Level Failed"), 1);
    EXPECT_EQ(ads.interstitialRequests, 1);
    EXPECT_TRUE(gm.isWaitingForTap);
  }
}

TEST(GameManager, ATemplateThatWouldStallTheGameIsRefusedNamingItsFileAndField) {
  TemplateDir d;
  // The tutorials in the templates below refer to this node, so it has to be written before they
  // are loaded.
  d.Write("road/node.json", R"({"name": "Node", "components": [{"type": "RoadNode"}]})");
  // Builds a GameManager template from the given progress fields and as many references to that
  // node as asked for, with a comma before each one but the first.
  const auto gameManager = [](const std::string& shared, int tutorials) {
    std::string list;
    for (int i = 0; i < tutorials; ++i) list += std::string(i ? ", " : "") + R"({"template": "road/node.json"})";
    return R"({"name": "GameManager", "components": [{"type": "GameManager", "playerShared": {)" + shared +
           R"(}, "tutorials": [)" + list + "]}]}";
  };
  struct Case {
    std::string shared;
    int tutorials;
    std::string field;  ///< the one refused, or empty when the template is sound
  };
  // A movement time of 0 is accepted and a negative one is not, while the time to the next level
  // must be above 0. Two tutorials are too few, and three are enough. Each refused case breaks one
  // rule alone.
  const Case cases[] = {
      {R"("playerMovementTransitionTime": 2.5, "playerNextLevelTransitionTime": 2)", 3, ""},
      {R"("playerMovementTransitionTime": 0, "playerNextLevelTransitionTime": 2)", 3, ""},
      {R"("playerMovementTransitionTime": -1, "playerNextLevelTransitionTime": 2)", 3, "playerShared.playerMovementTransitionTime"},
      {R"("playerNextLevelTransitionTime": 0)", 3, "playerShared.playerNextLevelTransitionTime"},
      {R"("playerNextLevelTransitionTime": 2)", 2, "tutorials"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Each case has its own file name, so the file named in the error shows that it belongs to
    // this load.
    const std::string file = "core/gm" + std::to_string(i) + ".json";
    d.Write(file, gameManager(c.shared, c.tutorials));
    const engine::TemplateResult r = d.store.Load(file);
    if (c.field.empty()) {
      EXPECT_TRUE(r) << r.ErrorText();
      continue;
    }
    EXPECT_FALSE(r) << c.field;
    // Exactly one error is required before the first is read, which also shows that the sound
    // fields raise no complaint.
    ASSERT_EQ(r.errors.size(), 1u) << r.ErrorText();
    EXPECT_EQ(r.errors[0].file, file);
    EXPECT_EQ(r.errors[0].component, "GameManager");
    EXPECT_EQ(r.errors[0].field, c.field);
  }
}
