#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BulletTwins.h"
#include "engine/physics/ContactReduction.h"
#include "engine/physics/StepWorld.h"

namespace {

constexpr btScalar kStep = 0.02f;

/// A crowd big enough for the solver to take its islands in many batches: units that may not
/// turn, most alone on the road and some walking into each other and into zombies' boxes (islands
/// that merge and part), crates stacked and tumbling (islands of several manifolds), a kinematic
/// sweeper waking what it meets, and a corner where units stand still and fall asleep. The same
/// scene runs in Bullet's own world with Bullet's own solver, and in ours with the game's solver
/// (its merging of points off, which changes the rows on purpose).
struct Scene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  engine::detail::ReducingSolver reducing;
  btSequentialImpulseConstraintSolver bullets;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::unique_ptr<btPoint2PointConstraint> joint;
  btRigidBody* sweeper = nullptr;

  Scene(bool ours, int batch, bool withJoint, btScalar threshold) {
    reducing.SetReduction(false);
    if (ours)
      world = std::make_unique<engine::detail::StepWorld>(&dispatcher, &broadphase, &reducing, &config);
    else
      world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &bullets, &config);
    world->setGravity(btVector3(0, -9.81f, 0));
    world->getSolverInfo().m_minimumSolverBatchSize = batch;
    world->getSolverInfo().m_leastSquaresResidualThreshold = threshold;
    btCollisionShape* road = Shape(new btBoxShape(btVector3(30, 0.5f, 30)));
    btCollisionShape* capsule = Shape(new btCapsuleShape(0.15f, 0.4f));
    btCollisionShape* zombie = Shape(new btBoxShape(btVector3(0.21f, 0.475f, 0.17f)));
    btCollisionShape* crate = Shape(new btBoxShape(btVector3(0.3f, 0.3f, 0.3f)));
    Add(0, road, {0, -0.5f, 0});
    for (int i = 0; i < 300; ++i) {
      // Rows of units; every fifth row walks toward the next, where the zombies stand.
      const int row = i / 20, column = i % 20;
      const bool zombieRow = row % 3 == 2;
      btRigidBody& unit = Add(1, zombieRow ? zombie : capsule,
                              {-12.0f + 1.1f * column, zombieRow ? 0.48f : 0.36f, -12.0f + 1.4f * row}, false);
      if (row % 3 == 1) unit.setLinearVelocity(btVector3(0.1f * (column % 4), 0, 1.2f + 0.05f * column));
      if (row >= 12) unit.setLinearVelocity(btVector3(0, 0, 0));  // these come to rest and sleep
    }
    for (int i = 0; i < 12; ++i) {
      btRigidBody& box = Add(2, crate, {4.0f + 0.8f * (i % 3), 0.3f + 0.62f * (i / 3), 8.0f}, true);
      box.setAngularVelocity(btVector3(0.2f * i, 0.5f, -0.1f * i));
    }
    sweeper = &Add(0, crate, {-14, 0.3f, 6}, false, true);
    if (withJoint) {
      // Two crates hung together: a world with joints is solved by Bullet's own code.
      joint = std::make_unique<btPoint2PointConstraint>(*bodies[301], *bodies[302], btVector3(0.4f, 0, 0),
                                                        btVector3(-0.4f, 0, 0));
      world->addConstraint(joint.get());
    }
  }
  ~Scene() {
    if (joint) world->removeConstraint(joint.get());
    for (auto& body : bodies)
      if (body->isInWorld()) world->removeRigidBody(body.get());
  }

  btCollisionShape* Shape(btCollisionShape* shape) {
    shapes.emplace_back(shape);
    return shape;
  }

  btRigidBody& Add(btScalar mass, btCollisionShape* shape, const btVector3& at, bool turns = false,
                   bool kinematic = false) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    bodies.push_back(std::make_unique<btRigidBody>(mass, nullptr, shape, inertia));
    btRigidBody& body = *bodies.back();
    body.setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    if (mass > 0 && !turns) {
      body.setAngularFactor(0);
      body.setFlags(body.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
      body.setDamping(0.78f, 0.78f);
      body.setSleepingThresholds(0.05f, 0.05f);
    }
    if (kinematic) twins::MakeKinematic(body);  // before it joins the world, as the engine does
    world->addRigidBody(&body);
    return body;
  }

  void Step(int n) {
    btTransform pose = sweeper->getWorldTransform();
    pose.setOrigin(btVector3(-14.0f + 0.09f * n, 0.3f, 6.0f + 1.5f * std::sin(0.03f * n)));
    sweeper->setWorldTransform(pose);
    if (n == 40) world->removeRigidBody(bodies[77].get());
    world->stepSimulation(kStep, 1, kStep);
  }
};


