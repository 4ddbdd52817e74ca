/*
 * Places one-unit boxes in a scene, runs a frame so the physics step takes them in, and compares
 * the sight's cheap answers with real raycasts. InReach asks whether a tagged box is near enough
 * to matter, and Crosses asks whether one given ray can enter such a box. The rule under test is
 * one-sided: a false answer must mean that the ray misses, while a true answer only allows the
 * cast.
 */
#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/units/FortressSight.h"
#include "support/SceneFixture.h"

using engine::Vec3;

namespace {

struct SightFixture : SceneFixture {
  engine::LayerMask enemies = engine::LayerMask::Of({engine::Layers::Enemies});

  // The size is one unit on each side, so a face lies half a unit from the position: a box at z =
  // 2 starts at z = 1.5.
  engine::SceneObject& Box(const char* tag, const Vec3& at, int layer = engine::Layers::Enemies, bool trigger = false) {
    engine::SceneObject& o = scene.CreateObject(tag);
    o.SetTag(tag);
    o.SetLayer(layer);
    o.transform().SetPosition(at);
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.SetSize({1, 1, 1});
    box.SetIsTrigger(trigger);
    return o;
  }
  bool InReach(const Vec3& from, float reach = 2.5f) {
    return FortressSight::Of(scene).InReach(from, reach, enemies, "Fortress");
  }
};

}  // namespace

TEST(FortressSight, RulesOutOnlyWhatNoRayOfThatLengthCouldStrike) {
  // The box's near face is at z = 9.5: a 2.5 ray from 7 reaches it, one from 6.9 does not.
  struct Case {
    float z;
    bool inReach;
  };
  SightFixture f;
  f.scene.System<engine::PhysicsWorld>();
  f.Box("Fortress", {0, 0, 10});
  f.Frames(1);
  for (const Case& c : {Case{7.0f, true}, Case{6.9f, false}, Case{0.0f, false}, Case{9.8f, true}}) {
    EXPECT_EQ(f.InReach({0, 0, c.z}), c.inReach) << c.z;
    const bool hit = f.scene.System<engine::PhysicsWorld>().Raycast({0, 0, c.z}, {0, 0, 1}, 2.5f, f.enemies).has_value();
    // Only a false answer is held against the real ray. From 9.8 the origin is already inside the
    // box, and the sight must say true whatever the ray reports.
    if (!c.inReach) {
      EXPECT_FALSE(hit) << "ruled out, yet a ray strikes it from " << c.z;
    }
  }
}

TEST(FortressSight, SeesOnlySolidTaggedCollidersOnTheAskedLayersAsTheLastStepPlacedThem) {
  SightFixture f;
  f.scene.System<engine::PhysicsWorld>();
  // Three decoys with their near face at 0.5, well within reach, each failing one condition: tag,
  // layer or solidity. The only valid fortress is too far away, so a true answer would come from a
  // decoy.
  f.Box("Untagged", {0, 0, 1});
  f.Box("Fortress", {0, 0, 1}, engine::Layers::Default);
  f.Box("Fortress", {0, 0, 1}, engine::Layers::Enemies, /*trigger=*/true);
  engine::SceneObject& fort = f.Box("Fortress", {0, 0, 40});
  EXPECT_FALSE(f.InReach({0, 0, 0})) << "nothing is placed before the first step";
  f.Frames(1);
  EXPECT_FALSE(f.InReach({0, 0, 0}));
  fort.transform().SetPosition({0, 0, 2});
  EXPECT_FALSE(f.InReach({0, 0, 0})) << "rays see the world of the last step";
  f.Frames(1);
  EXPECT_TRUE(f.InReach({0, 0, 0}));
}

TEST(FortressSight, AnObjectTaggedDuringTheFrameCountsAtOnce) {
  SightFixture f;
  f.scene.System<engine::PhysicsWorld>();
  engine::SceneObject& wall = f.Box("Wall", {0, 0, 2});
  f.Frames(1);
  EXPECT_FALSE(f.InReach({0, 0, 0}));
  // No frame runs after this, so the tag has to be read when the question is asked, unlike
  // positions, which wait for a step.
  wall.SetTag("Fortress");
  EXPECT_TRUE(f.InReach({0, 0, 0}));
}

TEST(FortressSight, ARayIsRuledOutOnlyWhenItsPathEntersNoFortressBox) {
  struct Case {
    Vec3 direction;
    bool crosses;
  };
  SightFixture f;
  engine::PhysicsWorld& physics = f.scene.System<engine::PhysicsWorld>();
  f.Box("Fortress", {0, 0, 2});
  f.Box("Fortress", {4, 0, 0});  // its near face just out of a ray's reach
  f.Frames(1);
  // Distance alone lets this origin through, so the false answers below must come from the
  // direction.
  ASSERT_TRUE(f.InReach({0, 0, 0}));
  FortressSight& sight = FortressSight::Of(f.scene);
  // With the face at z = 1.5 and a half width of 0.5, the slant of 0.2 arrives at x = 0.3 and
  // enters, while the diagonal arrives at x = -1.5 and passes by. The length of the direction does
  // not matter, and a zero direction crosses nothing.
  for (const Case& c : {Case{{0, 0, 1}, true}, Case{{0, 0, 5}, true}, Case{{1, 0, 0}, false}, Case{{-1, 0, 1}, false},
                        Case{{0, 0, -1}, false}, Case{{0.2f, 0, 1}, true}, Case{{0, 0, 0}, false}}) {
    EXPECT_EQ(sight.Crosses({0, 0, 0}, c.direction, 2.5f), c.crosses) << c.direction.x << ", " << c.direction.z;
    if (!c.crosses) {
      EXPECT_FALSE(physics.Raycast({0, 0, 0}, c.direction, 2.5f, f.enemies).has_value());
    }
  }
}
