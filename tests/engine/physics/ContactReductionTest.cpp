#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/physics/CapsuleBoxAlgorithm.h"
#include "engine/physics/ContactReduction.h"

using engine::detail::ReduceContacts;
using engine::detail::ReducingSolver;

namespace {

/// A Bullet world as the physics world builds it (the capsule-box test included), with its
/// solver's reduction on or off, and the bodies the game has: a road, a wall, units that
/// cannot turn, and a turning obstacle.
struct World {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  std::vector<std::unique_ptr<engine::detail::CapsuleBoxCreateFunc>> capsuleBox;
  btDbvtBroadphase broadphase;
  ReducingSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  explicit World(bool reduce) {
    for (auto [a, b] : {std::pair{CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE},
                        std::pair{BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE}}) {
      capsuleBox.push_back(
          std::make_unique<engine::detail::CapsuleBoxCreateFunc>(config.getCollisionAlgorithmCreateFunc(a, b)));
      dispatcher.registerCollisionCreateFunc(a, b, capsuleBox.back().get());
    }
    solver.SetReduction(reduce);
    world.setGravity(btVector3(0, -9.81f, 0));
  }
  ~World() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }

  btRigidBody& Add(btCollisionShape* shape, const btVector3& at, btScalar mass, bool turns = false) {
    shapes.emplace_back(shape);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    bodies.push_back(std::make_unique<btRigidBody>(mass, nullptr, shape, inertia));
    btRigidBody& b = *bodies.back();
    b.setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    if (mass > 0) {
      if (!turns) b.setAngularFactor(0);
      b.setDamping(0.78f, 0.78f);
      b.setActivationState(DISABLE_DEACTIVATION);
    }
    world.addRigidBody(&b);
    return b;
  }
  btRigidBody& Capsule(const btVector3& at, const btVector3& velocity) {
    btRigidBody& b = Add(new btCapsuleShape(0.15f, 0.4f), at, 1);
    b.setLinearVelocity(velocity);
    return b;
  }
  btRigidBody& Crate(const btVector3& at, const btVector3& velocity, bool turns = false) {
    btRigidBody& b = Add(new btBoxShape(btVector3(0.21f, 0.475f, 0.17f)), at, 1, turns);
    b.setLinearVelocity(velocity);
    return b;
  }
};

/// Units sliding on the road, pressed into a wall and into its corner with the road, a crate
/// stack, a crate half over the road's edge, a kinematic bar turning through a crowd, and
/// contacts whose normal turns.
void Populate(World& w, bool withTurningCrate) {
  w.Add(new btBoxShape(btVector3(6, 0.5f, 6)), {0, -0.5f, 0}, 0);
  w.Add(new btBoxShape(btVector3(0.25f, 1, 6)), {3, 1, 0}, 0);
  btRigidBody& bar = w.Add(new btBoxShape(btVector3(1.5f, 0.1f, 0.1f)), {-3, 0.3f, -3}, 0);
  bar.setCollisionFlags(bar.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  bar.setActivationState(DISABLE_DEACTIVATION);
  bar.setAngularVelocity(btVector3(0, 2, 0));
  for (int i = 0; i < 6; ++i) w.Capsule({-2.0f + 0.4f * i, 0.36f, 1.0f}, {0.8f, 0, -0.3f * i});
  w.Capsule({2.6f, 0.36f, -1.0f}, {2.0f, 0, 0.5f});
  w.Capsule({2.6f, 0.36f, -2.0f}, {1.0f, 0, 0});
  for (int i = 0; i < 3; ++i) w.Crate({-1.0f + 0.6f * i, 0.48f, -1.5f}, {0.3f, 0, 0.4f});
  w.Crate({0, 0.48f, 3}, {0, 0, 0});
  w.Crate({0.02f, 1.44f, 3}, {0.2f, 0, 0});
  w.Crate({2.5f, 0.48f, 2}, {1.5f, 0, 0});
  w.Crate({0, 0.48f, 5.9f}, {0, 0, 0.3f});
  for (int i = 0; i < 4; ++i) w.Capsule({-3.8f + 0.5f * i, 0.36f, -3.0f}, {0, 0, 0});
  // A glancing push between two units, and one rounding the road's edge as it walks off it: the
  // normal turns from one step to the next within one pair.
  w.Capsule({-4.5f, 0.36f, 2.0f}, {2.5f, 0, 0});
  w.Capsule({-3.5f, 0.36f, 2.15f}, {0, 0, 0});
  w.Capsule({-5.7f, 0.36f, 0}, {-0.6f, 0, 0});
  // A crate that may turn, tumbling: its contacts keep every point, its spin its gyroscopic term.
  if (withTurningCrate) w.Crate({-1, 1.2f, 4}, {0.5f, 0, 0}, true).setAngularVelocity(btVector3(3, 1, 2));
}

void Step(World& w, int steps) {
  for (int s = 0; s < steps; ++s) {
    btRigidBody& bar = *w.bodies[2];
    btTransform pose = bar.getWorldTransform();
    pose.setRotation(btQuaternion(btVector3(0, 1, 0), btScalar(0.04) * (s + 1)));
    bar.setWorldTransform(pose);
    w.world.stepSimulation(0.02f, 1, 0.02f);
  }
}

}  // namespace

