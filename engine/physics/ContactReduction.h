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

/// Bullet's sequential-impulse solver, reducing each manifold as it turns it into rows, and
/// iterating each independent group of rows only as long as it still changes
/// (engine/physics/GroupIterations.cpp).
class ReducingSolver final : public btSequentialImpulseConstraintSolver {
 public:
  /// Off, the solver is Bullet's own (for comparing the two).
  void SetReduction(bool on) { reduce_ = on; }
  /// Contact rows the solver has built, and points it merged away, since it was made.
  int64_t contactRows() const { return rows_; }
  int64_t pointsMerged() const { return merged_; }
  /// Off, every group of rows is iterated as long as the whole batch (for comparing the two).
  void SetGroupIterations(bool on) { groups_ = on; }
  /// Rows visited by the iterations, and those Bullet's batch-wide iterations visit, since it was made.
  int64_t rowSolves() const { return rowSolves_; }
  int64_t batchRowSolves() const { return batchRowSolves_; }

 protected:
  void convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) override;
  btScalar solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                             int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                             const btContactSolverInfo& info, btIDebugDraw* drawer) override;

 private:
  /// Rows whose bodies are connected (through bodies the solver moves), in pool order.
  struct Group {
    int contactsBegin, contactsEnd;    // into contactRows_
    int frictionsBegin, frictionsEnd;  // into frictionRows_
    int bodiesBegin, bodiesEnd;        // into groupBodies_
    int last = -1;                     // the last iteration run
  };
  bool FindGroups();
  int Root(int body);
  /// Runs `group`'s split-impulse (`split`) or velocity iterations from `first` on, up to
  /// `through`, or until one changes nothing; keeps each iteration's residual.
  void Iterate(Group& group, bool split, int first, int through, btScalar* residuals);
  void Restore(const Group& group, bool split);
  void Snapshot(bool split);
  /// Whether the groups have lately saved enough passes to be worth finding.
  bool Worthwhile();
  /// The iteration Bullet's batch stops after, given every group's residuals.
  int BatchStop(int iterations, btScalar threshold) const;

  bool reduce_ = true;
  bool groups_ = true;
  btAlignedObjectArray<unsigned char> moving_;  // per solver body: whether the solver moves it
  btAlignedObjectArray<int> parent_;
  btAlignedObjectArray<int> groupOf_;
  btAlignedObjectArray<int> contactGroup_;   // each contact row's group
  btAlignedObjectArray<int> frictionGroup_;  // each friction row's group
  btAlignedObjectArray<int> contactRows_;
  btAlignedObjectArray<int> frictionRows_;
  btAlignedObjectArray<int> groupBodies_;
  btAlignedObjectArray<Group> groupList_;
  btAlignedObjectArray<btScalar> residuals_;  // per group, per iteration
  btAlignedObjectArray<btScalar> savedImpulses_;  // contact rows, then friction rows
  btAlignedObjectArray<btVector3> savedBodies_;   // two per solver body
  btAlignedObjectArray<btVector3> iterationBodies_;
  int64_t rowSolves_ = 0;
  int64_t batchRowSolves_ = 0;
  int trialCalls_ = 0;             // batches solved by groups in this trial
  int64_t trialSolvesStart_ = 0;   // rowSolves_ when the trial began
  int64_t trialBatchWise_ = 0;     // rows Bullet's passes would have visited in it
  int pause_ = 0;                  // batches left to Bullet's passes
  int64_t rows_ = 0;
  int64_t merged_ = 0;
};

}  // namespace engine::detail
