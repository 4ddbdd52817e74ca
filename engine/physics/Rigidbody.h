#pragma once
// Rigidbody: puts its object under the physics simulation. Its solid colliders (on its object and
// below it) form its shape; with none it still falls, touching nothing.
//
// Game code may keep moving the transform (units walk by setting their position each frame):
// a body whose transform changed since the last physics step is moved there before the step,
// keeping its velocity; the step resolves contacts and a dynamic body writes its pose back.
// A kinematic body follows its transform only and pushes dynamic bodies out of its way.
//
// Field changes apply at the next physics step. Velocities, forces and impulses given before the
// body's first step (for example in the frame it was created) are kept and applied then.

#include "engine/core/Component.h"
#include "engine/core/Enum.h"
#include "engine/core/Math.h"

namespace engine {

class PhysicsWorld;
namespace detail {
struct PhysicsBody;
}

/// How AddForce and AddTorque use their vector.
HW_ENUM(ForceMode,
        Force = 0,           ///< a force over the next physics step: velocity += force / mass * dt
        Impulse = 1,         ///< at once: velocity += impulse / mass
        VelocityChange = 2,  ///< at once, ignoring mass: velocity += change
        Acceleration = 5)    ///< over the next step, ignoring mass: velocity += acceleration * dt

/// Axes the simulation may not move or turn the body along, as flags (world axes). Game code
/// moving the transform still moves a frozen body.
HW_ENUM(RigidbodyConstraints, None = 0, FreezePositionX = 2, FreezePositionY = 4, FreezePositionZ = 8,
        FreezeRotationX = 16, FreezeRotationY = 32, FreezeRotationZ = 64, FreezePosition = 14,
        FreezeRotation = 112, FreezeAll = 126)

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
/// True when every flag of `flags` is set in `c`.
constexpr bool HasAll(RigidbodyConstraints c, RigidbodyConstraints flags) {
  return (static_cast<int32_t>(c) & static_cast<int32_t>(flags)) == static_cast<int32_t>(flags);
}

class Rigidbody final : public Component {
  HW_COMPONENT(Rigidbody, Component)
 public:
  static void DeclareFields(Fields<Rigidbody>& f);

  // Settings, applied at the next physics step. They are set through these setters (or from
  // data, followed by OnValidate) so that the world looks only at bodies whose settings changed.
  /// Kilograms, above 0.
  float mass() const { return mass_; }
  void SetMass(float mass) { Set(mass_, mass); }
  /// Per second: velocity falls as exp(-drag * t).
  float drag() const { return drag_; }
  void SetDrag(float drag) { Set(drag_, drag); }
  /// The same for turning.
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float angularDrag) { Set(angularDrag_, angularDrag); }
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool useGravity) { Set(useGravity_, useGravity); }
  /// Moved only by its transform; pushes, is never pushed.
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool isKinematic) { Set(isKinematic_, isKinematic); }
  RigidbodyConstraints constraints() const { return constraints_; }
  void SetConstraints(RigidbodyConstraints constraints) { Set(constraints_, constraints); }

  /// World units per second.
  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  /// Radians per second around each world axis.
  Vec3 angularVelocity() const;
  void SetAngularVelocity(const Vec3& w);
  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  /// A body left at rest stops being simulated until something touches, moves or pushes it.
  bool IsSleeping() const;
  void WakeUp();

  void OnEnable() override;
  void OnDisable() override;
  void OnValidate() override { SettingsChanged(); }

 private:
  friend class PhysicsWorld;
  template <class V>
  void Set(V& field, V value) {
    // NaN is never equal to itself: such a write always counts, which only costs a look.
    if (field == value) return;
    field = value;
    SettingsChanged();
  }
  /// Tells the world this body's settings need a look at the next step.
  void SettingsChanged();
  void Refresh();
  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
  PhysicsWorld* world_ = nullptr;          ///< while enabled
  detail::PhysicsBody* body_ = nullptr;    ///< from its first physics step until it leaves
  // Given before the body exists; handed to it at its first step.
  Vec3 pendingVelocity_{0, 0, 0};
  Vec3 pendingAngularVelocity_{0, 0, 0};
  Vec3 pendingForce_{0, 0, 0};             ///< Force and Acceleration, as a force
  Vec3 pendingTorque_{0, 0, 0};             ///< Force mode
  Vec3 pendingTorqueImpulse_{0, 0, 0};
};

}  // namespace engine
