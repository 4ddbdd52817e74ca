/*
 * Loads a unit template from JSON text and checks that its physics fields reached the components.
 * It then instantiates two copies close together and steps them, to show that copies raise trigger
 * events and answer forces like hand-built units.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "engine/assets/TemplateStore.h"

using namespace engine;

TEST(PhysicsTemplates, AUnitTemplateLoadsItsPhysicsFieldsAndItsCopiesSimulate) {
  TemplateStore store;
  TemplateResult unit = store.LoadText("units/bomber.json", R"({
    "name": "Bomber", "tag": "Enemy", "layer": "Enemies",
    "components": [
      { "type": "CapsuleCollider", "radius": 0.15, "height": 0.7, "center": [0, 0.35, 0] },
      { "type": "SphereCollider", "isTrigger": true, "radius": 1.5 },
      { "type": "Rigidbody", "mass": 2, "drag": 0.5, "useGravity": false, "constraints": "FreezeRotation" }
    ]
  })");
  ASSERT_TRUE(unit) << unit.ErrorText();
  const auto& rb = *unit.root->GetComponent<Rigidbody>();
  EXPECT_EQ(rb.mass(), 2.0f);
  EXPECT_EQ(rb.drag(), 0.5f);
  EXPECT_FALSE(rb.useGravity());
  EXPECT_EQ(rb.constraints(), RigidbodyConstraints::FreezeRotation);
  EXPECT_EQ(unit.root->GetComponent<CapsuleCollider>()->center(), Vec3(0, 0.35f, 0));
  EXPECT_TRUE(unit.root->GetComponent<SphereCollider>()->isTrigger());

  CallLog log;
  PhysicsFixture f;
  SceneObject& a = f.scene.Instantiate(*unit.root, {0, 0, 0}, kIdentityRotation);
  // At 1 apart the 0.15 capsules stay clear of each other, while each 1.5 trigger sphere reaches
  // the other copy.
  SceneObject& b = f.scene.Instantiate(*unit.root, {1, 0, 0}, kIdentityRotation);
  b.SetName("Other");
  f.Spy(a, log);
  f.Frames(1);
  // Its zone meets the other's capsule and zone, and the other's zone meets its capsule.
  EXPECT_EQ(log.lines, (std::vector<std::string>(3, "Bomber:Enter:Other")));
  // An impulse of 2 on a mass of 2 gives a speed of 1; the tolerance leaves room for one step of
  // drag.
  a.GetComponent<Rigidbody>()->AddForce({2, 0, 0}, ForceMode::Impulse);
  f.Frames(1);
  EXPECT_NEAR(a.GetComponent<Rigidbody>()->velocity().x, 1.0f, 0.02f);
  EXPECT_EQ(b.GetComponent<Rigidbody>()->velocity(), Vec3(0.0f));
}
