#include <gtest/gtest.h>

#include "PhysicsFixture.h"

using namespace engine;

TEST(Contacts, AUnitWalkingIntoAWallDoesNotPassThroughIt) {
  // The unit walks +z through its transform, as units do; the wall stands, or slides at it.
  struct Case {
    const char* name;
    float wallSpeed;       // along -z, through its transform
    bool kinematicBody;    // the wall has a kinematic Rigidbody rather than none
    bool pushedBack;       // the unit ends nearer its start than it began
  };
  const Case cases[] = {
      {"static wall", 0.0f, false, false},
      {"sliding wall", 1.0f, false, true},
      {"sliding kinematic body", 1.0f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsFixture f;
    f.Ground();
    SceneObject& unit = f.Unit("unit", {0, 0.35f, 0});
    unit.AddComponent<Walker>().velocity = {0, 0, 0.5f};
    SceneObject& wall = f.Box("wall", {0, 0.5f, 0.6f}, {2, 1, 0.2f}, Layers::Obstacles);
    if (c.kinematicBody) wall.AddComponent<Rigidbody>().SetIsKinematic(true);
    wall.AddComponent<Walker>().velocity = {0, 0, -c.wallSpeed};
    float worst = 0;  // deepest the unit's front got past the wall's face
    for (int frame = 0; frame < 100; ++frame) {
      f.Frames(1);
      const float face = wall.transform().position().z - 0.1f;
      worst = std::max(worst, unit.transform().position().z + 0.15f - face);
    }
    EXPECT_LT(worst, 0.05f);
    EXPECT_EQ(unit.transform().position().z < 0.0f, c.pushedBack) << unit.transform().position().z;
    EXPECT_NEAR(unit.transform().position().y, 0.35f, 0.02f) << "still standing on the ground";
  }
}

TEST(Contacts, LayerPairsSwitchedOffPassThroughEachOther) {
  struct Case {
    const char* name;
    int unitLayer, floorLayer;
    bool custom;  // Allied and Default switched off on top of the game's matrix
    bool restsOnFloor;
  };
  const Case cases[] = {
      {"ally on the ground", Layers::Allied, Layers::Default, false, true},
      {"ally on a road", Layers::Allied, Layers::Water, false, true},
      {"enemy on an obstacle", Layers::Enemies, Layers::Obstacles, false, true},
      {"ally through an enemy", Layers::Allied, Layers::Enemies, false, false},
      {"ally through an ally", Layers::Allied, Layers::Allied, false, false},
      {"enemy through an enemy giant", Layers::Enemies, Layers::EnemyGiant, false, false},
      {"ally through the ground when switched off", Layers::Allied, Layers::Default, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsFixture f;
    if (c.custom) {
      LayerMatrix m = LayerMatrix::Game();
      m.SetContacts(Layers::Allied, Layers::Default, false);
      f.physics().SetLayerMatrix(m);
    }
    // A dynamic floor, so that the pair is one Bullet would resolve if let through.
    SceneObject& floor = f.Box("floor", {0, -0.5f, 0}, {4, 1, 4}, c.floorLayer);
    auto& rb = floor.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    rb.SetConstraints(RigidbodyConstraints::FreezeAll);
    SceneObject& unit = f.Unit("unit", {0, 0.6f, 0}, c.unitLayer);
    f.Simulate(1.0f);
    EXPECT_EQ(unit.transform().position().y > 0.3f, c.restsOnFloor) << unit.transform().position().y;
  }
}

TEST(Contacts, ScaleScalesTheShape) {
  PhysicsFixture f;
  f.Ground();
  SceneObject& ball = f.scene.CreateObject("ball");
  ball.AddComponent<SphereCollider>().SetRadius(0.5f);
  ball.AddComponent<Rigidbody>();
  ball.transform().SetPosition({0, 3, 0});
  ball.transform().SetLocalScale({2, 2, 2});
  f.Simulate(2.0f);
  EXPECT_NEAR(ball.transform().position().y, 1.0f, 0.02f);
  // A giant shrinking at run time: the shape follows the new scale.
  ball.transform().SetLocalScale({1, 1, 1});
  f.Simulate(1.0f);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.02f);
}

TEST(Contacts, CollidersBelowARigidBodyMoveWithItAndReportIt) {
  PhysicsFixture f;
  f.Ground();
  SceneObject& body = f.scene.CreateObject("cart");
  body.transform().SetPosition({0, 2, 0});
  body.AddComponent<Rigidbody>().SetConstraints(RigidbodyConstraints::FreezeRotation);
  SceneObject& left = f.Box("left wheel", {-1, 1.5f, 0}, {0.5f, 0.5f, 0.5f});
  SceneObject& right = f.Box("right wheel", {1, 1.5f, 0}, {0.5f, 0.5f, 0.5f});
  left.transform().SetParent(&body.transform());
  right.transform().SetParent(&body.transform());
  f.Simulate(2.0f);
  // The wheels sit on the ground; the body's origin floats half a unit above them.
  EXPECT_NEAR(left.transform().position().y, 0.25f, 0.02f);
  EXPECT_NEAR(body.transform().position().y, 0.75f, 0.02f);
  auto hit = f.physics().Raycast({1, 3, 0}, {0, -1, 0}, 5);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject, &right);
  EXPECT_EQ(hit->rigidbody, body.GetComponent<Rigidbody>());
  EXPECT_EQ(right.GetComponent<BoxCollider>()->attachedRigidbody(), body.GetComponent<Rigidbody>());
}

TEST(Contacts, ARigidBodyAddedToAStaticColliderTakesItOverAndReleasesItWhenRemoved) {
  PhysicsFixture f;
  f.Ground();
  SceneObject& crate = f.Box("crate", {0, 2, 0}, {1, 1, 1});
  f.Frames(5);
  EXPECT_EQ(crate.transform().position().y, 2.0f) << "static until it gets a body";
  auto& rb = crate.AddComponent<Rigidbody>();
  f.Simulate(2.0f);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
  f.scene.Destroy(rb);
  f.Frames(2);  // gone at the end of the first frame, placed again as static in the next step
  EXPECT_EQ(crate.GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
  auto hit = f.physics().Raycast({0, 5, 0}, {0, -1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject, &crate) << "the collider stays in the world as a static one";
  EXPECT_NEAR(hit->point.y, 1.0f, 0.02f);
}

TEST(Contacts, UnitsTheMatrixLetsTouchMeetEvenWhenTheyWereMadeBefore) {
  // Units of one side pass through each other under the game's matrix; switch their contacts on
  // and a falling one lands on one standing there — bodies made before the change included.
  PhysicsFixture f;
  f.Ground();
  SceneObject& below = f.Unit("below", {0, 0.35f, 0});
  SceneObject& above = f.Unit("above", {0, 1.5f, 0});
  f.Frames(2);
  LayerMatrix m = LayerMatrix::Game();
  m.SetContacts(Layers::Allied, Layers::Allied, true);
  f.physics().SetLayerMatrix(m);
  f.Simulate(1.5f);
  EXPECT_NEAR(below.transform().position().y, 0.35f, 0.02f);
  EXPECT_GT(above.transform().position().y, 0.9f) << "stands on the other unit";
  // And back: the one on top sinks through to the ground.
  f.physics().SetLayerMatrix(LayerMatrix::Game());
  f.Simulate(1.5f);
  EXPECT_NEAR(above.transform().position().y, 0.35f, 0.05f);
}
