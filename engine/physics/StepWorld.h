#pragma once
// Bullet's discrete world with its passes over every body made cheap for a crowd. Each step
// Bullet walks all its moving bodies five times (kinematic state, gravity, damping and the
// predicted pose; predictive contacts; integration; sleeping) and every object once more for its
// bounding box, calling out of line for each body and each shape, and once more to tell motion
// states. Here the walks over moving bodies are two, the bounding boxes of capsules and boxes are
// worked out in place, the sweep for fast bodies runs only for bodies that asked for one (a motion
// threshold), the turn of a body that does not spin is worked out once per pose instead of on
// every pass, and motion states are told only when a body has one.
//
// Every result is Bullet's own, to the bit (a zero's sign aside): the same operations in the same
// order on the same values (StepWorld.SameSimulationAsBullets checks it against the stock world).
// Each shortcut holds only where it gives the stock answer; everything else goes to Bullet's code.
// The engine changes a body's kind (static, kinematic, dynamic) only while it is out of the world.
// Internal to the physics world.

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <LinearMath/btAlignedObjectArray.h>
#include <LinearMath/btMatrix3x3.h>

#include "engine/physics/IslandSolver.h"

namespace engine::detail {

class StepWorld final : public btDiscreteDynamicsWorld {
 public:
  StepWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
            btCollisionConfiguration* configuration);

  void addRigidBody(btRigidBody* body) override;
  void addRigidBody(btRigidBody* body, int group, int mask) override;
  /// Bullet searches its list of moving bodies for the one leaving; a body here knows its place.
  void removeRigidBody(btRigidBody* body) override;

  void updateAabbs() override;
  void synchronizeMotionStates() override;
  /// Bullet's islands and batches, built from dense lists (engine/physics/IslandSolver).
  void solveConstraints(btContactSolverInfo& info) override;
  const IslandSolver& islandSolver() const { return islands_; }
  /// Bullet's list of moving bodies, in the order every walk over them takes. Its order is the
  /// simulation's; BodyStore moves the bodies themselves and points the entries at their new places.
  btAlignedObjectArray<btRigidBody*>& movingBodies() { return m_nonStaticRigidBodies; }
  const btAlignedObjectArray<btRigidBody*>& movingBodies() const { return m_nonStaticRigidBodies; }

 protected:
  // The first walk: kinematic state, gravity, damping and the predicted pose, body by body.
  void saveKinematicState(btScalar timeStep) override;
  void applyGravity() override;
  void predictUnconstraintMotion(btScalar timeStep) override;
  void createPredictiveContacts(btScalar timeStep) override;
  // The second walk: integration, and sleeping when no action runs in between.
  void integrateTransforms(btScalar timeStep) override;
  void updateActivationState(btScalar timeStep) override;

 private:
  /// The turn a step gives a body with no angular velocity: Bullet's exponential map of a zero
  /// rotation, which only renormalises the body's basis. Kept for the last two bases seen.
  struct Turn {
    btMatrix3x3 from[2];
    btMatrix3x3 to[2];
    unsigned char known = 0;  // bit i: entry i holds a result
    unsigned char next = 0;   // the entry the next new basis replaces
  };

  /// Bullet's predicted pose for `body` after `timeStep`, into `out`.
  void Predict(btRigidBody& body, int slot, btScalar timeStep, btTransform& out);
  void UpdateBox(btCollisionObject& object);
  /// Bullet's `pow(1 - damping, timeStep)`, remembered for the last damping and step asked.
  btScalar Keep(btScalar damping, btScalar timeStep, int which);

  IslandSolver islands_;
  btAlignedObjectArray<Turn> turns_;  // alongside m_nonStaticRigidBodies
  btAlignedObjectArray<btRigidBody*> swept_;
  btScalar kinematicStep_ = 0;
  bool kinematicPending_ = false;
  bool gravityPending_ = false;
  bool sleepDone_ = false;
  bool motionStates_ = false;  // whether a body may have a motion state to tell
  btScalar keepDamping_[2] = {-1, -1};
  btScalar keepStep_[2] = {-1, -1};
  btScalar keepFactor_[2] = {1, 1};
};

}  // namespace engine::detail