TEST(ContactReduction, BodiesThatCannotTurnMoveExactlyAsUnderBulletsOwnSolver) {
  for (const bool turningCrate : {false, true}) {
    World full(false), reduced(true);
    Populate(full, turningCrate);
    Populate(reduced, turningCrate);
    Step(full, 150);
    Step(reduced, 150);
    ASSERT_EQ(full.bodies.size(), reduced.bodies.size());
    for (size_t i = 0; i < full.bodies.size(); ++i) {
      const btRigidBody &a = *full.bodies[i], &b = *reduced.bodies[i];
      EXPECT_LT((a.getWorldTransform().getOrigin() - b.getWorldTransform().getOrigin()).length(), 1e-5f) << i;
      EXPECT_LT((a.getLinearVelocity() - b.getLinearVelocity()).length(), 1e-4f) << i;
      EXPECT_LT((a.getWorldTransform().getBasis().getRow(0) - b.getWorldTransform().getBasis().getRow(0)).length(),
                1e-5f)
          << i;
    }
    // The scene did push: a unit ran into the wall and stopped there, the stack stands.
    EXPECT_NEAR(reduced.bodies[9]->getWorldTransform().getOrigin().x(), 3 - 0.25f - 0.15f, 0.02f);
    EXPECT_NEAR(reduced.bodies[15]->getWorldTransform().getOrigin().y(), 1.43f, 0.02f);
    EXPECT_EQ(full.solver.pointsMerged(), 0);
    EXPECT_GT(reduced.solver.pointsMerged(), 0);
    // The crates stand on one point instead of four.
    EXPECT_LT(reduced.solver.contactRows() * 3, full.solver.contactRows() * 2);
  }
}

TEST(ContactReduction, MergesOnlyPointsTheSolverTreatsAsOne) {
  const btContactSolverInfo info;  // split impulse past a 0.04 overlap
  struct Point {
    btVector3 normal;
    btScalar distance, impulse, lateral;
  };
  struct Case {
    const char* what;
    std::vector<Point> points;
    bool turns;            ///< the dynamic body may turn
    btScalar obstacleSpin;  ///< the kinematic partner's angular velocity
    int left;              ///< points after reduction
    btScalar deepest, impulse, lateral;  ///< of the first point left
  };
  const btVector3 up(0, 1, 0), side(1, 0, 0);
  const Case cases[] = {
      {"four corners on a face", {{up, -0.01f, 1, 0.1f}, {up, -0.02f, 2, 0.2f}, {up, -0.01f, 3, 0.3f}, {up, -0.015f, 4, 0.4f}}, false, 0, 1, -0.02f, 10, 1.0f},
      {"a floor and a wall", {{up, -0.01f, 1, 0}, {side, -0.02f, 2, 0}, {up, -0.005f, 3, 0}}, false, 0, 2, -0.01f, 4, 0},
      {"one past the split threshold", {{up, -0.01f, 1, 0}, {up, -0.05f, 2, 0}}, false, 0, 2, -0.01f, 1, 0},
      {"nearly the same normal", {{up, -0.01f, 1, 0}, {btVector3(0.001f, 1, 0).normalized(), -0.01f, 2, 0}}, false, 0, 2, -0.01f, 1, 0},
      {"a body that turns", {{up, -0.01f, 1, 0}, {up, -0.02f, 2, 0}}, true, 0, 2, -0.01f, 1, 0},
      {"a turning obstacle", {{up, -0.01f, 1, 0}, {up, -0.02f, 2, 0}}, false, 1, 2, -0.01f, 1, 0},
  };
  btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
  for (const Case& c : cases) {
    btVector3 inertia;
    shape.calculateLocalInertia(1, inertia);
    btRigidBody unit(1, nullptr, &shape, inertia), obstacle(0, nullptr, &shape);
    if (!c.turns) unit.setAngularFactor(0);
    obstacle.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    obstacle.setAngularVelocity(btVector3(0, c.obstacleSpin, 0));
    btPersistentManifold manifold(&unit, &obstacle, 0, 0.02f, BT_LARGE_FLOAT);
    for (size_t k = 0; k < c.points.size(); ++k) {
      const Point& p = c.points[k];
      // Points a box-width apart, so that the manifold keeps each as its own.
      btManifoldPoint mp(btVector3(0.4f * k, 0, 0), btVector3(0.4f * k, 0, 0), p.normal, p.distance);
      mp.m_appliedImpulse = p.impulse;
      mp.m_appliedImpulseLateral1 = p.lateral;
      manifold.addManifoldPoint(mp);
    }
    ASSERT_EQ(manifold.getNumContacts(), int(c.points.size())) << c.what;
    EXPECT_EQ(ReduceContacts(manifold, info), int(c.points.size()) - c.left) << c.what;
    ASSERT_EQ(manifold.getNumContacts(), c.left) << c.what;
    const btManifoldPoint& first = manifold.getContactPoint(0);
    EXPECT_FLOAT_EQ(first.getDistance(), c.deepest) << c.what;
    EXPECT_FLOAT_EQ(first.m_appliedImpulse, c.impulse) << c.what;
    EXPECT_FLOAT_EQ(first.m_appliedImpulseLateral1, c.lateral) << c.what;
    btScalar total = 0;
    for (int k = 0; k < manifold.getNumContacts(); ++k) total += manifold.getContactPoint(k).m_appliedImpulse;
    btScalar given = 0;
    for (const Point& p : c.points) given += p.impulse;
    EXPECT_FLOAT_EQ(total, given) << c.what << ": no impulse lost or made";
  }
}
