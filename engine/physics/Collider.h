#pragma once
// Collider: the shape of a scene object for the physics world. A solid collider under a Rigidbody
// (on the body's object or below it) is part of that body; any other solid collider is static, or
// a kinematic mover once game code moves its transform (sliding walls, spinning bars push units
// out of their way). A trigger collider pushes nothing: it reports enter, stay and exit, once per
// physics step, to every active component on its object and on its rigid body's object.
//
// A collider joins the physics world in OnEnable, in the next physics step, and leaves in
// OnDisable (the component disabled, its object deactivated or destroyed); when it leaves, every
// collider it overlapped gets its OnTriggerExit at once, while the collider still exists. Its own
// object gets no exits for it. Field changes (trigger flag, centre, sizes) apply at the next step.
// Transform scale scales the shape.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/ColliderShape.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;

class Collider : public Component {
  HW_COMPONENT(Collider, Component)
 public:
  static void DeclareFields(Fields<Collider>& f);

  // Fields are set through setters (or from data, followed by OnValidate) so that the world
  // looks only at colliders whose fields changed.
  /// Reports overlaps instead of pushing.
  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool isTrigger) { Set(isTrigger_, isTrigger); }
  /// Centre of the shape in the object's local space.
  const Vec3& center() const { return center_; }
  void SetCenter(const Vec3& center) { Set(center_, center); }

  /// The rigid body this collider belongs to: the nearest enabled Rigidbody on its object or
  /// above it, or nullptr for a static collider.
  Rigidbody* attachedRigidbody() const;
  /// The shape as the fields describe it now.
  virtual ColliderShape Shape() const = 0;

  void OnEnable() override;
  void OnDisable() override;
  void OnValidate() override { ShapeChanged(); }

 protected:
  Collider() = default;
  template <class V>
  void Set(V& field, const V& value) {
    if (field == value) return;  // a NaN never compares equal: counted, which only costs a look
    field = value;
    ShapeChanged();
  }
  /// Tells the world the shape needs a look at the next step.
  void ShapeChanged();
  bool isTrigger_ = false;
  Vec3 center_{0, 0, 0};

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;  ///< the world it is registered with, while enabled
  int slot_ = -1;                  ///< its registration in that world
  Rigidbody* leavingFrom_ = nullptr;  ///< while its exits are sent: the body it belonged to
};

}  // namespace engine
