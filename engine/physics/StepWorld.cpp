#include "engine/physics/StepWorld.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btTransformUtil.h>

#include <cstring>

namespace engine::detail {

namespace {

/// The same nine numbers, bit for bit (a signed zero or a NaN included).
bool SameBasis(const btMatrix3x3& a, const btMatrix3x3& b) {
  for (int row = 0; row < 3; ++row)
    if (std::memcmp(&a[row][0], &b[row][0], 3 * sizeof(btScalar)) != 0) return false;
  return true;
}

/// Bullet's sleeping rules for one body, after its integration.
void UpdateSleep(btRigidBody& body, btScalar timeStep) {
  body.updateDeactivation(timeStep);
  if (body.wantsSleeping()) {
    if (body.isStaticOrKinematicObject()) {
      body.setActivationState(ISLAND_SLEEPING);
    } else {
      if (body.getActivationState() == ACTIVE_TAG) body.setActivationState(WANTS_DEACTIVATION);
      if (body.getActivationState() == ISLAND_SLEEPING) {
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.setLinearVelocity(btVector3(0, 0, 0));
      }
    }
  } else if (body.getActivationState() != DISABLE_DEACTIVATION) {
    body.setActivationState(ACTIVE_TAG);
  }
}

}  // namespace

StepWorld::StepWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                     btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration) {}

// ---- the list of moving bodies --------------------------------------------------------------------

void StepWorld::addRigidBody(btRigidBody* body) {
  motionStates_ = motionStates_ || body->getMotionState();
  const int before = m_nonStaticRigidBodies.size();
  btDiscreteDynamicsWorld::addRigidBody(body);
  if (m_nonStaticRigidBodies.size() == before) return;
  body->setUserIndex3(before);
  turns_.push_back(Turn());
}

void StepWorld::addRigidBody(btRigidBody* body, int group, int mask) {
  motionStates_ = motionStates_ || body->getMotionState();
  const int before = m_nonStaticRigidBodies.size();
  btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
  if (m_nonStaticRigidBodies.size() == before) return;
  body->setUserIndex3(before);
  turns_.push_back(Turn());
}

void StepWorld::removeRigidBody(btRigidBody* body) {
  int slot = body->getUserIndex3();
  if (slot < 0 || slot >= m_nonStaticRigidBodies.size() || m_nonStaticRigidBodies[slot] != body)
    slot = m_nonStaticRigidBodies.findLinearSearch(body);
  if (slot < m_nonStaticRigidBodies.size()) {
    // Bullet's own removal: the last body takes the place of the one leaving.
    const int last = m_nonStaticRigidBodies.size() - 1;
    m_nonStaticRigidBodies.swap(slot, last);
    m_nonStaticRigidBodies.pop_back();
    turns_.swap(slot, last);
    turns_.pop_back();
    if (slot < last) m_nonStaticRigidBodies[slot]->setUserIndex3(slot);
  }
  body->setUserIndex3(-1);
  btCollisionWorld::removeCollisionObject(body);
}

// ---- the first walk -------------------------------------------------------------------------------

void StepWorld::saveKinematicState(btScalar timeStep) {
  // A callback before the step could look at the bodies: give it Bullet's order of things.
  if (m_internalPreTickCallback) {
    btDiscreteDynamicsWorld::saveKinematicState(timeStep);
    return;
  }
  // Bullet looks through every object for kinematic ones, as a static body could be made
  // kinematic while in the world; the engine changes a body's kind only out of it, so its
  // kinematic bodies are all among the moving ones, and are seen in the first walk.
  kinematicStep_ = timeStep;
  kinematicPending_ = true;
}

void StepWorld::applyGravity() {
  if (m_internalPreTickCallback) {
    btDiscreteDynamicsWorld::applyGravity();
    return;
  }
  gravityPending_ = true;
}

btScalar StepWorld::Keep(btScalar damping, btScalar timeStep, int which) {
  if (damping != keepDamping_[which] || timeStep != keepStep_[which]) {
    keepDamping_[which] = damping;
    keepStep_[which] = timeStep;
    keepFactor_[which] = btPow(btScalar(1) - damping, timeStep);
  }
  return keepFactor_[which];
}

