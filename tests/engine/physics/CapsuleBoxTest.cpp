#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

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

namespace {

/// Bullet's general convex test for a capsule (first) and a box, as its narrow phase runs it.
struct GjkAnswer final : btDiscreteCollisionDetectorInterface::Result {
  bool found = false;
  btVector3 normal, point;
  btScalar distance = 0;
  void setShapeIdentifiersA(int, int) override {}
  void setShapeIdentifiersB(int, int) override {}
  void addContactPoint(const btVector3& normalOnB, const btVector3& pointOnB, btScalar depth) override {
    found = true;
    normal = normalOnB;
    point = pointOnB;
    distance = depth;
  }
};

GjkAnswer Gjk(const btCapsuleShape& capsule, const btTransform& capsulePose, const btBoxShape& box,
              const btTransform& boxPose) {
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver epa;
  btGjkPairDetector gjk(&capsule, &box, &simplex, &epa);
  btGjkPairDetector::ClosestPointInput input;
  input.m_transformA = capsulePose;
  input.m_transformB = boxPose;
  input.m_maximumDistanceSquared = 100;
  GjkAnswer answer;
  gjk.getClosestPoints(input, answer, nullptr);
  return answer;
}

}  // namespace

TEST(CapsuleBox, ClosestPointsAreBulletsOwn) {
  // A unit's capsule against the road, a wall, a bar, a corner; turned or upright. Where the
  // core lies along a face every point of that stretch is closest, so only the distance and the
  // normal must agree there.
  const btCapsuleShape capsule(0.2f, 0.55f);
  const btCapsuleShapeX lying(0.2f, 0.55f);
  const btBoxShape road(btVector3(2.0f, 0.5f, 30.0f));
  const btBoxShape bar(btVector3(2.0f, 0.1f, 0.1f));
  const btQuaternion upright = btQuaternion::getIdentity();
  const btQuaternion turned = btQuaternion(btVector3(1, 0, 0), 0.7f) * btQuaternion(btVector3(0, 0, 1), 0.35f);
  const btQuaternion boxTurned(btVector3(0, 1, 0), 0.5f);
  struct Case {
    const char* what;
    const btCapsuleShape* shape;
    const btBoxShape* box;
    btQuaternion capsuleTurn, boxTurn;
    btVector3 at, boxAt;
    bool pointUnique;
  };
  const Case cases[] = {
      {"standing on the road, sunk a little", &capsule, &road, upright, upright, {0.3f, 0.97f, 4}, {0, 0, 0}, true},
      {"just above the road", &capsule, &road, upright, upright, {-1.0f, 0.99f, -2}, {0, 0, 0}, true},
      {"on the road's edge", &capsule, &road, upright, upright, {2.1f, 0.9f, 0}, {0, 0, 0}, true},
      {"beside the road's side", &capsule, &road, upright, upright, {2.22f, 0.2f, 0}, {0, 0, 0}, false},
      {"against a turned bar", &capsule, &bar, upright, boxTurned, {0.2f, 0.3f, 0.28f}, {0, 0.35f, 0}, false},
      {"under a bar", &capsule, &bar, upright, upright, {0.5f, -0.38f, 0.05f}, {0, 0.35f, 0}, true},
      {"tilted at a corner", &capsule, &bar, turned, boxTurned, {2.1f, 0.6f, 0.5f}, {0, 0.35f, 0}, true},
      {"tilted over the road", &capsule, &road, turned, upright, {0.4f, 1.05f, 3}, {0, 0, 0}, true},
      {"lying on the road", &lying, &road, upright, upright, {0, 0.72f, 1}, {0, 0, 0}, false},
      {"lying across a turned bar", &lying, &bar, turned, boxTurned, {0.3f, 0.8f, 0.1f}, {0, 0.35f, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const btTransform capsulePose(c.capsuleTurn, c.at), boxPose(c.boxTurn, c.boxAt);
    const GjkAnswer bullet = Gjk(*c.shape, capsulePose, *c.box, boxPose);
    detail::CapsuleBoxPoint ours;
    ASSERT_TRUE(detail::CapsuleBoxClosest(*c.shape, capsulePose, *c.box, boxPose, ours));
    ASSERT_TRUE(bullet.found);
    EXPECT_NEAR(ours.distance, bullet.distance, 2e-3f);
    EXPECT_GT(ours.normal.dot(bullet.normal), 0.999f);
    if (c.pointUnique) {
      EXPECT_LT((ours.onBox - bullet.point).length(), 5e-3f);
    }
    // The two surface points are the distance apart along the normal.
    EXPECT_NEAR((ours.onCapsule - ours.onBox).dot(ours.normal), ours.distance, 1e-4f);
  }
  // A core reaching into the box is left to the general test.
  detail::CapsuleBoxPoint deep;
  EXPECT_FALSE(detail::CapsuleBoxClosest(capsule, btTransform(upright, {0, 0.6f, 0}), road,
                                         btTransform(upright, {0, 0, 0}), deep));
}
