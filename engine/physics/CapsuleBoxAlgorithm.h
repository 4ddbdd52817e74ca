#pragma once
// The narrow phase of a capsule and a box, for a crowd beside moving obstacles. A spinning bar's
// box in the broad phase spans the whole road, so every unit on that stretch is paired with it,
// and Bullet's general convex test (GJK) runs for each on every step, nearly always to find them
// apart. Here a pair with no contact points is first measured the cheap way, the box against a
// sphere round the capsule's axis; only where that cannot rule a contact out does Bullet's own
// algorithm run. A pair this skips is one Bullet's test would have left without contacts, so
// the simulation is the same. Internal to the physics world.

#include <btBulletCollisionCommon.h>

namespace engine::detail {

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

/// True when the capsule and the box are surely farther apart than `reach` (margins and the
/// contact threshold included by the caller), so that no contact can be found between them.
bool CapsuleClearOfBox(const btCapsuleShape& capsule, const btTransform& capsulePose, const btBoxShape& box,
                       const btTransform& boxPose, btScalar reach);

}  // namespace engine::detail
