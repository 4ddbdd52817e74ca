/*
 * Boots a game for each test, lays belts, mines, giant pick-ups or a gameover volume by hand, and
 * checks what they do to units that reach them. Typically a unit is made clear of the feature and
 * then jumped into its volume through its transform. A frame or more must run before the contact
 * shows in the unit, the feature or the game state. Objects that a feature may destroy are watched
 * through Refs, which turn false once the object is gone.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/road/ConveyorBelt.h"
#include "game/road/GameoverZone.h"
#include "game/road/PowerUpLandMine.h"
#include "game/road/PowerUpLandMineKillZone.h"
#include "game/road/PowerUpToGiant.h"
#include "game/units/NPC.h"
#include "tests/game/support/GameFixture.h"

namespace {

/// A booted game in gameplay, with road features and units placed by hand on open ground.
/// Units are moved by their transforms, as the game's units walk.
struct RoadFixture : GameFixture {
  // The completed level is set before Boot so that the game starts up with it. Gameplay is then
  // forced, which spares each test the way through the menu.
  RoadFixture() {
    SetLevelsCompleted(1);
    Boot();
    gm().SetGameState(GameStates::gameplay);
  }
  // The kinematic body stays where its transform puts it, so the physics can't push it off its
  // mark. Each call also runs one frame of the whole game: a unit made inside a volume may already
  // have met it on return, and timed features move on by that frame.
  NPC& Unit(const std::string& tag, engine::Vec3 at, float speed = 0.5f) {
    engine::SceneObject& o = scene.CreateObject(tag + " unit");
    o.SetTag(tag);
    o.SetLayer(tag == "Allied" ? engine::Layers::Allied : engine::Layers::Enemies);
    o.transform().SetPosition(at);
    auto& capsule = o.AddComponent<engine::CapsuleCollider>();
    capsule.SetRadius(0.15f);
    capsule.SetHeight(0.7f);
    capsule.SetCenter({0, 0.35f, 0});
    o.AddComponent<engine::Rigidbody>().SetIsKinematic(true);
    NPC& npc = o.AddComponent<NPC>();
    Frames(1);  // its start draws a speed; the case sets its own
    npc.movementSpeed = speed;
    return npc;
  }
  // The box is centred on `at`, so a volume 0.2 high placed at y 0.1 rests on the ground. `at` is
  // set as a world position after parenting, so a child's place is not an offset from its parent.
  engine::SceneObject& Volume(const std::string& name, engine::Vec3 at, engine::Vec3 size, engine::Transform* parent = nullptr) {
    engine::SceneObject& o = scene.CreateObject(name, parent);
    o.SetLayer(engine::Layers::Pickups);
    o.transform().SetPosition(at);
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.SetSize(size);
    box.SetIsTrigger(true);
    return o;
  }
  /// A mine at z = 5 with a kill zone two units wide around it.
  PowerUpLandMine& Mine(bool collectable, bool alliedZone = false) {
    engine::SceneObject& object = Volume("Mine", {0, 0.1f, 5}, {0.4f, 0.2f, 0.4f});
    PowerUpLandMine& mine = object.AddComponent<PowerUpLandMine>();
    mine.isCollectable = collectable;
    engine::SceneObject& zone = Volume("KillZone", {0, 0.5f, 5}, {2, 1, 2}, &object.transform());
    mine.killZone = &zone.AddComponent<PowerUpLandMineKillZone>();
    mine.killZone->isAllied = alliedZone;
    // The blast is built among the prototypes and not in the scene, so Blasts counts only the
    // copies a mine spawns.
    engine::ParticleSystem& blast = content.protos.Root("Blast").AddComponent<engine::ParticleSystem>();
    blast.duration = 0.5f;
    blast.playOnAwake = false;
    mine.explosion = &blast;
    // Runs only once the zone and the blast are wired up, so the mine's first frame finds both.
    Frames(1);
    return mine;
  }
  static void Step(NPC& unit, engine::Vec3 to) { unit.transform().SetPosition(to); }
  // Counts the blasts in the scene at this moment, not a running total.
  int Blasts() const {
    int n = 0;
    for (engine::ParticleSystem* p : scene.FindObjectsOfType<engine::ParticleSystem>()) n += p->name() == "Blast";
    return n;
  }
};

}  // namespace

TEST(ConveyorBelt, ScalesTheSpeedOfUnitsOnItAndGivesItBackWhenTheyLeave) {
  struct Case {
    bool reverse;
    const char* tag;
    float onBelt;
  };
  // From the fixture's speed of 0.5, a forward belt triples to 1.5 and a reversed one divides by
  // three, to about 0.167. The forward figure is the same for both sides.
  const Case cases[] = {{false, "Allied", 1.5f}, {true, "Allied", 0.5f / 3.0f}, {false, "Enemy", 1.5f}};
  for (const Case& c : cases) {
    RoadFixture g;
    ConveyorBelt& belt = g.Volume("Belt", {0, 0.1f, 5}, {3, 0.2f, 2}).AddComponent<ConveyorBelt>();
    belt.isReverseMode = c.reverse;
    NPC& unit = g.Unit(c.tag, {0, 0, 2});
    // The belt covers z 4 to 6. The unit goes from 2 to 5 and later to 8, so entering and leaving
    // are separate contacts, each with frames to register.
    RoadFixture::Step(unit, {0, 0, 5});
    g.Frames(2);
    EXPECT_NEAR(unit.movementSpeed, c.onBelt, 1e-6f) << (c.reverse ? "reverse, " : "forward, ") << c.tag;
    RoadFixture::Step(unit, {0, 0, 8});
    g.Frames(2);
    EXPECT_NEAR(unit.movementSpeed, 0.5f, 1e-6f) << (c.reverse ? "reverse, " : "forward, ") << c.tag;
  }
}

TEST(ConveyorBelt, ItsTextureRunsTheWayTheBeltDoesInEveryState) {
  RoadFixture g;
  // This belt sits on no object, as TextureOffset needs only the time and the mode.
  ConveyorBelt belt;
  struct Case {
    bool reverse;
    float time, offset;
  };
  // The expected size is the fraction left of 0.8 times the time, negative when forward and
  // positive in reverse: at 2 s, 1.6 leaves 0.6, and at 1.25 s, exactly 1 leaves 0.
  const Case cases[] = {{false, 0.0f, 0.0f}, {false, 1.0f, -0.8f}, {false, 2.0f, -0.6f}, {true, 2.0f, 0.6f}, {true, 1.25f, 0.0f}};
  for (const Case& c : cases) {
    belt.isReverseMode = c.reverse;
    EXPECT_NEAR(belt.TextureOffset(c.time), c.offset, 1e-5f) << c.time << (c.reverse ? " reverse" : " forward");
  }
  // Leaves gameplay on purpose, to show that the texture runs in the menu too.
  g.gm().SetGameState(GameStates::menu);
  engine::SceneObject& object = g.scene.CreateObject("Belt");
  engine::MeshRenderer& renderer = object.AddComponent<engine::MeshRenderer>();
  ConveyorBelt& live = object.AddComponent<ConveyorBelt>();
  g.Frames(3);
  // In a _ST vector x and y hold the tiling and z and w the offset, so w is the shift along v.
  const engine::Vec4 st = renderer.propertyBlock().GetVector("_MainTex_ST");
  EXPECT_FLOAT_EQ(st.w, live.TextureOffset(g.scene.time().time));
  // Without this, a belt that never moved its texture could pass if both sides above were zero.
  EXPECT_LT(st.w, 0.0f);
}

TEST(LandMine, ACollectableMineIsPickedUpWithoutABlast) {
  RoadFixture g;
  PowerUpLandMine& mine = g.Mine(true);
  engine::Ref<PowerUpLandMine> alive = &mine;
  // Placed right on the mine and left there, so the pick-up that follows can only come from the
  // soldier.
  NPC& enemy = g.Unit("Enemy", {0, 0, 5});
  g.Frames(2);
  EXPECT_TRUE(alive) << "enemies leave mines alone";
  NPC& soldier = g.Unit("Allied", {0, 0, 2});
  RoadFixture::Step(soldier, {0, 0, 5});
  g.Frames(2);
  EXPECT_FALSE(alive);
  EXPECT_EQ(g.gm().collectedPowerUps.landMine, 1);
  EXPECT_EQ(g.Blasts(), 0);
  EXPECT_TRUE(engine::Ref<NPC>(&soldier));
  EXPECT_TRUE(engine::Ref<NPC>(&enemy));
}

TEST(LandMine, APlacedMineBlowsOnceAndItsZoneTakesAlliedUnitsForATenthOfASecond) {
  RoadFixture g;
  PowerUpLandMine& mine = g.Mine(false);
  engine::Ref<PowerUpLandMine> alive = &mine;
  // At 0.6 off in x and z, the capsule's near side is 0.45 from the mine's centre. That is outside
  // the mine's box, which ends at 0.2, but inside the zone, which ends at 1.
  engine::Ref<NPC> bystander = &g.Unit("Allied", {0.6f, 0, 5.6f});
  engine::Ref<NPC> enemy = &g.Unit("Enemy", {-0.6f, 0, 5.6f});
  g.Frames(2);
  EXPECT_TRUE(bystander) << "the zone is not live before the mine goes off";
  engine::Ref<NPC> stepper = &g.Unit("Allied", {0, 0, 2});
  RoadFixture::Step(*stepper, {0, 0, 5});
  g.Frames(1);
  EXPECT_EQ(g.Blasts(), 1);
  // Read while the mine still exists: `mine` is a plain reference, and after the mine is destroyed
  // only `alive` may be asked.
  EXPECT_TRUE(mine.killZone->canBeActivated);
  g.Frames(2);
  EXPECT_FALSE(stepper);
  EXPECT_FALSE(bystander);
  EXPECT_TRUE(enemy);
  EXPECT_TRUE(alive) << "the mine lasts its blast time";
  // Together with the three frames since the step, this passes the tenth of a second the mine
  // lasts.
  g.Simulate(0.12f);
  EXPECT_FALSE(alive);
  EXPECT_EQ(g.Blasts(), 1) << "it went off once";
}

TEST(LandMine, AnAlliedKillZoneHarmsNobody) {
  RoadFixture g;
  PowerUpLandMine& mine = g.Mine(false, true);
  engine::Ref<PowerUpLandMine> alive = &mine;
  engine::Ref<NPC> bystander = &g.Unit("Allied", {0.6f, 0, 5.6f});
  engine::Ref<NPC> stepper = &g.Unit("Allied", {0, 0, 2});
  RoadFixture::Step(*stepper, {0, 0, 5});
  // Long enough for the mine to be gone, so the units are checked after the zone's whole life and
  // not midway.
  g.Simulate(0.2f);
  EXPECT_TRUE(stepper);
  EXPECT_TRUE(bystander);
  EXPECT_FALSE(alive) << "the mine still goes";
}

TEST(GiantPickUp, AnAlliedSoldierThatTakesItBecomesAGiantOfItsMaxHealth) {
  RoadFixture g;
  PowerUpToGiant& pickUp = g.Volume("Giant maker", {0, 0.5f, 5}, {0.5f, 1, 0.5f}).AddComponent<PowerUpToGiant>();
  pickUp.isCollectable = true;
  engine::Ref<PowerUpToGiant> alive = &pickUp;
  NPC& enemy = g.Unit("Enemy", {0, 0, 5});
  g.Frames(2);
  EXPECT_EQ(enemy.mobType, MobType::NormalGuy);
  EXPECT_TRUE(alive);
  NPC& soldier = g.Unit("Allied", {0, 0, 2});
  // Gives the later check a known figure: health must come out as this maximum.
  soldier.maxHealth = 5;
  RoadFixture::Step(soldier, {0, 0, 5});
  g.Frames(2);
  EXPECT_EQ(soldier.mobType, MobType::NormalGiant);
  EXPECT_EQ(soldier.health, 5);
  EXPECT_FLOAT_EQ(soldier.transform().localScale().x, 2.5f);
  EXPECT_FALSE(alive);
}

TEST(Pickups, CollectablesSpinAboutTheirUpAxisAtTheirSpeed) {
  RoadFixture g;
  PowerUpToGiant& pickUp = g.Volume("Giant maker", {0, 0.5f, 5}, {0.5f, 1, 0.5f}).AddComponent<PowerUpToGiant>();
  pickUp.isCollectable = true;
  pickUp.speed = 50.0f;
  // Left without the collectable flag, so it must not turn; it stands two units aside, clear of
  // the other.
  PowerUpToGiant& still = g.Volume("Placed", {2, 0.5f, 5}, {0.5f, 1, 0.5f}).AddComponent<PowerUpToGiant>();
  g.Simulate(1.0f);
  // At 50 degrees a second, 1.2 degrees allows for 0.024 s of error in the time run.
  EXPECT_NEAR(pickUp.transform().eulerAngles().y, 50.0f, 1.2f);
  EXPECT_NEAR(still.transform().eulerAngles().y, 0.0f, 1e-4f);
}

TEST(GameoverZone, AnEnemysBodyLosesTheStageOnceAndItsTriggerVolumesDoNot) {
  RoadFixture g;
  ScriptedAdManager& ads = g.AddAds();
  g.Volume("Gameover", {0, 0.5f, 1}, {6, 1, 0.6f}).AddComponent<GameoverZone>();
  // The count is compared with this starting figure, so defeats recorded earlier don't matter.
  const int defeats = g.economy().GetPlayerDefeatCount();
  g.Frames(1);

  // A bomber's blast sphere reaching in does nothing.
  engine::SceneObject& bomber = g.scene.CreateObject("Bomber");
  bomber.SetTag("Enemy");
  bomber.SetLayer(engine::Layers::Enemies);
  bomber.transform().SetPosition({0, 0, 3});
  auto& sphere = bomber.AddComponent<engine::SphereCollider>();
  // From z 3 the sphere reaches down to 0.8, well into the zone, which ends at 1.3. The bomber has
  // no solid collider, so only its trigger touches.
  sphere.SetRadius(2.2f);
  sphere.SetIsTrigger(true);
  bomber.AddComponent<engine::Rigidbody>().SetIsKinematic(true);
  g.Frames(2);
  EXPECT_EQ(g.gm().gameState(), GameStates::gameplay);

  NPC& first = g.Unit("Enemy", {0, 0, 4});
  // Made before the first enemy crosses, so that it arrives when the stage is already lost and
  // must not add a second defeat.
  NPC& second = g.Unit("Enemy", {0.5f, 0, 4});
  RoadFixture::Step(first, {0, 0, 1});
  g.Frames(2);
  EXPECT_EQ(g.gm().gameState(), GameStates::defeat);
  RoadFixture::Step(second, {0.5f, 0, 1});
  g.Frames(2);
  EXPECT_EQ(g.economy().GetPlayerDefeatCount(), defeats + 1) << "one defeat per lost stage";
  EXPECT_EQ(ads.interstitialRequests, 1);

  NPC& ally = g.Unit("Allied", {0, 0, 4});
  // Back to gameplay, since a stage still in defeat couldn't show whether the ally caused one. The
  // test leaves both enemies standing in the zone, and they must not lose the stage again.
  g.gm().SetGameState(GameStates::gameplay);
  RoadFixture::Step(ally, {0, 0, 1});
  g.Frames(2);
  EXPECT_EQ(g.gm().gameState(), GameStates::gameplay) << "allied units pass";

  // A stage already won stays won: an enemy through in its celebration loses nothing.
  g.gm().SetGameState(GameStates::celebrate);
  NPC& late = g.Unit("Enemy", {-0.5f, 0, 4});
  RoadFixture::Step(late, {-0.5f, 0, 1});
  g.Frames(2);
  EXPECT_EQ(g.gm().gameState(), GameStates::celebrate);
  // Checked apart from the state, because a defeat could be recorded, or an ad asked for, with the
  // state unchanged.
  EXPECT_EQ(g.economy().GetPlayerDefeatCount(), defeats + 1);
  EXPECT_EQ(ads.interstitialRequests, 1);
}
