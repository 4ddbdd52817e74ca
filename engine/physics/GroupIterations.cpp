// The solver's iterations, group by group. Bullet solves a batch of islands together and
// iterates every row of the batch until a whole pass changes nothing (never, in a moving crowd)
// or its iterations run out; a unit standing on the road is settled after two or three passes and
// is solved seven more times for nothing. Rows of one batch that share no body the solver moves
// cannot affect each other (the static world and kinematic bodies take no impulse: their
// deltas stay zero), so each such group is iterated on its own, with Bullet's own row functions
// in Bullet's order, and stops at the first pass that leaves every value it holds bit for bit as
// it was: from there on each further pass would compute the same values again. Bullet's
// stopping rule is then applied to the batch from the residuals each group recorded; a group
// that went past the pass the batch stops after (a pass whose residual squares to zero while a
// value still moved) is set back and run again to that pass. The result is the batch's own, a
// zero's sign aside (the static world's deltas collect +0 or -0 in whichever order rows run).

#include "engine/physics/ContactReduction.h"

namespace engine::detail {

namespace {

// Equal values: a zero that changed its sign has not changed anything else (nor will it), and a
// NaN is never taken for unchanged.
bool Same(btScalar a, btScalar b) { return a == b; }

bool Same3(const btVector3& a, const btVector3& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); }

btVector3& Linear(btSolverBody& body, bool split) {
  return split ? body.internalGetPushVelocity() : body.internalGetDeltaLinearVelocity();
}

btVector3& Angular(btSolverBody& body, bool split) {
  return split ? body.internalGetTurnVelocity() : body.internalGetDeltaAngularVelocity();
}

btSimdScalar& Applied(btSolverConstraint& row, bool split) { return split ? row.m_appliedPushImpulse : row.m_appliedImpulse; }

}  // namespace

int ReducingSolver::Root(int body) {
  while (parent_[body] != body) {
    parent_[body] = parent_[parent_[body]];
    body = parent_[body];
  }
  return body;
}

bool ReducingSolver::FindGroups() {
  const int bodies = m_tmpSolverBodyPool.size();
  const int contacts = m_tmpSolverContactConstraintPool.size();
  const int frictions = m_tmpSolverContactFrictionConstraintPool.size();
  // A body joins rows into one group only if the solver moves it.
  moving_.resize(bodies);
  for (int i = 0; i < bodies; ++i) {
    const btRigidBody* original = m_tmpSolverBodyPool[i].m_originalBody;
    moving_[i] = original && original->getInvMass() != 0;
  }
  const auto moves = [this](int body) { return moving_[body] != 0; };
  parent_.resize(bodies);
  for (int i = 0; i < bodies; ++i) parent_[i] = i;
  const auto join = [&](const btSolverConstraint& row) {
    const bool a = moves(row.m_solverBodyIdA), b = moves(row.m_solverBodyIdB);
    if (!a && !b) return false;
    if (a && b) {
      const int ra = Root(row.m_solverBodyIdA), rb = Root(row.m_solverBodyIdB);
      if (ra != rb) parent_[ra] = rb;
    }
    return true;
  };
  for (int i = 0; i < contacts; ++i)
    if (!join(m_tmpSolverContactConstraintPool[i])) return false;
  for (int i = 0; i < frictions; ++i)
    if (!join(m_tmpSolverContactFrictionConstraintPool[i])) return false;

  // Number the groups in the order their first row appears, then lay their rows out in pool order.
  groupOf_.resize(bodies);
  for (int i = 0; i < bodies; ++i) groupOf_[i] = -1;
  groupList_.resize(0);
  const auto groupOfRow = [&](const btSolverConstraint& row) {
    const int body = moves(row.m_solverBodyIdA) ? row.m_solverBodyIdA : row.m_solverBodyIdB;
    int& group = groupOf_[Root(body)];
    if (group < 0) {
      group = groupList_.size();
      groupList_.push_back(Group{0, 0, 0, 0, 0, 0, -1});
    }
    return group;
  };
  // Counts first, then offsets, then placement: three short walks over the rows.
  btAlignedObjectArray<int>& contactGroup = contactGroup_;
  btAlignedObjectArray<int>& frictionGroup = frictionGroup_;
  contactGroup.resize(contacts);
  frictionGroup.resize(frictions);
  for (int i = 0; i < contacts; ++i) {
    contactGroup[i] = groupOfRow(m_tmpSolverContactConstraintPool[i]);
    ++groupList_[contactGroup[i]].contactsEnd;
  }
  for (int i = 0; i < frictions; ++i) {
    frictionGroup[i] = groupOfRow(m_tmpSolverContactFrictionConstraintPool[i]);
    ++groupList_[frictionGroup[i]].frictionsEnd;
  }
  for (int i = 0; i < bodies; ++i)
    if (moves(i)) {
      const int group = groupOf_[Root(i)];
      if (group >= 0) ++groupList_[group].bodiesEnd;
    }
  int c = 0, f = 0, b = 0;
  for (int g = 0; g < groupList_.size(); ++g) {
    Group& group = groupList_[g];
    group.contactsBegin = c;
    c += group.contactsEnd;
    group.contactsEnd = group.contactsBegin;
    group.frictionsBegin = f;
    f += group.frictionsEnd;
    group.frictionsEnd = group.frictionsBegin;
    group.bodiesBegin = b;
    b += group.bodiesEnd;
    group.bodiesEnd = group.bodiesBegin;
  }
  contactRows_.resize(contacts);
  frictionRows_.resize(frictions);
  groupBodies_.resize(b);
  for (int i = 0; i < contacts; ++i) contactRows_[groupList_[contactGroup[i]].contactsEnd++] = i;
  for (int i = 0; i < frictions; ++i) frictionRows_[groupList_[frictionGroup[i]].frictionsEnd++] = i;
  for (int i = 0; i < bodies; ++i)
    if (moves(i)) {
      const int group = groupOf_[Root(i)];
      if (group >= 0) groupBodies_[groupList_[group].bodiesEnd++] = i;
    }
  return true;
}

