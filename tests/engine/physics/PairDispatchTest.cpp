#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BulletTwins.h"
#include "engine/physics/CapsuleBoxAlgorithm.h"
#include "engine/physics/CrowdBroadphase.h"
#include "engine/physics/PairDispatch.h"

namespace {

using twins::MotionDifference;
using twins::Same;
using twins::Vec;

constexpr btScalar kStep = 0.02f;
constexpr int kGround = 1 << 1, kUnits = 1 << 2;

/// How the world is asked to run its narrow phase.
enum class Mode { Plain, OwnNearCallback, SortedPairs, TimeOfImpact };

/// A near callback of the caller's own: the ball never collides, everything else as Bullet does.
void SkipTheBall(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  for (const btBroadphaseProxy* proxy : {pair.m_pProxy0, pair.m_pProxy1})
    if (static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex() == 1) return;
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

/// One scene in one world, with the engine's capsule-and-box test: a floor and a wall, a crowd
/// of capsules and boxes (a third of them standing still until they sleep), tumbling crates, a
/// ball, a capsule tied to a crate by a joint that keeps them from colliding, a kinematic
/// mover sweeping through; bodies leave and join on the way.
struct Rig {
  std::unique_ptr<btDefaultCollisionConfiguration> config = std::make_unique<btDefaultCollisionConfiguration>();
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::vector<std::unique_ptr<engine::detail::CapsuleBoxCreateFunc>> capsuleBox;
  std::unique_ptr<btBroadphaseInterface> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;  // in the order they were made, removed ones too
  std::unique_ptr<btTypedConstraint> joint;
  btRigidBody* mover = nullptr;

  Rig(bool ours, Mode mode) {
    if (ours) dispatcher = std::make_unique<engine::detail::PairDispatcher>(config.get());
    else dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    for (auto [a, b] : {std::pair{CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE}, std::pair{BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE}}) {
      capsuleBox.push_back(std::make_unique<engine::detail::CapsuleBoxCreateFunc>(config->getCollisionAlgorithmCreateFunc(a, b)));
      dispatcher->registerCollisionCreateFunc(a, b, capsuleBox.back().get());
    }
    broadphase = std::make_unique<btDbvtBroadphase>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(btVector3(0, -9.81f, 0));
    if (mode == Mode::OwnNearCallback) dispatcher->setNearCallback(SkipTheBall);
    if (mode == Mode::SortedPairs) world->getDispatchInfo().m_deterministicOverlappingPairs = true;
    if (mode == Mode::TimeOfImpact) world->getDispatchInfo().m_dispatchFunc = btDispatcherInfo::DISPATCH_CONTINUOUS;

    btCollisionShape* floor = Shape(new btBoxShape(btVector3(10, 0.5f, 10)));
    btCollisionShape* wall = Shape(new btBoxShape(btVector3(0.1f, 1, 4)));
    btCollisionShape* capsule = Shape(new btCapsuleShape(0.15f, 0.4f));
    btCollisionShape* zombie = Shape(new btBoxShape(btVector3(0.21f, 0.475f, 0.17f)));
    btCollisionShape* crate = Shape(new btBoxShape(btVector3(0.3f, 0.3f, 0.3f)));
    btCollisionShape* ball = Shape(new btSphereShape(0.2f));

    Add(0, floor, btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)), kGround, -1);
    Add(0, wall, btTransform(btQuaternion::getIdentity(), btVector3(3, 1, 0)), kGround, -1);
    for (int i = 0; i < 30; ++i) {
      const btQuaternion yaw(btVector3(0, 1, 0), 0.37f * i);
      const btVector3 at(-2.0f + 0.42f * (i % 6), i % 3 ? 0.36f : 0.5f, -1.5f + 0.6f * (i / 6));
      btRigidBody& unit = Add(1, i % 3 ? capsule : zombie, btTransform(yaw, at), kUnits, kGround | kUnits);
      unit.setAngularFactor(btVector3(0, 0, 0));
      unit.setDamping(1.0f - std::exp(-1.5f), 1.0f - std::exp(-0.05f));
      unit.setSleepingThresholds(0.05f, 0.05f);
      if (i >= 10) unit.setLinearVelocity(btVector3(0.5f + 0.05f * i, 0, 0.1f * (i % 3) - 0.1f));
    }
    for (int i = 0; i < 4; ++i) {
      const btTransform pose(btQuaternion(btVector3(1, 0, 1).normalized(), 0.3f * i),
                             btVector3(1.0f - 0.5f * i, 0.8f + 0.7f * i, -0.5f + 0.4f * i));
      Add(2, crate, pose, kGround, -1).setAngularVelocity(btVector3(1.5f * i, 3.0f, -2.0f));
    }
    // A capsule hangs from the last crate: their pair stays in the broad phase, and the narrow
    // phase must skip it (the capsule's test, unlike the box's, would make its contacts).
    btRigidBody& lastCrate = *bodies.back();
    const btVector3 below = lastCrate.getWorldTransform().getOrigin() - btVector3(0, 0.65f, 0);
    btRigidBody& hanging = Add(1, capsule, btTransform(btQuaternion::getIdentity(), below), kGround, -1);
    joint = std::make_unique<btPoint2PointConstraint>(lastCrate, hanging, btVector3(0, -0.3f, 0), btVector3(0, 0.35f, 0));
    world->addConstraint(joint.get(), true);
    btRigidBody& thrown = Add(0.5f, ball, btTransform(btQuaternion::getIdentity(), btVector3(-1, 1.5f, 1)), kGround, -1);
    thrown.setUserIndex(1);
    thrown.setLinearVelocity(btVector3(1, 0, 0));
    mover = &Add(0, crate, btTransform(btQuaternion::getIdentity(), btVector3(-3, 0.3f, 0)), kGround, -1, true);
  }

