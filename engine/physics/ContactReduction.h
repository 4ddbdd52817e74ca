#pragma once
// Fewer contact points for bodies that cannot turn. Every unit is a rigid body frozen against
// rotation, and for such a body the points of one manifold that share a normal are the same
// constraint written several times: with no turning, each point pushes the body's centre along
// the normal alone, and where it acts no longer matters. A box standing on the road brings four
// of them every step, a capsule sliding along a wall keeps older ones until they drift away.
// One point per normal, the deepest, carrying the impulses the others had (so that the next
// step's warm start pushes as hard), leaves the solver the same problem with a quarter of the
// rows. Internal to the physics world.

#include <btBulletDynamicsCommon.h>

#include <cstdint>

namespace engine::detail {

/// True when nothing the solver can do, nor the body's own spin, makes points on it move
/// differently: a body that cannot turn and does not, or one the solver does not move (static,
/// or kinematic without turning).
bool MovesWithoutTurning(const btCollisionObject& body);

/// Merges the points of `manifold` that share a normal into its deepest, which takes their
/// normal and friction impulses, when neither body can turn. Points the solver would treat
/// differently by depth (some past the split-impulse threshold, some not) are left alone.
/// Returns how many points went.
int ReduceContacts(btPersistentManifold& manifold, const btContactSolverInfo& info);

/// Bullet's sequential-impulse solver, reducing each manifold as it turns it into rows.
class ReducingSolver final : public btSequentialImpulseConstraintSolver {
 public:
  /// Off, the solver is Bullet's own (for comparing the two).
  void SetReduction(bool on) { reduce_ = on; }
  /// Contact rows the solver has built, and points it merged away, since it was made.
  int64_t contactRows() const { return rows_; }
  int64_t pointsMerged() const { return merged_; }

 protected:
  void convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) override;

 private:
  bool reduce_ = true;
  int64_t rows_ = 0;
  int64_t merged_ = 0;
};

}  // namespace engine::detail
