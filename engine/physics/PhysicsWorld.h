#pragma once
// PhysicsWorld: the scene's physics, over Bullet. Created by `scene.System<PhysicsWorld>()` (the
// first enabled collider or rigid body does it); the components register themselves.
//
// Each physics step (the scene calls OnFixedStep after every component's FixedUpdate):
//   1. colliders and rigid bodies enabled since the last step join;
//   2. field changes apply; every body whose transform moved since the last step is moved there
//      (dynamic bodies keep their velocity; static colliders that move become kinematic movers);
//   3. Bullet steps once;
//   4. dynamic bodies write their pose back to their transforms;
//   5. trigger events of this step: exits, enters, stays, to every active component on each
//      collider's object and on its rigid body's object. A pair reports when one side is a
//      trigger and at least one side has a rigid body.
// Nothing in steps 1-4 calls game code. Game code called in step 5 may create, destroy, enable
// and disable anything: events are checked against live registrations before every call.
//
// Ray casts read the world as of the last step (what game code moves in a frame is seen after
// the next step). They never hit trigger colliders, and a ray that starts inside a shape does not
// hit that shape. maxDistance is inclusive.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/TriggerPairs.h"

class btBroadphaseInterface;
struct btCollisionAlgorithmCreateFunc;
class btCollisionDispatcher;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btSequentialImpulseConstraintSolver;

namespace engine {

class Collider;
class Component;
class Rigidbody;

namespace detail {
struct PhysicsBody;
class BodyStore;
struct ColliderSlot;
struct SyncRecord;
class PairFilter;
class RayIndex;
class CrowdBroadphase;
class ShapeCache;
}  // namespace detail

class PhysicsWorld final : public SceneSystem {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;

  /// World units per second squared; (0, -9.81, 0) unless set.
  Vec3 gravity() const;
  void SetGravity(const Vec3& g);

  /// Starts as LayerMatrix::Game(). A change applies to every body at once.
  const LayerMatrix& layerMatrix() const { return matrix_; }
  void SetLayerMatrix(const LayerMatrix& matrix);

