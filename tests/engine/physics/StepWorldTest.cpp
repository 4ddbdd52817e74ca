#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BulletTwins.h"
#include "engine/physics/CrowdBroadphase.h"
#include "engine/physics/StepWorld.h"

namespace {

using twins::MotionDifference;
using twins::Same;

constexpr btScalar kStep = 0.02f;
constexpr int kGround = 1, kUnits = 2;

/// One small scene in one world: a floor and a wall, a crowd of units that may not turn
/// (capsules and boxes, as the game's allies and enemies), crates that tumble and meet everything,
/// a kinematic mover sweeping through them, and a fast ball with a motion threshold fired at the
/// wall, which it would pass through in one step without its sweep.
struct Rig {
  std::unique_ptr<btDefaultCollisionConfiguration> config = std::make_unique<btDefaultCollisionConfiguration>();
  std::unique_ptr<btCollisionDispatcher> dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  std::unique_ptr<btBroadphaseInterface> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;  // in the order they were made, removed ones too
  std::unique_ptr<btDefaultMotionState> told;  // one crate reports its pose to a motion state
  btRigidBody* mover = nullptr;
  btRigidBody* ball = nullptr;
  bool ours = false;

  Rig(bool stepWorld, bool crowd) : ours(stepWorld) {
    if (crowd) {
      auto c = std::make_unique<engine::detail::CrowdBroadphase>();
      c->SetCrowdLayers(1u << kUnits);
      broadphase = std::move(c);
    } else {
      broadphase = std::make_unique<btDbvtBroadphase>();
    }
    if (stepWorld)
      world = std::make_unique<engine::detail::StepWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    else
      world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(btVector3(0, -9.81f, 0));

    btCollisionShape* floor = Shape(new btBoxShape(btVector3(10, 0.5f, 10)));
    btCollisionShape* wall = Shape(new btBoxShape(btVector3(0.1f, 1, 4)));
    btCollisionShape* capsule = Shape(new btCapsuleShape(0.15f, 0.4f));
    btCollisionShape* zombie = Shape(new btBoxShape(btVector3(0.21f, 0.475f, 0.17f)));
    btCollisionShape* crate = Shape(new btBoxShape(btVector3(0.3f, 0.3f, 0.3f)));
    btCollisionShape* ball = Shape(new btSphereShape(0.05f));

    Add(0, floor, btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)), 1 << kGround, -1);
    Add(0, wall, btTransform(btQuaternion::getIdentity(), btVector3(3, 1, 0)), 1 << kGround, -1);
    for (int i = 0; i < 24; ++i) {
      const btQuaternion yaw(btVector3(0, 1, 0), 0.37f * i);
      const btVector3 at(-2.0f + 0.45f * (i % 6), i % 2 ? 0.5f : 0.36f, -1.5f + 0.7f * (i / 6));
      btRigidBody& unit = Add(1, i % 2 ? zombie : capsule, btTransform(yaw, at), 1 << kUnits, 1 << kGround);
      unit.setAngularFactor(btVector3(0, 0, 0));
      unit.setDamping(1.0f - std::exp(-1.5f), 1.0f - std::exp(-0.05f));
      unit.setSleepingThresholds(0.05f, 0.05f);
      // The first third stand still and fall asleep; the rest walk toward the wall and the crates.
      if (i >= 8) unit.setLinearVelocity(btVector3(0.5f + 0.05f * i, 0, 0.1f * (i % 3) - 0.1f));
      // The engine gives a body that may not turn no gyroscopic term: it is zero for it anyway.
      if (ours) unit.setFlags(unit.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    }
    for (int i = 0; i < 3; ++i) {
      const btTransform pose(btQuaternion(btVector3(1, 0, 1).normalized(), 0.3f * i),
                             btVector3(1.0f, 0.8f + 0.7f * i, -0.5f + 0.4f * i));
      if (i == 2) told = std::make_unique<btDefaultMotionState>(pose);
      btRigidBody& box = Add(2, crate, pose, 1 << kGround, -1, false, i == 2 ? told.get() : nullptr);
      box.setAngularVelocity(btVector3(1.5f * i, 3.0f, -2.0f));
    }
    // Made kinematic before it joins the world, as the engine does.
    mover = &Add(0, crate, btTransform(btQuaternion::getIdentity(), btVector3(-3, 0.3f, 0)), 1 << kGround, -1, true);
    this->ball = &Add(0.1f, ball, btTransform(btQuaternion::getIdentity(), btVector3(2.2f, 1.2f, 2.5f)), 1 << kGround, -1);
    this->ball->setLinearVelocity(btVector3(80, 0, 0));  // 1.6 per step, through a 0.2 wall
    this->ball->setCcdMotionThreshold(0.05f);
    this->ball->setCcdSweptSphereRadius(0.04f);
  }

