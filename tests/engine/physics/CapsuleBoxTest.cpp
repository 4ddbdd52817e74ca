#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "engine/physics/CapsuleBoxAlgorithm.h"

using namespace engine;

namespace {

/// Turns its object about y at a steady rate, as the road's spinning bars do.
class Turner : public Component {
  HW_COMPONENT(Turner, Component)
 public:
  float degreesPerSecond = 90.0f;
  void Update() override { transform().Rotate({0, degreesPerSecond * time().deltaTime, 0}); }
};
HW_REGISTER_COMPONENT(Turner);

}  // namespace

TEST(CapsuleBox, ClearOnlyWhenFartherApartThanTheReach) {
  // A unit's capsule (radius 0.15, 0.7 tall: a 0.4 core) against a 4 x 0.2 x 0.2 bar turned 45°.
  const btCapsuleShape capsule(0.15f, 0.4f);
  const btBoxShape bar(btVector3(2.0f, 0.1f, 0.1f));
  const btTransform barPose(btQuaternion(btVector3(0, 1, 0), SIMD_PI / 4), btVector3(0, 0.35f, 0));
  const btScalar reach = capsule.getMargin() + bar.getMargin() + 0.02f;
  struct Case {
    btVector3 at;
    bool clear;
  };
  const Case cases[] = {
      {{0, 0.35f, 0}, false},      // through the bar's middle
      {{1.0f, 0.35f, -1.0f}, false},  // on the bar, toward its end
      {{1.2f, 0.35f, 1.2f}, true},    // in the bar's box, well beside it
      {{0, 0.35f, 0.45f}, false},     // within the reach of its side
      {{0, 2.0f, 0}, true},           // far above
      {{0, 0.75f, 0}, false},         // standing on it
  };
  for (const Case& c : cases)
    EXPECT_EQ(detail::CapsuleClearOfBox(capsule, btTransform(btQuaternion::getIdentity(), c.at), bar, barPose, reach),
              c.clear)
        << c.at.x() << " " << c.at.y() << " " << c.at.z();
}

TEST(CapsuleBox, ASpinningBarPushesWhatItSweepsAndLeavesTheRestAsIfItWereNotThere) {
  // Two identical scenes but for the bar: units beside the bar stand exactly where they stand
  // without it; the one in its sweep is pushed away.
  const Vec3 beside{1.6f, 0.35f, 1.6f}, swept{1.2f, 0.35f, 0.0f};
  auto run = [&](bool withBar, Vec3& besideAt, Vec3& sweptAt) {
    PhysicsFixture f;
    f.Ground();
    SceneObject& a = f.Unit("beside", beside);
    SceneObject& b = f.Unit("swept", swept);
    if (withBar) {
      SceneObject& bar = f.Box("Bar", {0, 0.3f, 0}, {4.0f, 0.2f, 0.2f});
      bar.transform().SetRotation(EulerToQuat({0, 60, 0}));
      bar.AddComponent<Turner>().degreesPerSecond = 270.0f;  // over half a turn in the run
    }
    f.Frames(40);
    besideAt = a.transform().position();
    sweptAt = b.transform().position();
  };
  Vec3 besideWith, sweptWith, besideWithout, sweptWithout;
  run(true, besideWith, sweptWith);
  run(false, besideWithout, sweptWithout);
  EXPECT_EQ(besideWith, besideWithout);
  EXPECT_GT(glm::length(sweptWith - sweptWithout), 0.05f);
}