void ReducingSolver::Snapshot(bool split) {
  const int contacts = m_tmpSolverContactConstraintPool.size();
  const int frictions = m_tmpSolverContactFrictionConstraintPool.size();
  savedImpulses_.resize(contacts + frictions);
  for (int i = 0; i < contacts; ++i) savedImpulses_[i] = Applied(m_tmpSolverContactConstraintPool[i], split);
  for (int i = 0; i < frictions; ++i) savedImpulses_[contacts + i] = Applied(m_tmpSolverContactFrictionConstraintPool[i], split);
  savedBodies_.resize(2 * m_tmpSolverBodyPool.size());
  for (int i = 0; i < m_tmpSolverBodyPool.size(); ++i) {
    savedBodies_[2 * i] = Linear(m_tmpSolverBodyPool[i], split);
    savedBodies_[2 * i + 1] = Angular(m_tmpSolverBodyPool[i], split);
  }
}

void ReducingSolver::Restore(const Group& group, bool split) {
  const int contacts = m_tmpSolverContactConstraintPool.size();
  for (int i = group.contactsBegin; i < group.contactsEnd; ++i)
    Applied(m_tmpSolverContactConstraintPool[contactRows_[i]], split) = savedImpulses_[contactRows_[i]];
  for (int i = group.frictionsBegin; i < group.frictionsEnd; ++i)
    Applied(m_tmpSolverContactFrictionConstraintPool[frictionRows_[i]], split) = savedImpulses_[contacts + frictionRows_[i]];
  for (int i = group.bodiesBegin; i < group.bodiesEnd; ++i) {
    const int body = groupBodies_[i];
    Linear(m_tmpSolverBodyPool[body], split) = savedBodies_[2 * body];
    Angular(m_tmpSolverBodyPool[body], split) = savedBodies_[2 * body + 1];
  }
}

void ReducingSolver::Iterate(Group& group, bool split, int first, int through, btScalar* residuals) {
  iterationBodies_.resize(2 * (group.bodiesEnd - group.bodiesBegin));
  for (int iteration = first; iteration <= through; ++iteration) {
    for (int i = group.bodiesBegin, k = 0; i < group.bodiesEnd; ++i, k += 2) {
      iterationBodies_[k] = Linear(m_tmpSolverBodyPool[groupBodies_[i]], split);
      iterationBodies_[k + 1] = Angular(m_tmpSolverBodyPool[groupBodies_[i]], split);
    }
    bool changed = false;
    btScalar residual = 0;
    // Bullet's pass: every contact row, then (not for the split impulse) every friction row
    // whose contact pushes, its limits from that push.
    for (int i = group.contactsBegin; i < group.contactsEnd; ++i) {
      btSolverConstraint& row = m_tmpSolverContactConstraintPool[contactRows_[i]];
      const btSimdScalar before = Applied(row, split);
      btSolverBody& a = m_tmpSolverBodyPool[row.m_solverBodyIdA];
      btSolverBody& b = m_tmpSolverBodyPool[row.m_solverBodyIdB];
      const btScalar r = split ? m_resolveSplitPenetrationImpulse(a, b, row) : m_resolveSingleConstraintRowLowerLimit(a, b, row);
      residual = btMax(residual, r * r);
      changed = changed || !Same(before, Applied(row, split));
    }
    rowSolves_ += group.contactsEnd - group.contactsBegin;
    if (!split) {
      for (int i = group.frictionsBegin; i < group.frictionsEnd; ++i) {
        btSolverConstraint& row = m_tmpSolverContactFrictionConstraintPool[frictionRows_[i]];
        const btScalar total = m_tmpSolverContactConstraintPool[row.m_frictionIndex].m_appliedImpulse;
        if (!(total > btScalar(0))) continue;  // Bullet leaves such a row alone
        row.m_lowerLimit = -(row.m_friction * total);
        row.m_upperLimit = row.m_friction * total;
        const btSimdScalar before = row.m_appliedImpulse;
        const btScalar r = m_resolveSingleConstraintRowGeneric(m_tmpSolverBodyPool[row.m_solverBodyIdA],
                                                               m_tmpSolverBodyPool[row.m_solverBodyIdB], row);
        residual = btMax(residual, r * r);
        changed = changed || !Same(before, row.m_appliedImpulse);
      }
      rowSolves_ += group.frictionsEnd - group.frictionsBegin;
    }
    for (int i = group.bodiesBegin, k = 0; i < group.bodiesEnd && !changed; ++i, k += 2) {
      btSolverBody& body = m_tmpSolverBodyPool[groupBodies_[i]];
      changed = !Same3(iterationBodies_[k], Linear(body, split)) || !Same3(iterationBodies_[k + 1], Angular(body, split));
    }
    residuals[iteration] = residual;
    group.last = iteration;
    if (!changed) return;  // a fixed point: every later pass is this one again
  }
}