void StepWorld::Predict(btRigidBody& body, int slot, btScalar timeStep, btTransform& out) {
  const btVector3& spin = body.getAngularVelocity();
  if (spin.x() != 0 || spin.y() != 0 || spin.z() != 0) {
    btTransformUtil::integrateTransform(body.getWorldTransform(), body.getLinearVelocity(), spin, timeStep, out);
    return;
  }
  // Without spin Bullet's step turns the basis into a quaternion and back, normalised: a
  // function of the basis alone, which for a body that never turns is the same every step.
  const btTransform& now = body.getWorldTransform();
  const btMatrix3x3& basis = now.getBasis();
  Turn& turn = turns_[slot];
  for (int entry = 0; entry < 2; ++entry)
    if ((turn.known >> entry & 1) && SameBasis(turn.from[entry], basis)) {
      out.setOrigin(now.getOrigin() + body.getLinearVelocity() * timeStep);
      out.setBasis(turn.to[entry]);
      return;
    }
  btTransformUtil::integrateTransform(now, body.getLinearVelocity(), spin, timeStep, out);
  const int entry = turn.next;
  turn.from[entry] = basis;
  turn.to[entry] = out.getBasis();
  turn.known |= static_cast<unsigned char>(1 << entry);
  turn.next = static_cast<unsigned char>(entry ^ 1);
}

void StepWorld::predictUnconstraintMotion(btScalar timeStep) {
  const bool kinematic = kinematicPending_, gravity = gravityPending_;
  kinematicPending_ = gravityPending_ = false;
  swept_.resize(0);
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody& body = *m_nonStaticRigidBodies[i];
    if (body.isStaticOrKinematicObject()) {
      if (kinematic && body.isKinematicObject() && body.getActivationState() != ISLAND_SLEEPING)
        body.saveKinematicState(kinematicStep_);
      continue;  // Bullet gives neither gravity nor damping to these
    }
    if (gravity && body.isActive()) body.applyGravity();
    // Damping as Bullet applies it (the engine's bodies have no "additional damping").
    body.setLinearVelocity(body.getLinearVelocity() * Keep(body.getLinearDamping(), timeStep, 0));
    body.setAngularVelocity(body.getAngularVelocity() * Keep(body.getAngularDamping(), timeStep, 1));
    Predict(body, i, timeStep, body.getInterpolationWorldTransform());
    if (body.getCcdSquareMotionThreshold() != 0) swept_.push_back(&body);
  }
}

void StepWorld::createPredictiveContacts(btScalar timeStep) {
  releasePredictiveContacts();
  // Bullet looks at every body here, but only one with a motion threshold can get a contact.
  if (swept_.size() > 0) createPredictiveContactsInternal(&swept_[0], swept_.size(), timeStep);
}

// ---- the second walk ------------------------------------------------------------------------------

void StepWorld::integrateTransforms(btScalar timeStep) {
  sleepDone_ = false;
  if (m_applySpeculativeContactRestitution) {
    motionStates_ = true;
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
    return;
  }
  bool motionStates = false;
  // Actions run between integration and sleeping and may change velocities: then apart.
  const bool sleepHere = m_actions.size() == 0;
  btTransform predicted;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody& body = *m_nonStaticRigidBodies[i];
    if (body.getCcdSquareMotionThreshold() != 0) {
      integrateTransformsInternal(&m_nonStaticRigidBodies[i], 1, timeStep);  // its sweep, Bullet's way
    } else {
      body.setHitFraction(1.f);
      if (body.isActive() && !body.isStaticOrKinematicObject()) {
        Predict(body, i, timeStep, predicted);
        body.proceedToTransform(predicted);
      }
    }
    if (sleepHere) UpdateSleep(body, timeStep);
    motionStates = motionStates || body.getMotionState();
  }
  sleepDone_ = sleepHere;
  motionStates_ = motionStates;
}

