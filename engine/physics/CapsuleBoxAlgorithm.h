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

namespace engine::detail {

/// The pair's test. Where the dispatcher knows a pair's algorithm is one of these it reaches its
/// manifold ahead of time, to have it in the cache when the pair's turn comes.
class CapsuleBoxAlgorithm final : public btCollisionAlgorithm {
 public:
  CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& info, btCollisionAlgorithm* inner)
      : btCollisionAlgorithm(info), inner_(inner) {}
  ~CapsuleBoxAlgorithm() override;

  void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        const btDispatcherInfo& info, btManifoldResult* result) override;
  btScalar calculateTimeOfImpact(btCollisionObject* body0, btCollisionObject* body1, const btDispatcherInfo& info,
                                 btManifoldResult* result) override;
  void getAllContactManifolds(btManifoldArray& manifoldArray) override;

  /// The inner test's manifold once this has seen it, else null.
  const btPersistentManifold* manifold() const { return manifold_; }

 private:
  btCollisionAlgorithm* inner_;
  btPersistentManifold* manifold_ = nullptr;  ///< the inner test's, once it has made it
};

class CapsuleBoxCreateFunc final : public btCollisionAlgorithmCreateFunc {
 public:
  /// `fallback` makes Bullet's own algorithm for the pair; it must outlive this.
  explicit CapsuleBoxCreateFunc(btCollisionAlgorithmCreateFunc* fallback) : fallback_(fallback) {}
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                 const btCollisionObjectWrapper* body0,
                                                 const btCollisionObjectWrapper* body1) override;

 private:
  btCollisionAlgorithmCreateFunc* fallback_;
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
