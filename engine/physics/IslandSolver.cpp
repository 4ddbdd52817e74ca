#include "engine/physics/IslandSolver.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/ConstraintSolver/btConstraintSolver.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cstddef>
#include <utility>

#include "engine/core/Prefetch.h"

namespace engine::detail {

namespace {

// Every helper that only hints is inlined where it is used, and written out without a loop: the
// compiler takes a function or a loop that only hints for one that does nothing, and drops it.

/// What the island walks read of a body (its island tag, activation state and flags) lies in one
/// or two lines of a record of a dozen; the solver's setup and write-back then read most of the
/// rest (pose, inverse inertia and mass, velocities, factors, forces, friction and body flags).
/// Asked for a few bodies ahead, the walks and the setup find them in cache instead of waiting on
/// each body in turn. Only hints: a guess that is wrong costs a wasted fetch, never a different
/// result.
class BodyFields : btCollisionObject {
 public:
  [[gnu::always_inline]] static void FetchState(const btCollisionObject* body) {
    if (!body) return;
    Prefetch(&(body->*&BodyFields::m_islandTag1));
    Prefetch(&(body->*&BodyFields::m_activationState1));
  }
};

template <std::size_t... Line>
[[gnu::always_inline]] inline void FetchLines(const char* at, std::index_sequence<Line...>) {
  (Prefetch(at + 64 * Line), ...);
}

/// Every line of a rigid body's record.
[[gnu::always_inline]] inline void FetchRecord(const btCollisionObject* body) {
  FetchLines(reinterpret_cast<const char*>(body), std::make_index_sequence<(sizeof(btRigidBody) + 63) / 64>{});
}

/// A manifold's two body pointers and its count of points, which every walk over manifolds reads
/// first: they lie at its tail, after its points, on one line or across two.
[[gnu::always_inline]] inline void FetchTail(const btPersistentManifold* manifold) {
  const char* tail = reinterpret_cast<const char*>(manifold) + sizeof(btPersistentManifold);
  Prefetch(tail - 48);
  Prefetch(tail - 24);
}

// How many bodies or manifolds ahead of a walk their lines are asked for.
constexpr int kAhead = 8;

int IslandOf(const btPersistentManifold& manifold) {
  // Bullet's island of a manifold: its first body's, unless that body is in none.
  const int tag = manifold.getBody0()->getIslandTag();
  return tag >= 0 ? tag : manifold.getBody1()->getIslandTag();
}

}  // namespace

bool IslandSolver::Handles(btDiscreteDynamicsWorld& world) {
  return world.getNumConstraints() == 0 && world.getSimulationIslandManager()->getSplitIslands() &&
         !world.getDispatchInfo().m_deterministicOverlappingPairs;
}

void IslandSolver::Solve(btDiscreteDynamicsWorld& world, btContactSolverInfo& info) {
  btDispatcher& dispatcher = *world.getDispatcher();
  btConstraintSolver& solver = *world.getConstraintSolver();
  btCollisionObjectArray& objects = world.getCollisionObjectArray();
  btUnionFind& found = world.getSimulationIslandManager()->getUnionFind();

  solver.prepareSolve(world.getNumCollisionObjects(), dispatcher.getNumManifolds());

  // Bullet's island building: the union-find's elements sorted by island (its own sort), the
  // sleeping state of every island, then the manifolds that need a response, by island.
  found.sortIslands();
  UpdateSleeping(found, objects);
  GatherManifolds(dispatcher);

  // Bullet's walk over the islands, and its world's gathering of islands into batches.
  batchBodies_.resize(0);
  batchManifolds_.resize(0);
  const int elements = found.getNumElements();
  const int manifolds = keyed_.size();
  int nextManifold = 0;
  for (int start = 0, end = 0; start < elements; start = end) {
    const int island = found.getElement(start).m_id;
    bool sleeping = true;
    islandBodies_.resize(0);
    for (end = start; end < elements && found.getElement(end).m_id == island; ++end) {
      if (end + kAhead < elements) FetchRecord(objects[found.getElement(end + kAhead).m_sz]);
      btCollisionObject* body = objects[found.getElement(end).m_sz];
      islandBodies_.push_back(body);
      if (body->isActive()) sleeping = false;
    }
    int first = nextManifold, count = 0;
    if (first < manifolds && keyed_[first].island == island) {
      int last = first + 1;
      while (last < manifolds && keyed_[last].island == island) ++last;
      count = last - first;
    }
    if (!sleeping) {
      ++islands_;
      for (int i = 0; i < islandBodies_.size(); ++i) batchBodies_.push_back(islandBodies_[i]);
      for (int i = first; i < first + count; ++i) {
        FetchTail(islandManifolds_[i]);
        batchManifolds_.push_back(islandManifolds_[i]);
      }
      if (info.m_minimumSolverBatchSize <= 1 || batchManifolds_.size() > info.m_minimumSolverBatchSize)
        Flush(world, info);
    }
    nextManifold += count;
  }
  Flush(world, info);  // what is left, as Bullet's world does: a call even when empty
  solver.allSolved(info, world.getDebugDrawer());
}

void IslandSolver::UpdateSleeping(btUnionFind& found, btCollisionObjectArray& objects) {
  // An island falls asleep when none of its bodies is awake (or kept awake); otherwise its
  // sleepers are told to wake, their time at rest starting again.
  const int elements = found.getNumElements();
  int fetched = 0;  // bodies up to here have been asked for
  for (int start = 0, end = 0; start < elements; start = end) {
    const int island = found.getElement(start).m_id;
    for (end = start + 1; end < elements && found.getElement(end).m_id == island; ++end) {
    }
    for (const int upTo = std::min(end + kAhead, elements); fetched < upTo; ++fetched)
      BodyFields::FetchState(objects[found.getElement(fetched).m_sz]);
    bool allSleeping = true;
    for (int i = start; i < end; ++i) {
      const btCollisionObject& body = *objects[found.getElement(i).m_sz];
      if (body.getIslandTag() == island &&
          (body.getActivationState() == ACTIVE_TAG || body.getActivationState() == DISABLE_DEACTIVATION)) {
        allSleeping = false;
        break;
      }
    }
    for (int i = start; i < end; ++i) {
      btCollisionObject& body = *objects[found.getElement(i).m_sz];
      if (body.getIslandTag() != island) continue;
      if (allSleeping) {
        body.setActivationState(ISLAND_SLEEPING);
      } else if (body.getActivationState() == ISLAND_SLEEPING) {
        body.setActivationState(WANTS_DEACTIVATION);
        body.setDeactivationTime(0);
      }
    }
  }
}

void IslandSolver::GatherManifolds(btDispatcher& dispatcher) {
  keyed_.resize(0);
  const int count = dispatcher.getNumManifolds();
  btPersistentManifold** all = count > 0 ? dispatcher.getInternalManifoldPointer() : nullptr;
  for (int i = 0; i < count; ++i) {
    // A manifold's two body pointers sit after its points; once they have come, its bodies'
    // states are asked for.
    if (i + 8 * kAhead < count)
      FetchTail(all[i + 8 * kAhead]);
    if (i + 2 * kAhead < count) {
      const btPersistentManifold& ahead = *all[i + 2 * kAhead];
      BodyFields::FetchState(ahead.getBody0());
      BodyFields::FetchState(ahead.getBody1());
    }
    btPersistentManifold* manifold = all[i];
    const btCollisionObject* a = manifold->getBody0();
    const btCollisionObject* b = manifold->getBody1();
    if (!((a && a->getActivationState() != ISLAND_SLEEPING) || (b && b->getActivationState() != ISLAND_SLEEPING)))
      continue;
    // A moving kinematic body wakes what it touches (if it pushes at all); it joins no island.
    if (a->isKinematicObject() && a->getActivationState() != ISLAND_SLEEPING && a->hasContactResponse()) b->activate();
    if (b->isKinematicObject() && b->getActivationState() != ISLAND_SLEEPING && b->hasContactResponse()) a->activate();
    if (dispatcher.needsResponse(a, b)) keyed_.push_back(IslandOrder::Entry{IslandOf(*manifold), i});
  }
  // Bullet's quicksort makes the same swaps whatever the elements hold, given the same answers
  // to its comparisons: ordering the copied keys puts the manifolds in Bullet's order, ties too.
  order_.Sort(keyed_.size() ? &keyed_[0] : nullptr, keyed_.size());
  islandManifolds_.resize(keyed_.size());
  for (int i = 0; i < keyed_.size(); ++i) islandManifolds_[i] = all[keyed_[i].item];
}

void IslandSolver::Flush(btDiscreteDynamicsWorld& world, const btContactSolverInfo& info) {
  ++calls_;
  btCollisionObject** bodies = batchBodies_.size() ? &batchBodies_[0] : nullptr;
  btPersistentManifold** manifolds = batchManifolds_.size() ? &batchManifolds_[0] : nullptr;
  world.getConstraintSolver()->solveGroup(bodies, batchBodies_.size(), manifolds, batchManifolds_.size(), nullptr, 0,
                                          info, world.getDebugDrawer(), world.getDispatcher());
  batchBodies_.resize(0);
  batchManifolds_.resize(0);
}

}  // namespace engine::detail