  /// Every layer but "Ignore Raycast".
  static LayerMask DefaultRaycastLayers();
  /// The nearest solid collider on one of `layerMask`'s layers along the ray, within maxDistance.
  /// `direction` need not be normalised; a zero direction hits nothing.
  std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                    LayerMask layerMask = DefaultRaycastLayers()) const;
  /// Every such collider, nearest first, into `hits` (cleared first); returns how many.
  int RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask layerMask,
                 std::vector<RaycastHit>& hits) const;
  /// Raycast's answer found the slow way, by Bullet's exact test on every body in the world whose
  /// box the ray enters: what the ray index's answers are checked against.
  std::optional<RaycastHit> RaycastEveryBody(const Vec3& origin, const Vec3& direction, float maxDistance,
                                             LayerMask layerMask = DefaultRaycastLayers()) const;

  void OnFixedStep(float dt) override;

  /// The world box within which a ray on `layerMask` can strike `collider`, as of the last step
  /// (the box of the whole body it is part of); false when no ray on those layers can strike it
  /// now (not placed yet, a trigger, another layer). Lets a caller skip rays that cannot succeed.
  bool RayBounds(const Collider& collider, LayerMask layerMask, Vec3& min, Vec3& max) const;
  /// False when no ray on `layerMask` from `origin` reaching no further than `reach` can strike
  /// anything now; true when one might. Costs about what one short ray into the open does, so a
  /// caller about to cast a fan of short rays from one point can skip them all at once.
  bool RayMayStrikeNear(const Vec3& origin, float reach, LayerMask layerMask) const;
  /// The same look for a fan of `count` rays (at most 32) from `origin`, each as Raycast takes
  /// it: bit i of the answer is clear only when Raycast(origin, directions[i], maxDistances[i],
  /// layerMask) would strike nothing now, because its segment enters no box of a solid body on
  /// those layers. Set bits may still miss.
  uint32_t RaysMayStrike(const Vec3& origin, const Vec3* directions, const float* maxDistances, int count,
                         LayerMask layerMask) const;
  /// Calls `visit(collider, min, max)` with RayBounds's box for every collider a ray on
  /// `layerMask` could strike now, looking only at the bodies on those layers.
  void ForEachRayTarget(LayerMask layerMask,
                        const std::function<void(const Collider&, const Vec3& min, const Vec3& max)>& visit) const;

  /// Bodies in Bullet's world, for tests and the inspector.
  size_t bodyCount() const;
  /// How many times the bodies were moved back into the order the step walks them, for tests.
  int bodyArrangements() const;
  /// The nearest enabled Rigidbody on the collider's object or above it.
  static Rigidbody* NearestRigidbody(const Collider& collider);

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class detail::PairFilter;
  using Body = detail::PhysicsBody;

  // Registration, from the components' OnEnable and OnDisable.
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void AddRigidbody(Rigidbody& rb);
  void RemoveRigidbody(Rigidbody& rb);
  Rigidbody* AttachedRigidbody(const Collider& c) const;
  // Field changes, from the components' setters and OnValidate.
  void NoteSettingsChanged(Body& body);
  void NoteShapeChanged(int slot);
  bool SettingsPending(const Body& body) const;

  // The step.
  void PlacePending();
  void PlaceCollider(int slot);
  void SyncToBullet();
  void SyncFromBullet();
  void ArrangeBodies();
  void CollectTriggerOverlaps();
  void DispatchTriggerEvents();

  // Bodies.
  Body& NewBody();
  void DestroyBody(Body& body);
  void DetachCollider(int slot);
  void UnplaceChildrenOf(Body& rigidBody);
  void RebuildShape(Body& body);
  void ApplySettings(Body& body);
  void AddToBullet(Body& body);
  void RemoveFromBullet(Body& body);
  void PushPose(detail::SyncRecord& sync);
  bool SettingsChanged(const Body& body) const;
  /// The shape is rebuilt at the next step.
  void MarkShapeDirty(Body& body);
  /// Applies what changed on a body whose fields or colliders changed (SyncToBullet's slow path).
  /// Returns true when a collider's trigger flag flipped, which needs a pass of its own.
  bool SyncChanged(Body& body);
  /// Applies changed Rigidbody fields now rather than at the next step.
  void RefreshSettings(Body& body);
  bool PartsMoved(const Body& body) const;
  int SlotOf(const Body& body, int childIndex) const;

  RaycastHit MakeHit(const Body& body, int child, float distance, const Vec3& origin, const Vec3& dir,
                     const Vec3& normal) const;

  // Trigger events.
  bool SlotValid(int slot, uint32_t generation) const;
  void Deliver(int receiver, uint32_t receiverGeneration, int other, uint32_t otherGeneration, int event);
  void SendExitsOf(int slot, Collider& leaving);

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> capsuleBox_;  ///< outlive the dispatcher
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  detail::CrowdBroadphase* crowdBroadphase_ = nullptr;  ///< broadphase_, as what it is
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unique_ptr<detail::PairFilter> filter_;
  std::unique_ptr<detail::ShapeCache> shapes_;    ///< outlives the bodies, which share its shapes
  LayerMatrix matrix_ = LayerMatrix::Game();
  int triggerBodies_ = 0;                         ///< bodies in Bullet's world that are triggers

  std::unique_ptr<detail::BodyStore> store_;     ///< where the Bullet bodies lie; outlives them
  std::vector<std::unique_ptr<Body>> bodies_;     ///< owner of every body record
  std::vector<detail::SyncRecord> sync_;          ///< per body, in the same order: what each step reads
  uint64_t layerChanges_ = 0;                     ///< the scene's count of layer changes, as last seen
  std::vector<detail::ColliderSlot> slots_;       ///< registered colliders by slot
  std::vector<int> freeSlots_;
  std::vector<Rigidbody*> pendingBodies_;         ///< enabled since the last step
  std::vector<int> pendingColliders_;             ///< slots enabled (or re-attached) since the last step
  std::vector<Collider*> scratchColliders_;       ///< reused when a rigid body joins

  std::unique_ptr<detail::RayIndex> rays_;        ///< what ray casts search
  detail::TriggerPairs pairs_;
  struct PendingEvent {
    uint8_t event;
    int a, b;
    uint32_t generationA, generationB;
  };
  std::vector<detail::TriggerPairs::Change> changes_;  ///< reused each step
  std::vector<PendingEvent> events_;                   ///< reused each step
};

}  // namespace engine
