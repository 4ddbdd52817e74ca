#pragma once
// The world's islands, found and handed to the solver as Bullet's island manager hands them, for
// less. Bullet sorts the contact manifolds by island with a comparison that reads each manifold's
// two bodies and their island tags, every time it compares (a crowd's thousands of manifolds, each
// compared a dozen times, each read a likely cache miss), and then walks the sorted list reading
// them all again. Here every manifold's island is read once into a dense list of (island,
// manifold), that list is put in the order Bullet's quicksort gives it (`IslandOrder`: the same
// order, ties included, for less), and islands are gathered into
// the solver's batches exactly as Bullet's world gathers them. Every walk asks for what it will
// read a few bodies or manifolds ahead (a body's state; what the solver's setup reads of it; a
// manifold's bodies and count as it joins a batch), so neither the walks nor the setup wait on
// each body and manifold in turn.
//
// The solver sees the same bodies and manifolds in the same order in the same batches, so every
// result is Bullet's own. The sleeping rules (an island all at rest falls asleep; a body woken by
// a moving kinematic partner) are Bullet's, in Bullet's order. Worlds with joints, with islands
// not split, or asking for deterministic pair order go to Bullet's own code. Internal to the
// physics world.

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <LinearMath/btAlignedObjectArray.h>

#include <cstdint>

#include "engine/physics/IslandOrder.h"

class btPersistentManifold;
class btUnionFind;
class btCollisionObject;
class btRigidBody;

namespace engine::detail {

class IslandSolver {
 public:
  /// Whether `world` is one this class can solve as Bullet would; otherwise call Bullet's own.
  static bool Handles(btDiscreteDynamicsWorld& world);

  /// Bullet's `solveConstraints` for a world `Handles` accepts: islands built, their sleeping
  /// state updated, and each batch of islands handed to the world's solver.
  void Solve(btDiscreteDynamicsWorld& world, btContactSolverInfo& info);

  /// Islands handed to the solver and solver calls made, since this was made (for tests).
  int64_t islandsSolved() const { return islands_; }
  int64_t solverCalls() const { return calls_; }

 private:
  void UpdateSleeping(btUnionFind& found, btCollisionObjectArray& objects);
  void GatherManifolds(btDispatcher& dispatcher);
  void Flush(btDiscreteDynamicsWorld& world, const btContactSolverInfo& info);

  btAlignedObjectArray<IslandOrder::Entry> keyed_;  // the manifolds that need a response, by island
  IslandOrder order_;
  btAlignedObjectArray<btPersistentManifold*> islandManifolds_;  // the same, in that order
  btAlignedObjectArray<btCollisionObject*> islandBodies_;
  btAlignedObjectArray<btCollisionObject*> batchBodies_;
  btAlignedObjectArray<btPersistentManifold*> batchManifolds_;
  int64_t islands_ = 0;
  int64_t calls_ = 0;
};

}  // namespace engine::detail
