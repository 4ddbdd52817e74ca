/*
 * Ties a collider to the physics world: enabling registers it, a field change flags its slot, and
 * disabling removes it.
 */
#include "engine/physics/Collider.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

void Collider::DeclareFields(Fields<Collider>& f) {
  f.Add("isTrigger", &Collider::isTrigger_);
  f.Add("center", &Collider::center_);
}

void Collider::ShapeChanged() {
  if (world_) world_->NoteShapeChanged(slot_);
}

Rigidbody* Collider::attachedRigidbody() const {
  // While its exits are sent, the remembered body comes before either lookup, so handlers still
  // see the one it belonged to.
  if (leavingFrom_) return leavingFrom_;
  if (world_) return world_->AttachedRigidbody(*this);
  return PhysicsWorld::NearestRigidbody(*this);
}

void Collider::OnEnable() { scene().System<PhysicsWorld>().AddCollider(*this); }

void Collider::OnDisable() {
  if (world_) world_->RemoveCollider(*this);
}

}  // namespace engine
