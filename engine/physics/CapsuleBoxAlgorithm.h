#pragma once
// The narrow phase of a capsule and a box, for a crowd beside moving obstacles. A spinning bar's
// box in the broad phase spans the whole road, so every unit on that stretch is paired with it,
// and Bullet's general convex test (GJK) runs for each on every step, nearly always to find them
// apart; and every unit standing on the road's box runs it too, every step, to find the same
// point under its feet. Here a pair with no contact points is first measured the cheap way, the
// box against a sphere round the capsule's axis; a pair that may touch gets its closest points
// worked out exactly (segment against box); only a capsule whose core reaches into the box
// runs Bullet's own algorithm, for its penetration depth. Bullet's test finds the same points
// (to its tolerance), so the simulation is the same. Internal to the physics world.

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>

namespace engine::detail {

class PairDispatcher;

/// The pair's test. Where the dispatcher knows a pair's algorithm is one of these it reaches its
/// manifold ahead of time, to have it in the cache when the pair's turn comes. The manifold is
/// the pair's own (made when Bullet's test would make it, on the pair's first turn, and given
/// back when the pair goes); Bullet's test, where it is needed, runs on it as on a manifold it
/// was handed. The engine's dispatcher makes it in its store, and may move it.
class CapsuleBoxAlgorithm final : public btCollisionAlgorithm {
 public:
  /// `convex` makes Bullet's own algorithm for the pair and must outlive this.
  CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btConvexConvexAlgorithm::CreateFunc& convex);
  ~CapsuleBoxAlgorithm() override;

  void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        const btDispatcherInfo& info, btManifoldResult* result) override;
  btScalar calculateTimeOfImpact(btCollisionObject* body0, btCollisionObject* body1, const btDispatcherInfo& info,
                                 btManifoldResult* result) override;
  void getAllContactManifolds(btManifoldArray& manifoldArray) override;

  /// The manifold the pair's points go to, once there is one, else null.
  const btPersistentManifold* manifold() const { return manifold_; }
  /// The pair's own manifold once made, else null (also where a compound shape shares one).
  btPersistentManifold* ownManifold() const { return owned_ ? manifold_ : nullptr; }
  /// Told by the dispatcher where it has moved the pair's own manifold.
  void ManifoldMoved(btPersistentManifold* to) { manifold_ = to; }

 private:
  /// Bullet's convex test for this pair, for one turn, working on the pair's manifold.
  btConvexConvexAlgorithm ConvexTest(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1) const;
  /// Bullet's own test of the pair, on this pair's manifold.
  void RunConvex(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                 const btDispatcherInfo& info, btManifoldResult* result);

  const btConvexConvexAlgorithm::CreateFunc& convex_;
  PairDispatcher* store_;                 ///< the dispatcher, when it is the engine's
  btPersistentManifold* manifold_;        ///< the pair's own, or one a compound shape shares
  bool owned_ = false;                    ///< manifold_ is the pair's own, to give back
};

class CapsuleBoxCreateFunc final : public btCollisionAlgorithmCreateFunc {
 public:
  /// `fallback` makes Bullet's own algorithm for the pair; it must outlive this. Only Bullet's
  /// convex test can stand behind the capsule-and-box test: with any other, the pair gets the
  /// fallback's own algorithm.
  explicit CapsuleBoxCreateFunc(btCollisionAlgorithmCreateFunc* fallback);
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                 const btCollisionObjectWrapper* body0,
                                                 const btCollisionObjectWrapper* body1) override;

 private:
  btCollisionAlgorithmCreateFunc* fallback_;
  const btConvexConvexAlgorithm::CreateFunc* convex_;  ///< the fallback, if it is Bullet's convex test
};

/// The closest points of a capsule and a box, as Bullet's general convex test finds them.
struct CapsuleBoxPoint {
  btVector3 normal;     ///< from the box toward the capsule, in world axes
  btVector3 onBox;      ///< on the box's surface (its rounded margin included)
  btVector3 onCapsule;  ///< on the capsule's surface
  btScalar distance;    ///< between the surfaces; below zero where they overlap
};

/// Fills `out` and returns true, except where the capsule's core segment touches the box
/// within its margin, where only a penetration test can tell the way out.
bool CapsuleBoxClosest(const btCapsuleShape& capsule, const btTransform& capsulePose, const btBoxShape& box,
                       const btTransform& boxPose, CapsuleBoxPoint& out);

/// True when the capsule and the box are surely farther apart than `reach` (margins and the
/// contact threshold included by the caller), so that no contact can be found between them.
bool CapsuleClearOfBox(const btCapsuleShape& capsule, const btTransform& capsulePose, const btBoxShape& box,
                       const btTransform& boxPose, btScalar reach);

}  // namespace engine::detail
