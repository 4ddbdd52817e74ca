#pragma once
// Inside the physics world: one Bullet object and the colliders it stands for. Only the physics
// sources include this.

#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/BodyStore.h"
#include "engine/physics/ColliderShape.h"
#include "engine/physics/Rigidbody.h"

class btCollisionShape;
class btRigidBody;
struct btDbvtNode;

namespace engine {

class Collider;
class Transform;

namespace detail {

struct PhysicsBody {
  enum class Kind : uint8_t {
    Dynamic,    ///< a Rigidbody under simulation
    Kinematic,  ///< a kinematic Rigidbody
    Static,     ///< colliders without a rigid body that have not moved since they joined
    Mover,      ///< the same once moved (or a trigger riding on a rigid body): driven by its transform
  };

  Kind kind = Kind::Static;
  Transform* transform = nullptr;   ///< whose pose drives the body: the Rigidbody's or the collider's
  Rigidbody* owner = nullptr;       ///< the simulated Rigidbody (Dynamic, Kinematic)
  Rigidbody* attached = nullptr;    ///< the rigid body its colliders belong to (also for riding triggers)
  std::vector<int> colliders;       ///< collider slots; for a compound, in child order
  std::vector<int> riders;          ///< (rigid body records) trigger slots riding on it

  // Shapes first: the Bullet body refers to them and goes before them.
  std::shared_ptr<btCollisionShape> shape;                  ///< the body's shape, or the compound
  std::vector<std::shared_ptr<btCollisionShape>> children;  ///< a compound's parts
  BodyPtr bt;                       ///< in the world's body store; moved by BodyStore::Arrange

  int index = -1;                   ///< position in the world's list
  btDbvtNode* rayLeaf = nullptr;    ///< in the ray index, when its layer has a tree
  int rayMember = -1;               ///< position in the ray index's list
  int rayLayer = 0;                 ///< the layer whose tree holds it
  int layer = 0;                    ///< as added to Bullet
  bool trigger = false;             ///< a single trigger collider
  bool solid = false;               ///< has a shape that pushes or is hit by rays
  bool compound = false;
  bool inWorld = false;
  bool shapeDirty = true;           ///< rebuild the shape before the next step (see MarkShapeDirty)

  // The Rigidbody settings last applied.
  float mass = 0, drag = 0, angularDrag = 0;
  bool useGravity = true;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
};

/// What every step reads of a body, one per body in the world's order of bodies and kept side
/// by side: a body whose settings, colliders and transform did not change costs one comparison
/// of its transform's version, and writing poses back touches nothing but this, the Bullet body
/// and the transform.
struct SyncRecord {
  enum Flag : uint8_t {
    kSettings = 1,   ///< the rigid body's settings were set since they were last compared
    kShape = 2,      ///< a collider's fields were set, or the colliders or the shape changed
    kCompound = 4,   ///< parts on transforms of their own, which move without this one: looked at every step
    kWriteBack = 8,  ///< a dynamic body in Bullet's world: its pose is written back after the step
    kTurns = 16,     ///< its rotation is written back too (not frozen)
  };
  static constexpr uint8_t kLook = kSettings | kShape | kCompound;

  Transform* transform = nullptr;   ///< the body's transform
  uint64_t syncedVersion = 0;       ///< transform version last pushed or written back
  PhysicsBody* body = nullptr;
  btRigidBody* bt = nullptr;        ///< once built
  Vec3 scale{1, 1, 1};              ///< the transform scale the shape was built for
  Vec3 offset{0, 0, 0};             ///< a single shape's centre, scaled, in the object's axes
  Vec3 lastPosition{0, 0, 0};       ///< the object pose last given to or taken from Bullet
  Quat lastRotation{1, 0, 0, 0};
  uint8_t flags = kShape;
};

/// A registered collider.
struct ColliderSlot {
  Collider* collider = nullptr;     ///< nullptr when the slot is free
  uint32_t generation = 1;          ///< bumped when the slot is freed, so buffered events can tell
  PhysicsBody* body = nullptr;      ///< holding its shape; nullptr while waiting for the next step
  ColliderShape shape;              ///< as last built
  Vec3 scale{1, 1, 1};              ///< compound parts: the scale last built for
  Vec3 localPosition{0, 0, 0};      ///< compound parts: placement in the body, as last built
  Quat localRotation{1, 0, 0, 0};
  bool pending = false;             ///< in the world's list of colliders to place
};

}  // namespace detail
}  // namespace engine