  ~Rig() {
    for (auto& body : bodies)
      if (body->isInWorld()) world->removeRigidBody(body.get());
  }

  btCollisionShape* Shape(btCollisionShape* shape) {
    shapes.emplace_back(shape);
    return shape;
  }

  btRigidBody& Add(btScalar mass, btCollisionShape* shape, const btTransform& pose, int group, int mask,
                   bool kinematic = false, btMotionState* motion = nullptr) {
    bodies.push_back(twins::MakeBody(mass, shape, pose, kinematic, motion));
    world->addRigidBody(bodies.back().get(), group, mask);
    return *bodies.back();
  }

  void Step(int n) {
    // The mover is placed each step as the engine places it, from its transform.
    btTransform pose = mover->getWorldTransform();
    pose.setOrigin(btVector3(-3.0f + 0.06f * n, 0.3f, 0.4f * std::sin(0.05f * n)));
    pose.setRotation(btQuaternion(btVector3(0, 1, 0), 0.04f * n));
    mover->setWorldTransform(pose);
    if (n == 60) world->removeRigidBody(bodies[5].get());  // from the middle of the moving bodies
    if (n == 90) {
      btRigidBody& late = Add(1, shapes[2].get(), btTransform(btQuaternion::getIdentity(), btVector3(0, 1.5f, 1)),
                              1 << kUnits, 1 << kGround);
      late.setAngularFactor(btVector3(0, 0, 0));
      if (ours) late.setFlags(late.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    }
    world->stepSimulation(kStep, 1, kStep);
  }
};


/// The first way the two worlds differ, or nothing.
std::string Difference(const Rig& stock, const Rig& ours) {
  if (stock.dispatcher->getNumManifolds() != ours.dispatcher->getNumManifolds()) return "number of contact manifolds";
  if (!Same(stock.told->m_graphicsWorldTrans.getOrigin(), ours.told->m_graphicsWorldTrans.getOrigin()))
    return "pose told to the motion state";
  for (size_t i = 0; i < stock.bodies.size(); ++i) {
    const btRigidBody& a = *stock.bodies[i];
    const btRigidBody& b = *ours.bodies[i];
    const std::string who = "body " + std::to_string(i) + ": ";
    if (const std::string motion = MotionDifference(a, b); !motion.empty()) return who + motion;
    if (!Same(a.getInterpolationWorldTransform().getOrigin(), b.getInterpolationWorldTransform().getOrigin()))
      return who + "predicted position";
    if (a.getDeactivationTime() != b.getDeactivationTime()) return who + "time at rest";
    if (a.isInWorld() && !Same(a.getBroadphaseHandle()->m_aabbMin, b.getBroadphaseHandle()->m_aabbMin)) return who + "box";
    if (a.isInWorld() && !Same(a.getBroadphaseHandle()->m_aabbMax, b.getBroadphaseHandle()->m_aabbMax)) return who + "box";
  }
  return {};
}

}  // namespace

TEST(StepWorld, SameSimulationAsBullets) {
  // Compared with == after every step: the same numbers, a zero's sign aside (a body that may not
  // turn gets a gyroscopic term of +0 or -0 in the stock world and none here).
  for (const bool crowd : {false, true}) {
    SCOPED_TRACE(crowd ? "crowd broad phase" : "Bullet's broad phase");
    Rig stock(false, crowd), ours(true, crowd);
    bool asleep = false, ballHeld = true;
    for (int n = 0; n < 200; ++n) {
      stock.Step(n);
      ours.Step(n);
      const std::string difference = Difference(stock, ours);
      ASSERT_EQ(difference, "") << "after step " << n;
      for (const auto& body : stock.bodies) asleep = asleep || body->getActivationState() == ISLAND_SLEEPING;
      ballHeld = ballHeld && stock.ball->getWorldTransform().getOrigin().x() < 3.0f;
    }
    // The scene reached what it is there for: bodies fell asleep, the ball's sweep stopped it,
    // and the units stood on the floor rather than falling through it.
    EXPECT_TRUE(asleep);
    EXPECT_TRUE(ballHeld);
    for (int unit = 2; unit < 8; ++unit) EXPECT_GT(stock.bodies[unit]->getWorldTransform().getOrigin().y(), 0.2f);
  }
}
