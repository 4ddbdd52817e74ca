/*
 * Pushes a Rigidbody with forces, constraints, drag, transform edits and deactivation, then steps
 * the scene and checks the pose and velocity that result. FreeBox gives each test a box at the
 * origin with its mass and gravity chosen. A test then sets the body up, notes the starting pose
 * where it needs one, acts on the body, runs frames and compares. The table-driven tests build a
 * new fixture for each case, so no motion carries over from one case to the next.
 */
#include <gtest/gtest.h>

#include <functional>

#include "PhysicsFixture.h"

using namespace engine;

namespace {

// Angular drag is zero, so a spin given by a test is not damped away. The returned reference is
// used only while the fixture `f` lives.
SceneObject& FreeBox(PhysicsFixture& f, const std::string& name, float mass, bool gravity) {
  SceneObject& o = f.Box(name, {0, 0, 0}, {1, 1, 1});
  auto& rb = o.AddComponent<Rigidbody>();
  rb.SetMass(mass);
  rb.SetUseGravity(gravity);
  rb.SetAngularDrag(0);
  return o;
}

}  // namespace

TEST(Rigidbody, EachForceModeGivesTheVelocityItPromisesAndTheBodyCoversTheDistance) {
  struct Case {
    const char* name;
    ForceMode mode;
    Vec3 force;
    float mass;
    bool beforeFirstStep;  // as the cannon does: in the frame the unit is made
  };
  // Every case is worth 1 unit/s along x: Force and Acceleration act over one 0.02 s step.
  const Case cases[] = {
      {"impulse on a new body", ForceMode::Impulse, {2, 0, 0}, 2, true},
      {"impulse", ForceMode::Impulse, {2, 0, 0}, 2, false},
      {"velocity change", ForceMode::VelocityChange, {1, 0, 0}, 5, false},
      {"force", ForceMode::Force, {50, 0, 0}, 1, false},
      {"force on a new body", ForceMode::Force, {50, 0, 0}, 1, true},
      {"acceleration", ForceMode::Acceleration, {50, 0, 0}, 3, false},
  };
  // The impulse gives 2 / 2 = 1 and the force 50 / 1 * 0.02 = 1. Velocity change and acceleration
  // ignore mass, so their masses of 5 and 3 must not show in the result: 1, and 50 * 0.02 = 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsFixture f;
    SceneObject& o = FreeBox(f, "box", c.mass, false);
    auto& rb = *o.GetComponent<Rigidbody>();
    if (!c.beforeFirstStep) f.Frames(1);
    const float x0 = o.transform().position().x;
    rb.AddForce(c.force, c.mode);
    f.Frames(1);
    EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-4f);
    // With the frame above this makes 50 steps, and the step that took the force already moves at
    // full speed: 50 * 0.02 * 1 = 1 unit.
    f.Frames(49);
    EXPECT_NEAR(o.transform().position().x - x0, 1.0f, 1e-3f) << "50 steps of 0.02 s at 1 unit/s";
    EXPECT_NEAR(o.transform().position().y, 0.0f, 1e-6f);
  }
}