  ~Rig() {
    world->removeConstraint(joint.get());
    for (auto& body : bodies)
      if (body->isInWorld()) world->removeRigidBody(body.get());
  }

  btCollisionShape* Shape(btCollisionShape* shape) {
    shapes.emplace_back(shape);
    return shape;
  }

  btRigidBody& Add(btScalar mass, btCollisionShape* shape, const btTransform& pose, int group, int mask,
                   bool kinematic = false) {
    bodies.push_back(twins::MakeBody(mass, shape, pose, kinematic));
    btRigidBody& body = *bodies.back();
    world->addRigidBody(&body, group, mask);
    return body;
  }

  void Step(int n) {
    btTransform pose = mover->getWorldTransform();
    pose.setOrigin(btVector3(-3.0f + 0.06f * n, 0.3f, 0.4f * std::sin(0.05f * n)));
    pose.setRotation(btQuaternion(btVector3(0, 1, 0), 0.04f * n));
    mover->setWorldTransform(pose);
    if (n == 50) world->removeRigidBody(bodies[14].get());  // a walking unit leaves its pairs
    if (n == 80) {
      btRigidBody& late = Add(1, shapes[2].get(), btTransform(btQuaternion::getIdentity(), btVector3(0, 1.5f, 1)),
                              kUnits, kGround | kUnits);
      late.setAngularFactor(btVector3(0, 0, 0));
    }
    world->stepSimulation(kStep, 1, kStep);
  }

  int IndexOf(const btCollisionObject* body) const {
    for (size_t i = 0; i < bodies.size(); ++i)
      if (bodies[i].get() == body) return static_cast<int>(i);
    return -1;
  }
};


