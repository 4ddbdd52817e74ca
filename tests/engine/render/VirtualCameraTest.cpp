/*
 * Checks where a VirtualCamera puts its camera: the offset for each binding mode, the easing under
 * damping, and the cases that skip easing. Rig sets up a target and a camera that both follows and
 * looks at it. A test changes the target or the settings, runs frames, and reads the camera's
 * transform. The first frame jumps straight to the framing, so damping tests run one before moving
 * the target.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/VirtualCamera.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {
void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Holds plain pointers to things owned by the fixture's scene, so a Rig must not outlive its
// fixture.
struct Rig {
  explicit Rig(SceneFixture& f) {
    target = &f.scene.CreateObject("cannon").transform();
    SceneObject& cam = f.scene.CreateObject("camera");
    camera = &cam.AddComponent<Camera>();
    rig = &cam.AddComponent<VirtualCamera>();
    rig->follow = *target;
    rig->lookAt = *target;
  }
  Transform* target;
  Camera* camera;
  VirtualCamera* rig;
};
}  // namespace

TEST(VirtualCamera, KeepsTheFollowOffsetAndAimsAtTheAimOffset) {
  struct Case {
    FollowBinding binding;
    float heading;
    Vec3 expectedPosition;
  } cases[] = {
      {FollowBinding::WorldSpace, 90.0f, {10, 6, -8}},
      {FollowBinding::LockToTargetWithWorldUp, 0.0f, {10, 6, -8}},
      {FollowBinding::LockToTargetWithWorldUp, 90.0f, {2, 6, 0}},  // the offset turns with the heading
      {FollowBinding::LockToTarget, 90.0f, {2, 6, 0}},
  };
  // A heading of 90 degrees turns the offset (0, 6, -8) into (-8, 6, 0), so a target at x = 10
  // puts the camera at (2, 6, 0). WorldSpace ignores the heading and gives (10, 6, -8).
  for (const Case& c : cases) {
    SceneFixture f;
    Rig r(f);
    r.target->SetPosition({10, 0, 0});
    r.target->SetEulerAngles({0, c.heading, 0});
    r.rig->binding = c.binding;
    r.rig->followOffset = {0, 6, -8};
    r.rig->aimOffset = {0, 0, 4};
    r.rig->positionDamping = 2.0f;  // the first frame cuts straight to the framing anyway
    f.Frames(1);
    ExpectNear(r.camera->transform().position(), c.expectedPosition);
    const Vec3 aim = r.rig->DesiredAimPoint();
    ExpectNear(SafeNormalize(aim - r.camera->transform().position()), r.camera->transform().forward());
  }
}

TEST(VirtualCamera, DampingEasesTowardTheTargetAtTheSameRateWhateverTheFrameRate) {
  const float tau = 0.5f;
  float after[2];
  for (int i = 0; i < 2; ++i) {
    const float dt = i == 0 ? 0.02f : 0.005f;
    SceneFixture f(dt);
    Rig r(f);
    r.rig->binding = FollowBinding::WorldSpace;
    r.rig->followOffset = {0, 5, -5};
    r.rig->positionDamping = tau;
    r.rig->aimDamping = 0.0f;
    f.Frames(1);
    r.target->SetPosition({4, 0, 0});
    // Half a second is 25 steps at 0.02 s or 100 at 0.005 s. Both should end near 4 * (1 - 0.368)
    // = 2.53, which an easing by a fixed fraction per frame would not do.
    f.Simulate(tau);
    after[i] = r.camera->transform().position().x;
  }
  // One time constant covers 1 - 1/e of the way, at 50 or 200 frames per second alike.
  EXPECT_NEAR(after[0], 4.0f * (1.0f - std::exp(-1.0f)), 0.02f);
  EXPECT_NEAR(after[0], after[1], 0.01f);
}

TEST(VirtualCamera, ZeroDampingFollowsAtOnceAndSnapCutsThroughDamping) {
  SceneFixture f;
  Rig r(f);
  r.rig->binding = FollowBinding::WorldSpace;
  r.rig->followOffset = {0, 3, -3};
  r.rig->positionDamping = 0.0f;
  f.Frames(1);
  r.target->SetPosition({0, 0, 20});
  f.Frames(1);
  ExpectNear(r.camera->transform().position(), {0, 3, 17});
  r.rig->positionDamping = 10.0f;
  r.target->SetPosition({0, 0, 40});
  f.Frames(1);
  // The camera starts at z = 17 and is bound for 37, so it has covered less than 3 of the 20
  // units.
  EXPECT_LT(r.camera->transform().position().z, 20.0f) << "heavy damping barely moves it";
  // The snap shows after the next frame, with the damping of 10 still set: 40 - 3 = 37.
  r.rig->SnapToTargets();
  f.Frames(1);
  ExpectNear(r.camera->transform().position(), {0, 3, 37});
  // A destroyed target leaves the camera where it is.
  f.scene.Destroy(r.target->gameObject());
  f.Frames(2);
  ExpectNear(r.camera->transform().position(), {0, 3, 37});
}
