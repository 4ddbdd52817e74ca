/*
 * Passes velocities, forces and torques from game code to a Bullet body. Once the body is in the
 * world they act on it directly; before that they gather in the pending fields for its first step.
 * Setting changes are only noted with the world, so each write first calls Refresh, which applies
 * noted ones early when the body has some waiting.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Scene.h"
#include "engine/physics/BulletGlue.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

using detail::FromBt;
using detail::ToBt;

HW_REGISTER_COMPONENT(Rigidbody);

void Rigidbody::DeclareFields(Fields<Rigidbody>& f) {
  f.Add("mass", &Rigidbody::mass_);
  f.Add("drag", &Rigidbody::drag_);
  f.Add("angularDrag", &Rigidbody::angularDrag_);
  f.Add("useGravity", &Rigidbody::useGravity_);
  f.Add("isKinematic", &Rigidbody::isKinematic_);
  f.Add("constraints", &Rigidbody::constraints_);
}

void Rigidbody::SettingsChanged() {
  if (world_ && body_) world_->NoteSettingsChanged(*body_);
}

// Constraints or kinematic changed just before a push must hold for that push.
void Rigidbody::Refresh() {
  if (world_ && body_ && world_->SettingsPending(*body_)) world_->RefreshSettings(*body_);
}

void Rigidbody::OnEnable() { scene().System<PhysicsWorld>().AddRigidbody(*this); }

void Rigidbody::OnDisable() {
  if (world_) world_->RemoveRigidbody(*this);
}

namespace {
// Also nullptr for a body that exists but is not in the world, so callers treat both cases as not
// yet simulated.
btRigidBody* Simulated(detail::PhysicsBody* body) { return body && body->inWorld ? body->bt.get() : nullptr; }
float FixedStep(const Rigidbody& rb) { return rb.time().fixedDeltaTime; }
}  // namespace

Vec3 Rigidbody::velocity() const {
  if (btRigidBody* bt = Simulated(body_)) return FromBt(bt->getLinearVelocity());
  return pendingVelocity_;
}

void Rigidbody::SetVelocity(const Vec3& v) {
  Refresh();
  if (btRigidBody* bt = Simulated(body_)) {
    // The write is dropped here, not kept for later.
    if (isKinematic_) return;
    // Bullet's setter does not apply the factor itself: with (1, 0, 1), a velocity of (3, 5, 0)
    // becomes (3, 0, 0).
    bt->setLinearVelocity(ToBt(v) * bt->getLinearFactor());
    bt->activate();
  } else {
    pendingVelocity_ = v;
  }
}

Vec3 Rigidbody::angularVelocity() const {
  if (btRigidBody* bt = Simulated(body_)) return FromBt(bt->getAngularVelocity());
  return pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
  Refresh();
  if (btRigidBody* bt = Simulated(body_)) {
    if (isKinematic_) return;
    bt->setAngularVelocity(ToBt(w) * bt->getAngularFactor());
    bt->activate();
  } else {
    pendingAngularVelocity_ = w;
  }
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
  Refresh();
  // Keeps the division below finite for a zero, negative or NaN mass.
  const float m = mass_ > 0.0f ? mass_ : 1e-4f;
  btRigidBody* bt = Simulated(body_);
  if (!bt) {
    switch (mode) {
      case ForceMode::Force: pendingForce_ += force; break;
      case ForceMode::Acceleration: pendingForce_ += force * m; break;
      // Uses the mass at the time of the call: impulse 6 on mass 2 adds 3, and a later SetMass
      // does not rescale it.
      case ForceMode::Impulse: pendingVelocity_ += force / m; break;
      case ForceMode::VelocityChange: pendingVelocity_ += force; break;
    }
    return;
  }
  if (isKinematic_) return;
  bt->activate();
  switch (mode) {
    case ForceMode::Force: bt->applyCentralForce(ToBt(force)); break;
    case ForceMode::Acceleration: bt->applyCentralForce(ToBt(force * m)); break;
    case ForceMode::Impulse: bt->applyCentralImpulse(ToBt(force)); break;
    // Bullet divides an impulse by the mass, so multiplying first cancels it: change 3 on mass 2
    // is impulse 6.
    case ForceMode::VelocityChange: bt->applyCentralImpulse(ToBt(force * m)); break;
  }
}

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
  Refresh();
  btRigidBody* bt = Simulated(body_);
  if (!bt) {
    switch (mode) {
      case ForceMode::Force: pendingTorque_ += torque; break;
      // Kept apart from velocity, as turning it into spin needs the body's inertia.
      case ForceMode::Impulse: pendingTorqueImpulse_ += torque; break;
      case ForceMode::Acceleration: pendingAngularVelocity_ += torque * FixedStep(*this); break;
      case ForceMode::VelocityChange: pendingAngularVelocity_ += torque; break;
    }
    return;
  }
  if (isKinematic_) return;
  bt->activate();
  switch (mode) {
    case ForceMode::Force: bt->applyTorque(ToBt(torque)); break;
    case ForceMode::Impulse: bt->applyTorqueImpulse(ToBt(torque)); break;
    case ForceMode::Acceleration:
      // Adds one step's worth of spin directly, bypassing inertia; the factor masks only the added
      // part.
      bt->setAngularVelocity(bt->getAngularVelocity() + ToBt(torque * FixedStep(*this)) * bt->getAngularFactor());
      break;
    case ForceMode::VelocityChange:
      bt->setAngularVelocity(bt->getAngularVelocity() + ToBt(torque) * bt->getAngularFactor());
      break;
  }
}

bool Rigidbody::IsSleeping() const {
  btRigidBody* bt = Simulated(body_);
  return bt && bt->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
  // Forced, because Bullet otherwise ignores the call for kinematic bodies.
  if (btRigidBody* bt = Simulated(body_)) bt->activate(true);
}

}  // namespace engine