bool ReducingSolver::Worthwhile() {
  // Groups cost a little to find and to watch; where almost none settles early (a crowd that
  // keeps pushing) Bullet's own passes are cheaper. Every so many batches the groups are tried
  // again. Either way the result is the same: this only chooses the faster of two exact ways.
  constexpr int kTrial = 256, kPause = 4096;
  if (pause_ > 0) {
    --pause_;
    return false;
  }
  if (trialCalls_ == kTrial) {
    const bool pays = (rowSolves_ - trialSolvesStart_) * 5 < trialBatchWise_ * 4;  // a fifth saved
    trialCalls_ = 0;
    trialSolvesStart_ = rowSolves_;
    trialBatchWise_ = 0;
    if (!pays) {
      pause_ = kPause;
      return false;
    }
  }
  ++trialCalls_;
  return true;
}

int ReducingSolver::BatchStop(int iterations, btScalar threshold) const {
  for (int iteration = 0; iteration < iterations - 1; ++iteration) {
    btScalar residual = 0;
    for (int g = 0; g < groupList_.size(); ++g) {
      const Group& group = groupList_[g];
      // Past its fixed point a group's residual is its last one.
      const int at = iteration < group.last ? iteration : group.last;
      residual = btMax(residual, residuals_[g * iterations + at]);
    }
    if (residual <= threshold) return iteration;
  }
  return iterations - 1;
}

btScalar ReducingSolver::solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                                           btPersistentManifold** manifolds, int numManifolds,
                                                           btTypedConstraint** constraints, int numConstraints,
                                                           const btContactSolverInfo& info, btIDebugDraw* drawer) {
  const int iterations = info.m_numIterations;
  const bool plain = groups_ && Worthwhile() && numConstraints == 0 && m_tmpSolverNonContactConstraintPool.size() == 0 &&
                     m_tmpSolverContactRollingFrictionConstraintPool.size() == 0 &&
                     !(info.m_solverMode & (SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS)) &&
                     m_maxOverrideNumSolverIterations <= iterations && iterations > 0;
  const int contacts = m_tmpSolverContactConstraintPool.size();
  const int frictions = m_tmpSolverContactFrictionConstraintPool.size();
  if (!plain || !FindGroups()) {
    batchRowSolves_ += int64_t(iterations) * (contacts + frictions) * (info.m_splitImpulse ? 2 : 1);
    return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, drawer);
  }
  residuals_.resize(groupList_.size() * iterations);
  int stop = iterations - 1;
  for (const bool split : {true, false}) {
    if (split && !info.m_splitImpulse) continue;
    Snapshot(split);
    for (int g = 0; g < groupList_.size(); ++g) Iterate(groupList_[g], split, 0, iterations - 1, &residuals_[g * iterations]);
    stop = BatchStop(iterations, info.m_leastSquaresResidualThreshold);
    for (int g = 0; g < groupList_.size(); ++g) {
      Group& group = groupList_[g];
      if (group.last <= stop) continue;
      // This group moved on past the batch's last pass: back to where it began, and to that pass.
      Restore(group, split);
      Iterate(group, split, 0, stop, &residuals_[g * iterations]);
    }
    const int64_t batchWise = int64_t(stop + 1) * (split ? contacts : contacts + frictions);
    batchRowSolves_ += batchWise;
    trialBatchWise_ += batchWise;
  }
  // What Bullet's loop leaves behind it.
  btScalar residual = 0;
  for (int g = 0; g < groupList_.size(); ++g) {
    const Group& group = groupList_[g];
    residual = btMax(residual, residuals_[g * iterations + (stop < group.last ? stop : group.last)]);
  }
  m_leastSquaresResidual = residual;
  m_analyticsData.m_numSolverCalls++;
  m_analyticsData.m_numIterationsUsed = stop + 1;
  m_analyticsData.m_islandId = numBodies > 0 ? bodies[0]->getCompanionId() : -2;
  m_analyticsData.m_numBodies = numBodies;
  m_analyticsData.m_numContactManifolds = numManifolds;
  m_analyticsData.m_remainingLeastSquaresResidual = residual;
  return 0;
}

}  // namespace engine::detail
