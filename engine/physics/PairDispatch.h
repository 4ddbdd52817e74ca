#pragma once
// The narrow phase's walk over the pair cache, made cheap for a crowd. Bullet reaches each pair
// through a callback object, a near callback and a virtual test of whether the pair needs
// colliding, and meets each pair's proxies, bodies, algorithm and manifold cold: a crowd's pairs
// lie in the cache in the order they were made, scattered over memory, and at a few thousand
// units none of it is still in the core's cache from the step before. Here the pairs are walked
// in place, in Bullet's order, with the memory of the pairs a few places ahead asked for early
// (their proxies, then their bodies, algorithm and manifold), and each pair is handled as
// Bullet's own near callback handles it.
//
// Every result is Bullet's own, to the bit: the same pairs in the same order, the same tests,
// the same algorithms called with the same arguments (PairDispatch.SameContactsAsBullets checks
// it against the stock dispatcher). A near callback of the caller's own, a time-of-impact pass,
// sorted pairs or another kind of pair cache go to Bullet's code.
//
// The capsule-and-box pairs (nearly all of a crowd's) keep their manifolds in this dispatcher's
// store, each in the slot of its pair's place in the list, so that the walk reads them in the
// order they lie. A pair that has moved into a gap another left takes its manifold along when the
// walk reaches it; a manifold made where its slot was taken, or outside this walk, stays in a
// block of Bullet's own until its pair's slot is free. Internal to the physics world.

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

#include <cstdint>

#include "engine/physics/ManifoldStore.h"

namespace engine::detail {

class CapsuleBoxAlgorithm;

class PairDispatcher final : public btCollisionDispatcher {
 public:
  explicit PairDispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration) {}

  void dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override;

  /// A manifold for the two bodies made exactly as Bullet's dispatcher makes one (thresholds and
  /// place in the list of manifolds included), for the pair whose turn it is: in that pair's
  /// slot of the store when the walk is this dispatcher's own and the slot is free.
  btPersistentManifold* NewPairManifold(const btCollisionObject* body0, const btCollisionObject* body1,
                                        const CapsuleBoxAlgorithm* owner);
  /// Bullet's, for a manifold of the store as for any other.
  void releaseManifold(btPersistentManifold* manifold) override;

  const ManifoldStore& store() const { return store_; }
  /// Manifolds moved into their pair's slot since this was made (made in place ones not counted).
  int64_t manifoldsMoved() const { return moved_; }

 private:
  void Dispatch(btBroadphasePair& pair, const btDispatcherInfo& info, int place);
  /// Moves `manifold`, the pair at `place`'s own, into that pair's free slot.
  btPersistentManifold* MoveInto(int place, btPersistentManifold* manifold);
  /// Gives back the memory of a manifold outside the store, as Bullet does.
  void FreeBulletsBlock(btPersistentManifold* manifold);

  ManifoldStore store_;
  int turn_ = -1;  // the place of the pair whose turn it is in this dispatcher's walk, else -1
  const CapsuleBoxAlgorithm* turnAlgorithm_ = nullptr;  // and its algorithm
  int64_t moved_ = 0;
};

}  // namespace engine::detail