std::string Difference(const Scene& stock, const Scene& ours) {
  for (size_t i = 0; i < stock.bodies.size(); ++i) {
    const btRigidBody& a = *stock.bodies[i];
    const btRigidBody& b = *ours.bodies[i];
    const std::string who = "body " + std::to_string(i) + ": ";
    if (const std::string motion = twins::MotionDifference(a, b); !motion.empty()) return who + motion;
    if (a.getDeactivationTime() != b.getDeactivationTime()) return who + "time at rest";
  }
  return {};
}

}  // namespace

TEST(IslandSolver, SolvesEveryIslandExactlyAsBulletsIslandManagerAndSolver) {
  struct Case {
    const char* what;
    int batch;  ///< the solver's minimum batch size
    bool joint;
    btScalar threshold;  ///< the residual at which the solver may stop early
  };
  const Case cases[] = {
      {"Bullet's batches of 128", 128, false, 0},
      {"every island on its own", 1, false, 0},
      {"small batches", 7, false, 0},
      // Batches then stop while some groups still move: those are run again to that pass.
      {"stopping at a small residual", 128, false, 1e-6f},
      {"a joint: Bullet's own code", 128, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene stock(false, c.batch, c.joint, c.threshold), ours(true, c.batch, c.joint, c.threshold);
    std::vector<bool> slept(stock.bodies.size(), false);
    bool asleep = false, woken = false, pushed = false;
    for (int n = 0; n < 240; ++n) {
      stock.Step(n);
      ours.Step(n);
      ASSERT_EQ(Difference(stock, ours), "") << "after step " << n;
      for (size_t i = 0; i < stock.bodies.size(); ++i) {
        const bool sleeping = stock.bodies[i]->getActivationState() == ISLAND_SLEEPING;
        woken = woken || (slept[i] && !sleeping);
        slept[i] = slept[i] || sleeping;
        asleep = asleep || sleeping;
      }
      for (int m = 0; m < stock.dispatcher.getNumManifolds(); ++m) {
        const btPersistentManifold& manifold = *stock.dispatcher.getManifoldByIndexInternal(m);
        pushed = pushed || (manifold.getNumContacts() > 0 && !manifold.getBody0()->isStaticOrKinematicObject() &&
                            !manifold.getBody1()->isStaticOrKinematicObject());
      }
    }
    // The scene did what it is for: bodies fell asleep and were woken, units ran into zombies.
    EXPECT_TRUE(asleep);
    EXPECT_TRUE(woken);
    EXPECT_TRUE(pushed);
    const auto& islands = static_cast<const engine::detail::StepWorld&>(*ours.world).islandSolver();
    if (c.joint) {
      EXPECT_EQ(islands.solverCalls(), 0);
    } else {
      // More than one batch in a step, and fewer calls than islands where islands share a batch.
      EXPECT_GT(islands.solverCalls(), 240);
      if (c.batch > 1) {
        EXPECT_LT(islands.solverCalls() * 4, islands.islandsSolved());
      }
      // Groups that settle stop early: fewer rows solved than in Bullet's passes over a batch.
      EXPECT_LT(ours.reducing.rowSolves(), ours.reducing.batchRowSolves());
    }
  }
}
