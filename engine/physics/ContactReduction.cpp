#include "engine/physics/ContactReduction.h"

namespace engine::detail {

namespace {

/// Normals this close are one: points found on one flat face come out equal to the last bit,
/// and the cut-off keeps a contact that is merely near in direction (a capsule rounding an
/// edge, another unit's curved side) as its own row.
constexpr btScalar kSameNormal2 = btScalar(1e-10);

/// The solver turns a point into a split-impulse row only past the threshold; points on
/// either side of it are different rows, whatever their normal.
bool Split(const btManifoldPoint& p, const btContactSolverInfo& info) {
  return info.m_splitImpulse && !(p.getDistance() > info.m_splitImpulsePenetrationThreshold);
}

bool OneRow(const btManifoldPoint& a, const btManifoldPoint& b, const btContactSolverInfo& info) {
  return (a.m_normalWorldOnB - b.m_normalWorldOnB).length2() < kSameNormal2 && Split(a, info) == Split(b, info) &&
         a.m_combinedFriction == b.m_combinedFriction && a.m_combinedRestitution == b.m_combinedRestitution &&
         a.m_combinedRollingFriction == b.m_combinedRollingFriction &&
         a.m_combinedSpinningFriction == b.m_combinedSpinningFriction &&
         a.m_contactPointFlags == b.m_contactPointFlags &&
         // What a contact callback keeps with a point is its own; such points stay apart.
         !a.m_userPersistentData && !b.m_userPersistentData;
}

}  // namespace

bool MovesWithoutTurning(const btCollisionObject& body) {
  const btRigidBody* rb = btRigidBody::upcast(&body);
  if (!rb) return true;  // the solver holds a bare collision object still
  if (!rb->getAngularVelocity().isZero()) return false;
  if (rb->getInvMass() == 0) return true;  // static, or kinematic: the solver moves neither
  return rb->getAngularFactor().isZero() || rb->getInvInertiaDiagLocal().isZero();
}

int ReduceContacts(btPersistentManifold& manifold, const btContactSolverInfo& info) {
  if (manifold.getNumContacts() < 2) return 0;
  if (!MovesWithoutTurning(*manifold.getBody0()) || !MovesWithoutTurning(*manifold.getBody1())) return 0;
  // The solver skips points beyond the processing threshold; merging one of those into a point
  // it keeps would add impulse it never applied.
  const btScalar processed = manifold.getContactProcessingThreshold();
  int removed = 0;
  for (int i = 0; i < manifold.getNumContacts(); ++i) {
    for (int j = i + 1; j < manifold.getNumContacts();) {
      btManifoldPoint& kept = manifold.getContactPoint(i);
      const btManifoldPoint& other = manifold.getContactPoint(j);
      if (!OneRow(kept, other, info) || kept.getDistance() > processed || other.getDistance() > processed) {
        ++j;
        continue;
      }
      // The deepest point asks the most of the solver; the others' rows were idle beside it.
      const btScalar normal = kept.m_appliedImpulse + other.m_appliedImpulse;
      const btScalar lateral1 = kept.m_appliedImpulseLateral1 + other.m_appliedImpulseLateral1;
      const btScalar lateral2 = kept.m_appliedImpulseLateral2 + other.m_appliedImpulseLateral2;
      if (other.getDistance() < kept.getDistance()) kept = other;
      kept.m_appliedImpulse = normal;
      kept.m_appliedImpulseLateral1 = lateral1;
      kept.m_appliedImpulseLateral2 = lateral2;
      manifold.removeContactPoint(j);  // the last point moves into j, which is looked at next
      ++removed;
    }
  }
  return removed;
}

void ReducingSolver::convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) {
  // One pass: each manifold is reduced while it is in cache for its conversion. A crowd's
  // manifolds are read nowhere else near this point, so each would be a wait on memory: the
  // ones a few places on are fetched meanwhile (their head holds the first point, their tail
  // the bodies and the count). Nothing read changes with it.
  constexpr int kAhead = 4;
  for (int i = 0; i < count; ++i) {
#if defined(__GNUC__)
    if (i + kAhead < count) {
      const auto* ahead = reinterpret_cast<const char*>(manifolds[i + kAhead]);
      for (int line = 0; line < 4; ++line) __builtin_prefetch(ahead + 64 * line);
      __builtin_prefetch(ahead + sizeof(btPersistentManifold) - 32);
    }
#endif
    if (reduce_) merged_ += ReduceContacts(*manifolds[i], info);
    convertContact(manifolds[i], info);
  }
  rows_ += m_tmpSolverContactConstraintPool.size();
}

}  // namespace engine::detail