void StepWorld::synchronizeMotionStates() {
  // Bullet visits every awake body to tell its motion state, if it has one; the engine's bodies
  // have none. This step's second walk saw every moving body, and bodies added since are noted.
  if (motionStates_ || m_synchronizeAllMotionStates) btDiscreteDynamicsWorld::synchronizeMotionStates();
}

void StepWorld::updateActivationState(btScalar timeStep) {
  if (sleepDone_) {
    sleepDone_ = false;
    return;
  }
  btDiscreteDynamicsWorld::updateActivationState(timeStep);
}

// ---- islands and the solver -----------------------------------------------------------------------

void StepWorld::solveConstraints(btContactSolverInfo& info) {
  if (IslandSolver::Handles(*this))
    islands_.Solve(*this, info);
  else
    btDiscreteDynamicsWorld::solveConstraints(info);
}

// ---- bounding boxes -------------------------------------------------------------------------------

void StepWorld::updateAabbs() {
  // A body's box is worked out from its own record and checked against its proxy's: two places
  // apart in memory for each of thousands of bodies. Both are asked for a few bodies ahead, the
  // record first, as the proxy is found through it.
  constexpr int kAhead = 8;
  const int n = m_collisionObjects.size();
  for (int i = 0; i < n; ++i) {
    if (i + kAhead < n) {
      const char* record = reinterpret_cast<const char*>(m_collisionObjects[i + kAhead]);
      for (int line = 0; line < 5; ++line) __builtin_prefetch(record + 64 * line);
    }
    if (i + kAhead / 2 < n)
      if (const btBroadphaseProxy* proxy = m_collisionObjects[i + kAhead / 2]->getBroadphaseHandle()) {
        __builtin_prefetch(proxy, 1);
        __builtin_prefetch(reinterpret_cast<const char*>(proxy) + 64, 1);
      }
    btCollisionObject& object = *m_collisionObjects[i];
    if (m_forceUpdateAllAabbs || object.isActive()) UpdateBox(object);
  }
}

void StepWorld::UpdateBox(btCollisionObject& object) {
  // Capsules and boxes, as their own getAabb works them out; any other shape asks its own.
  const btCollisionShape& shape = *object.getCollisionShape();
  btVector3 half;
  switch (shape.getShapeType()) {
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& capsule = static_cast<const btCapsuleShape&>(shape);
      const btScalar radius = capsule.getRadius();
      half = btVector3(radius, radius, radius);
      half[capsule.getUpAxis()] = radius + capsule.getHalfHeight();
      break;
    }
    case BOX_SHAPE_PROXYTYPE: {
      const auto& box = static_cast<const btBoxShape&>(shape);
      const btScalar margin = box.getMargin();
      half = box.getHalfExtentsWithoutMargin() + btVector3(margin, margin, margin);
      break;
    }
    default: updateSingleAabb(&object); return;
  }
  const auto boxAt = [&half](const btTransform& pose, btVector3& low, btVector3& high) {
    const btMatrix3x3 reach = pose.getBasis().absolute();
    const btVector3 extent = half.dot3(reach[0], reach[1], reach[2]);
    low = pose.getOrigin() - extent;
    high = pose.getOrigin() + extent;
  };
  const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  btVector3 low, high;
  boxAt(object.getWorldTransform(), low, high);
  low -= threshold;
  high += threshold;
  if (getDispatchInfo().m_useContinuous && object.getInternalType() == btCollisionObject::CO_RIGID_BODY &&
      !object.isStaticOrKinematicObject()) {
    btVector3 low2, high2;
    boxAt(object.getInterpolationWorldTransform(), low2, high2);
    low2 -= threshold;
    high2 += threshold;
    low.setMin(low2);
    high.setMax(high2);
  }
  if (object.isStaticObject() || (high - low).length2() < btScalar(1e12))
    m_broadphasePairCache->setAabb(object.getBroadphaseHandle(), low, high, m_dispatcher1);
  else
    updateSingleAabb(&object);  // a runaway body: Bullet takes it out of the simulation and says so
}

}  // namespace engine::detail
