/*
 * Checks that a change of game state switches the camera's framing and target at once, while the
 * rig's offsets ease toward that framing over the following frames. The first test plays a booted
 * game from the menu to a defeat and reads what CinemachineHandler has applied. The other two
 * build a bare rig by hand, so that the result of a single frame can be calculated. The fixture's
 * framings have the speeds 3, 2 and 1.5, so the speed alone tells which one is in force.
 */
#include <gtest/gtest.h>

#include "engine/render/VirtualCamera.h"
#include "game/camera/CameraHandler.h"
#include "game/camera/CinemachineHandler.h"
#include "game/core/Executor.h"
#include "game/core/GameManager.h"
#include "game/level/RoadNode.h"
#include "game/level/StartNode.h"
#include "game/player/Player.h"
#include "support/SceneFixture.h"
#include "tests/game/support/GameFixture.h"

namespace {

// The target is left at its default here, and a test that needs one assigns it afterwards.
CameraState Framing(engine::Vec3 body, engine::Vec3 aim, float speed) {
  CameraState s;
  s.transposeroffset = body;
  s.composerOffset = aim;
  s.speed = speed;
  return s;
}

/// A game whose camera rig has three framings told apart by their offsets.
struct CameraFixture : GameFixture {
  // The framings are written into the content's camera model in the constructor, so they are in
  // place before a test calls Boot.
  CameraFixture() {
    CameraHandler& model = *content.executor->cameraHandle->GetComponent<CameraHandler>();
    model.menuState = Framing({0, 4, -6}, {0, 1, 3}, 3);
    model.battleState = Framing({0, 9, -8}, {0, 0, 8}, 2);
    model.transitionState = Framing({0, 7, -9}, {0, 0, 5}, 1.5f);
  }
  CinemachineHandler& machine() const { return *scene.FindObjectOfType<CinemachineHandler>(); }
  engine::VirtualCamera& rig() const { return *machine().virtualCamera; }
  const CameraState& applied() const { return machine().framing(); }
  // The offset counts from the current node. That node must exist, because GetCurrentNode gives
  // null outside the road and the result is dereferenced here.
  engine::Transform* StartPoint(int add = 0) const { return &gm().GetCurrentNode(add)->startPosition->transform(); }
};

}  // namespace

TEST(Camera, EachGameStateHasItsFramingAndTarget) {
  CameraFixture g;
  g.SetLevelsCompleted(1);
  g.Boot();
  EXPECT_EQ(g.applied().speed, 3.0f) << "the menu framing comes as soon as the scene is built";
  EXPECT_EQ(g.applied().target.get(), g.gm().startNode->playerAttachPoint.get());
  EXPECT_EQ(g.rig().follow.get(), &g.gm().player->transform()) << "the level builder points the rig at its cannon";

  g.SwipeInMenu();
  EXPECT_EQ(g.applied().speed, 3.0f);
  EXPECT_EQ(g.applied().target.get(), &g.gm().player->transform()) << "freeze frames the walking cannon";
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 4.0f));
  EXPECT_EQ(g.applied().speed, 2.0f);
  EXPECT_EQ(g.applied().target.get(), g.StartPoint());
  EXPECT_EQ(g.rig().follow.get(), g.StartPoint());
  EXPECT_EQ(g.rig().lookAt.get(), g.StartPoint());

  // The pointer is kept now because StartPoint() follows the current node, and after the slide it
  // answers with the next one.
  engine::Transform* wonNode = g.StartPoint();
  g.gm().destroyForts = true;
  ASSERT_TRUE(g.RunUntilState(GameStates::celebrate, 1.0f));
  EXPECT_EQ(g.applied().speed, 1.5f);
  EXPECT_EQ(g.applied().target.get(), wonNode);
  ASSERT_TRUE(g.RunUntilState(GameStates::victory, 10.0f));
  // The aim offset belongs to the transition framing, so victory keeps the framing of the
  // celebration and changes just the target, from the won node to the cannon.
  EXPECT_EQ(g.applied().composerOffset, (engine::Vec3{0, 0, 5}));
  EXPECT_EQ(g.applied().target.get(), &g.gm().player->transform());
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 10.0f));
  EXPECT_EQ(g.applied().speed, 2.0f);
  EXPECT_EQ(g.applied().target.get(), g.StartPoint());
  EXPECT_NE(g.StartPoint(), wonNode) << "the next node's standing point";

  g.gm().GameModeGameOver();
  EXPECT_EQ(g.applied().speed, 2.0f) << "a defeat keeps the framing of its moment";
  EXPECT_EQ(g.applied().target.get(), g.StartPoint());
}