/// The first way the two worlds differ, or nothing: every body, and every manifold in the
/// dispatcher's order (the order the solver meets them in) with every point.
std::string Difference(const Rig& stock, const Rig& ours) {
  for (size_t i = 0; i < stock.bodies.size(); ++i) {
    const btRigidBody& a = *stock.bodies[i];
    const btRigidBody& b = *ours.bodies[i];
    const std::string who = "body " + std::to_string(i) + ": ";
    if (const std::string motion = MotionDifference(a, b); !motion.empty()) return who + motion;
  }
  const int count = stock.dispatcher->getNumManifolds();
  if (count != ours.dispatcher->getNumManifolds())
    return "number of manifolds " + std::to_string(count) + " vs " + std::to_string(ours.dispatcher->getNumManifolds());
  for (int m = 0; m < count; ++m) {
    const btPersistentManifold& a = *stock.dispatcher->getManifoldByIndexInternal(m);
    const btPersistentManifold& b = *ours.dispatcher->getManifoldByIndexInternal(m);
    const std::string which = "manifold " + std::to_string(m) + ": ";
    if (stock.IndexOf(a.getBody0()) != ours.IndexOf(b.getBody0()) || stock.IndexOf(a.getBody1()) != ours.IndexOf(b.getBody1()))
      return which + "bodies";
    if (a.getNumContacts() != b.getNumContacts()) return which + "number of points";
    if (a.getContactBreakingThreshold() != b.getContactBreakingThreshold()) return which + "breaking threshold";
    for (int p = 0; p < a.getNumContacts(); ++p) {
      const btManifoldPoint& pa = a.getContactPoint(p);
      const btManifoldPoint& pb = b.getContactPoint(p);
      const std::string point = which + "point " + std::to_string(p) + ": ";
      if (!Same(pa.m_positionWorldOnB, pb.m_positionWorldOnB) || !Same(pa.m_positionWorldOnA, pb.m_positionWorldOnA))
        return point + "position " + Vec(pa.m_positionWorldOnB) + " vs " + Vec(pb.m_positionWorldOnB);
      if (!Same(pa.m_localPointA, pb.m_localPointA) || !Same(pa.m_localPointB, pb.m_localPointB)) return point + "local";
      if (!Same(pa.m_normalWorldOnB, pb.m_normalWorldOnB)) return point + "normal";
      if (pa.m_distance1 != pb.m_distance1) return point + "distance";
      if (pa.m_lifeTime != pb.m_lifeTime) return point + "life time";
      if (pa.m_appliedImpulse != pb.m_appliedImpulse) return point + "impulse";
      if (pa.m_appliedImpulseLateral1 != pb.m_appliedImpulseLateral1 ||
          pa.m_appliedImpulseLateral2 != pb.m_appliedImpulseLateral2 || pa.m_prevRHS != pb.m_prevRHS)
        return point + "lateral impulse";
      if (!Same(pa.m_lateralFrictionDir1, pb.m_lateralFrictionDir1) ||
          !Same(pa.m_lateralFrictionDir2, pb.m_lateralFrictionDir2))
        return point + "friction directions";
      if (pa.m_combinedFriction != pb.m_combinedFriction || pa.m_combinedRollingFriction != pb.m_combinedRollingFriction ||
          pa.m_combinedSpinningFriction != pb.m_combinedSpinningFriction)
        return point + "friction";
      if (pa.m_combinedRestitution != pb.m_combinedRestitution) return point + "restitution";
      if (pa.m_contactPointFlags != pb.m_contactPointFlags || pa.m_contactCFM != pb.m_contactCFM ||
          pa.m_contactERP != pb.m_contactERP || pa.m_frictionCFM != pb.m_frictionCFM ||
          pa.m_contactMotion1 != pb.m_contactMotion1 || pa.m_contactMotion2 != pb.m_contactMotion2)
        return point + "solver settings";
      if (pa.m_partId0 != pb.m_partId0 || pa.m_partId1 != pb.m_partId1 || pa.m_index0 != pb.m_index0 ||
          pa.m_index1 != pb.m_index1)
        return point + "shape identifiers";
    }
  }
  return {};
}

}  // namespace

TEST(PairDispatch, SameContactsAsBullets) {
  // Compared with == after every step, bodies and manifolds alike, for each way the world may
  // ask for its narrow phase (the last three go Bullet's own way). On its own walk the engine's
  // dispatcher keeps the capsule-and-box manifolds in its store and moves them after their pairs
  // when bodies leave; Bullet's walk leaves every manifold where Bullet made it.
  struct Case {
    const char* what;
    Mode mode;
  };
  const Case cases[] = {
      {"plain", Mode::Plain},
      {"a near callback of the caller's own", Mode::OwnNearCallback},
      {"sorted pairs", Mode::SortedPairs},
      {"time of impact", Mode::TimeOfImpact},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig stock(false, c.mode), ours(true, c.mode);
    const auto& dispatcher = static_cast<const engine::detail::PairDispatcher&>(*ours.dispatcher);
    int most = 0, mostStored = 0;
    bool asleep = false;
    for (int n = 0; n < 160; ++n) {
      stock.Step(n);
      ours.Step(n);
      ASSERT_EQ(Difference(stock, ours), "") << "after step " << n;
      most = std::max(most, stock.dispatcher->getNumManifolds());
      mostStored = std::max(mostStored, dispatcher.store().live());
      for (const auto& body : stock.bodies) asleep = asleep || body->getActivationState() == ISLAND_SLEEPING;
    }
    if (c.mode == Mode::Plain) {
      EXPECT_GT(mostStored, 10);
      EXPECT_GT(dispatcher.manifoldsMoved(), 0);
    } else {
      EXPECT_EQ(mostStored, 0);
    }
    if (c.mode == Mode::TimeOfImpact) continue;  // no pass of that kind makes contacts
    // The scene did what it is there for: many pairs touched, some bodies fell asleep.
    EXPECT_GT(most, 30);
    EXPECT_TRUE(asleep);
  }
}

TEST(PairDispatch, TakesItsOwnWalkOverTheCrowdsPairCacheAndNoUnknownOne) {
  // The game's broad phase keeps its pairs in a cache of its own; a type test that let through
  // only Bullet's left the game on Bullet's walk without a word.
  engine::detail::CrowdBroadphase crowd;
  EXPECT_TRUE(engine::detail::WalksLikeBulletsHashedCache(*crowd.getOverlappingPairCache()));
  btHashedOverlappingPairCache hashed;
  EXPECT_TRUE(engine::detail::WalksLikeBulletsHashedCache(hashed));
  btSortedOverlappingPairCache sorted;
  EXPECT_FALSE(engine::detail::WalksLikeBulletsHashedCache(sorted));
}