TEST(Rigidbody, ConstraintsHoldWhatTheyFreeze) {
  struct Case {
    const char* name;
    RigidbodyConstraints constraints;
    bool kinematic;
    bool movesAlongX, falls, turns;
  };
  const Case cases[] = {
      {"none", RigidbodyConstraints::None, false, true, true, true},
      {"freeze rotation", RigidbodyConstraints::FreezeRotation, false, true, true, false},
      {"freeze all", RigidbodyConstraints::FreezeAll, false, false, false, false},
      {"freeze y", RigidbodyConstraints::FreezePositionY, false, true, false, true},
      {"freeze x and rotation", RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotation, false,
       false, true, false},
      {"kinematic", RigidbodyConstraints::None, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsFixture f;
    SceneObject& o = FreeBox(f, "box", 1, true);
    // A starting yaw other than identity shows that a frozen body keeps the rotation it has,
    // rather than being reset.
    o.transform().SetRotation(EulerToQuat({0, 30, 0}));
    auto& rb = *o.GetComponent<Rigidbody>();
    rb.SetConstraints(c.constraints);
    rb.SetIsKinematic(c.kinematic);
    const Vec3 p0 = o.transform().position();
    const Quat r0 = o.transform().rotation();
    // At mass 1 this is 1 unit/s, about 0.5 units in the half second simulated, well past the 0.1
    // threshold below.
    rb.AddForce({1, 0, 0}, ForceMode::Impulse);
    rb.AddTorque({0, 0, 2}, ForceMode::VelocityChange);
    f.Simulate(0.5f);
    const Vec3 p = o.transform().position();
    EXPECT_EQ(std::fabs(p.x - p0.x) > 0.1f, c.movesAlongX) << p.x;
    EXPECT_EQ(p.y < p0.y - 0.1f, c.falls) << p.y;
    EXPECT_EQ(AngleBetween(o.transform().rotation(), r0) > 1.0f, c.turns);
    // A held axis is compared exactly: even a rounding-sized drift fails, which the thresholds
    // above would let through.
    if (!c.movesAlongX) {
      EXPECT_EQ(p.x, p0.x);
    }
    if (!c.falls) {
      EXPECT_EQ(p.y, p0.y);
    }
    if (!c.turns) {
      EXPECT_EQ(o.transform().rotation(), r0);
    }
  }
}

TEST(Rigidbody, FreezingOrMakingKinematicAMovingBodyStopsItWhereItIs) {
  // An engaged unit is frozen mid-stride: it must not drift on with the velocity it had.
  struct Case {
    const char* name;
    // Called with true to hold the body and with false to release it.
    std::function<void(Rigidbody&, bool)> hold;
  };
  const Case cases[] = {
      {"freeze all", [](Rigidbody& rb, bool on) { rb.SetConstraints(on ? RigidbodyConstraints::FreezeAll : RigidbodyConstraints::None); }},
      {"kinematic", [](Rigidbody& rb, bool on) { rb.SetIsKinematic(on); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsFixture f;
    SceneObject& o = FreeBox(f, "unit", 1, false);
    auto& rb = *o.GetComponent<Rigidbody>();
    rb.SetVelocity({1, 0, 2});
    f.Frames(5);
    c.hold(rb, true);
    // The held position is read one frame after the hold, and 20 further frames must leave it
    // exactly equal.
    f.Frames(1);
    const Vec3 held = o.transform().position();
    f.Frames(20);
    EXPECT_EQ(o.transform().position(), held);
    EXPECT_EQ(rb.velocity(), Vec3(0.0f));
    c.hold(rb, false);
    rb.AddForce({0, 0, 1}, ForceMode::VelocityChange);  // right after the release, in the same frame
    f.Frames(10);
    // Ten steps of 0.02 s at 1 unit/s cover 0.2, so 0.15 leaves some margin.
    EXPECT_GT(o.transform().position().z, held.z + 0.15f) << "released, it moves again";
  }
}

TEST(Rigidbody, DragSlowsItExponentially) {
  PhysicsFixture f;
  SceneObject& o = FreeBox(f, "box", 1, false);
  auto& rb = *o.GetComponent<Rigidbody>();
  rb.SetDrag(1.0f);
  rb.SetVelocity({2, 0, 0});
  f.Simulate(1.0f);
  // The exact value is about 0.736. The tolerance leaves room for drag applied step by step: 50
  // factors of 0.98 would give about 0.728.
  EXPECT_NEAR(rb.velocity().x, 2.0f * std::exp(-1.0f), 0.01f);
}

TEST(Rigidbody, MovingTheTransformMovesTheBodyAndKeepsItsVelocity) {
  PhysicsFixture f;
  SceneObject& o = FreeBox(f, "box", 1, false);
  auto& rb = *o.GetComponent<Rigidbody>();
  rb.SetVelocity({1, 0, 0});
  f.Frames(2);
  o.transform().SetPosition({10, 3, 0});
  f.Frames(1);
  // The step starts from the new position and adds 1 unit/s * 0.02 s. The jump itself must not
  // turn into velocity, which the last check confirms.
  EXPECT_NEAR(o.transform().position().x, 10.02f, 1e-4f);
  EXPECT_NEAR(o.transform().position().y, 3.0f, 1e-6f);
  EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-5f);
}

TEST(Rigidbody, ABodyResumesAfterItsObjectIsReactivatedAndLeavesNothingBehindWhenDestroyed) {
  PhysicsFixture f;
  SceneObject& o = FreeBox(f, "box", 1, true);
  f.Frames(1);
  const size_t withBox = f.physics().bodyCount();
  o.SetActive(false);
  // No frame runs in between: deactivating takes the body out of the world at once.
  EXPECT_EQ(f.physics().bodyCount(), withBox - 1);
  const float y = o.transform().position().y;
  f.Frames(10);
  EXPECT_EQ(o.transform().position().y, y) << "an inactive body does not fall";
  o.SetActive(true);
  f.Frames(10);
  EXPECT_LT(o.transform().position().y, y);
  f.scene.Destroy(o);
  f.Frames(1);
  // The count is compared with the one taken while the box was active, so exactly its own body
  // must be gone.
  EXPECT_EQ(f.physics().bodyCount(), withBox - 1);
}
