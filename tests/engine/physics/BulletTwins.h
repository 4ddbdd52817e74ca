#pragma once
// For the tests that step one scene through two Bullet worlds — the stock one and ours — and
// compare them after every step: bodies made as the engine makes them, and exact comparisons
// whose message says where the two first part.

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <sstream>
#include <string>

namespace twins {

/// Makes `body` kinematic; the engine does so before the body joins a world.
inline void MakeKinematic(btRigidBody& body) {
  body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                         btCollisionObject::CF_KINEMATIC_OBJECT);
  body.setActivationState(DISABLE_DEACTIVATION);
}

/// A body of `mass` (0: static) starting at `pose`, its inertia from its shape.
inline std::unique_ptr<btRigidBody> MakeBody(btScalar mass, btCollisionShape* shape, const btTransform& pose,
                                             bool kinematic = false, btMotionState* motion = nullptr) {
  btVector3 inertia(0, 0, 0);
  if (mass > 0) shape->calculateLocalInertia(mass, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(mass, motion, shape, inertia);
  info.m_startWorldTransform = pose;
  auto body = std::make_unique<btRigidBody>(info);
  if (kinematic) MakeKinematic(*body);
  return body;
}

inline bool Same(const btVector3& a, const btVector3& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); }

inline std::string Vec(const btVector3& v) {
  std::ostringstream out;
  out.precision(9);
  out << "(" << v.x() << ", " << v.y() << ", " << v.z() << ")";
  return out.str();
}

/// The first way two bodies' motion differs — pose, velocities, activation — or nothing.
inline std::string MotionDifference(const btRigidBody& a, const btRigidBody& b) {
  const btTransform& pa = a.getWorldTransform();
  const btTransform& pb = b.getWorldTransform();
  if (!Same(pa.getOrigin(), pb.getOrigin())) return "position " + Vec(pa.getOrigin()) + " vs " + Vec(pb.getOrigin());
  for (int row = 0; row < 3; ++row)
    if (!Same(pa.getBasis()[row], pb.getBasis()[row])) return "basis row " + std::to_string(row);
  if (!Same(a.getLinearVelocity(), b.getLinearVelocity()))
    return "velocity " + Vec(a.getLinearVelocity()) + " vs " + Vec(b.getLinearVelocity());
  if (!Same(a.getAngularVelocity(), b.getAngularVelocity())) return "angular velocity";
  if (a.getActivationState() != b.getActivationState()) return "activation state";
  return {};
}

}  // namespace twins
