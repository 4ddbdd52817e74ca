// What the level builder and the stage flow change in the look of the road: rings, clouds,
// the tread, the fortress's blast and the camera's targets.

#include <gtest/gtest.h>

#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/VirtualCamera.h"
#include "game/camera/CinemachineHandler.h"
#include "game/core/GameManager.h"
#include "game/fortress/NPCFortress.h"
#include "game/level/RoadNode.h"
#include "game/level/StartNode.h"
#include "game/player/Player.h"
#include "game/player/UVScroller.h"
#include "tests/game/support/GameFixture.h"

namespace {
// Returns the material drawn right now as a pointer, so the tests can tell by identity which of
// the content's shared ring materials is in use. The node must be alive and have a ring with a
// mesh renderer, since neither is checked here.
const engine::Material* RingOf(RoadNode& node) { return node.ring->GetComponent<engine::MeshRenderer>()->drawnMaterial(); }
}  // namespace

TEST(LevelLook, TheLastTutorialNodesRingShowsTheClearedRingOnlyWithThreeTutorials) {
  GameFixture g;
  g.Boot();
  GameManager& gm = g.gm();
  // Boot has already laid the first two tutorials, so this call lays the third one at index 2.
  gm.startNode->CreateLevel();
  auto& nodes = gm.playerShared.nodeDetails;
  EXPECT_EQ(RingOf(*nodes[1]), g.content.ringMaterial.get());
  EXPECT_EQ(RingOf(*nodes[2]), g.content.clearedRingMaterial.get());

  GameFixture two;
  // The list is shortened before Boot because Boot itself lays both remaining tutorials. Index 1
  // is then the last tutorial without another call to the builder.
  two.content.gameManager->tutorials.pop_back();
  two.Boot();
  EXPECT_EQ(RingOf(*two.gm().playerShared.nodeDetails[1]), two.content.clearedRingMaterial.get())
      << "with two tutorials the second is the last";
}

TEST(LevelLook, AClearedNodesRingTurnsToTheClearedRing) {
  GameFixture g;
  g.SetLevelsCompleted(1);
  g.Boot();
  g.SwipeInMenu();
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 4.0f));
  // Taken before the forts go, so that both ring checks look at the same node.
  RoadNode& node = *g.CurrentNode();
  EXPECT_EQ(RingOf(node), g.content.ringMaterial.get());
  g.gm().destroyForts = true;
  ASSERT_TRUE(g.RunUntilState(GameStates::celebrate, 1.0f));
  EXPECT_EQ(RingOf(node), g.content.clearedRingMaterial.get());
}

TEST(LevelLook, CloudsDriftOnlyInTheMenuAndWrapAround) {
  GameFixture g;
  g.Boot();
  StartNode& builder = *g.gm().startNode;
  // The offset grows by 0.5 a second and first wraps after two seconds, so a shorter run would not
  // reach the wrap.
  g.Simulate(3.0f);
  engine::MeshRenderer& fast = *builder.clouds[1].cloud->GetComponent<engine::MeshRenderer>();
  const float t = g.scene.time().time;
  // At t = 3.0 the product is 1.5, which wraps to 0.5. The time comes from the scene clock, so
  // frames run during Boot do not upset the result.
  EXPECT_NEAR(fast.material().mainTextureOffset.x, std::fmod(t * 0.5f, 1.0f), 1e-4f);
  EXPECT_LT(fast.material().mainTextureOffset.x, 1.0f);
  EXPECT_EQ(fast.material().mainTextureOffset.y, 0.0f);
  EXPECT_EQ(g.content.cloudMaterial->mainTextureOffset.x, 0.0f) << "the shared material is left alone";

  g.gm().SetGameState(GameStates::gameplay);
  const float frozen = fast.material().mainTextureOffset.x;
  // A cloud still drifting would move by 0.25 in this half second, too little to wrap back to the
  // frozen value.
  g.Simulate(0.5f);
  EXPECT_EQ(fast.material().mainTextureOffset.x, frozen);
}

TEST(LevelLook, TheTreadScrollsWhileTheCannonWalksAndStopsOnArrival) {
  GameFixture g;
  g.Boot();
  g.SwipeInMenu();
  ASSERT_TRUE(g.RunUntilState(GameStates::freeze, 0.2f));
  g.Frames(1);
  engine::MeshRenderer& tread = *g.gm().player->uvScroller->_renderer;
  // The speed is read from the renderer's property block, not from its material. It is -5 along x
  // during the walk and back to 0 once gameplay begins.
  EXPECT_FLOAT_EQ(tread.propertyBlock().GetFloat("_XSpeed"), -5.0f);
  EXPECT_FLOAT_EQ(tread.propertyBlock().GetFloat("_YSpeed"), 0.0f);
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 4.0f));
  EXPECT_FLOAT_EQ(tread.propertyBlock().GetFloat("_XSpeed"), 0.0f);
}

TEST(LevelLook, AFortressWithABlastLeavesItBehindAndGoesATenthOfASecondLater) {
  GameFixture g;
  engine::SceneObject& blast = g.content.protos.Child(*g.content.fortress, "Explosion");
  engine::ParticleSystem& effect = blast.AddComponent<engine::ParticleSystem>();
  // With play on awake off, a playing effect later on can only have been started by the fortress's
  // end.
  effect.playOnAwake = false;
  effect.looping = false;
  // Set on the fortress prototype before Boot, so that the forts made from it carry a blast of
  // their own.
  g.content.fortress->GetComponent<NPCFortress>()->explodeParticle = &effect;
  g.SetLevelsCompleted(1);
  g.Boot();
  g.SwipeInMenu();
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 4.0f));
  NPCFortress& fort = *g.CurrentNode()->forts.front()->GetComponent<NPCFortress>();
  // These references turn empty when their objects are destroyed, so they can still be tested
  // after the fort is gone, when the plain reference above may no longer be used.
  engine::Ref<engine::SceneObject> fortObject = &fort.gameObject();
  engine::Ref<engine::ParticleSystem> explosion = fort.explodeParticle;
  fort.SetHealth(0);
  g.Frames(1);
  ASSERT_TRUE(explosion);
  EXPECT_TRUE(explosion->isPlaying());
  // The blast began as a child of the fort and would be destroyed along with it. Moving it under
  // another parent is what lets it outlive the fort.
  EXPECT_EQ(explosion->transform().parent()->gameObject().name(), "_LevelGarbeges");
  EXPECT_TRUE(fortObject) << "still there for the first frames of the blast";
  // Together with the frame already run, this passes the tenth of a second after which the fort is
  // destroyed.
  g.Simulate(0.12f);
  EXPECT_FALSE(fortObject);
  EXPECT_TRUE(explosion);
}

TEST(LevelLook, TheCameraRigFollowsAndAimsAtTheNewCannon) {
  GameFixture g;
  g.Boot();
  engine::VirtualCamera& rig = *g.scene.FindObjectOfType<CinemachineHandler>()->virtualCamera;
  // Compares addresses, so the rig has to hold the transform of the current player itself, not one
  // that merely stands in the same place.
  EXPECT_EQ(rig.follow.get(), &g.gm().player->transform());
  EXPECT_EQ(rig.lookAt.get(), &g.gm().player->transform());
}