TEST(Camera, OffsetsEaseByTheFramingsRateTimesTheFrameAndTargetsSwitchAtOnce) {
  struct Case {
    float speed, fraction;  ///< of the way covered in one frame of 0.02 s
  };
  // The share is speed times 0.02 s, limited to 1. Speed 5 covers 0.1 of the way and speed 0 none.
  // Speed 50 arrives in one frame, and 200 would give 4 but must not overshoot.
  const Case cases[] = {{5.0f, 0.1f}, {0.0f, 0.0f}, {50.0f, 1.0f}, {200.0f, 1.0f}};
  for (const Case& c : cases) {
    SceneFixture f;
    engine::SceneObject& rigObject = f.scene.CreateObject("Rig");
    // The object stays inactive while it is put together, so the handler has its camera before it
    // becomes active.
    rigObject.SetActive(false);
    engine::VirtualCamera& rig = rigObject.AddComponent<engine::VirtualCamera>();
    CinemachineHandler& machine = rigObject.AddComponent<CinemachineHandler>();
    machine.virtualCamera = &rig;
    rigObject.SetActive(true);
    CameraHandler& handler = rigObject.AddComponent<CameraHandler>();
    f.Frames(1);  // the handler starts and declares itself ready
    // The offsets are set after that first frame, because a handler without a framing already
    // eases them toward zero.
    rig.followOffset = {0, 0, 0};
    rig.aimOffset = {0, 0, 10};
    engine::SceneObject& target = f.scene.CreateObject("Target");
    handler.menuState = Framing({0, 10, -10}, {0, 0, 0}, c.speed);
    handler.menuState.target = &target.transform();
    handler.HandleCurrentState(GameStates::menu);
    // No frame has run since the call, which shows that the target does not ease.
    EXPECT_EQ(rig.follow.get(), &target.transform());
    EXPECT_EQ(rig.lookAt.get(), &target.transform());
    f.Frames(1);
    EXPECT_NEAR(rig.followOffset.y, 10.0f * c.fraction, 1e-4f) << "speed " << c.speed;
    EXPECT_NEAR(rig.followOffset.z, -10.0f * c.fraction, 1e-4f);
    EXPECT_NEAR(rig.aimOffset.z, 10.0f - 10.0f * c.fraction, 1e-4f);
    f.Frames(1);
    // What is left shrinks by the same factor each frame. At speed 5 that is 1 - 0.9 * 0.9 = 0.19,
    // so the height goes from 0 to 1 and then to 1.9.
    const float twice = 1.0f - (1.0f - c.fraction) * (1.0f - c.fraction);
    EXPECT_NEAR(rig.followOffset.y, 10.0f * twice, 1e-4f) << "a fixed share of what is left, every frame";
  }
}

// No CameraHandler is attached, so nothing ever supplies a framing. The default rate of 10 covers
// 10 * 0.02 = 0.2 of the way in a frame, which takes the height from 10 to 8.
TEST(Camera, BeforeAnyFramingTheOffsetsEaseTowardZeroAtTen) {
  SceneFixture f;
  engine::SceneObject& rigObject = f.scene.CreateObject("Rig");
  rigObject.SetActive(false);
  engine::VirtualCamera& rig = rigObject.AddComponent<engine::VirtualCamera>();
  rigObject.AddComponent<CinemachineHandler>().virtualCamera = &rig;
  rigObject.SetActive(true);
  rig.followOffset = {0, 10, 0};
  f.Frames(1);
  EXPECT_NEAR(rig.followOffset.y, 8.0f, 1e-4f);
  EXPECT_EQ(rigObject.GetComponent<CinemachineHandler>()->easingRate(), 10.0f);
}
