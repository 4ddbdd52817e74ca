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
// sorted pairs or another kind of pair cache go to Bullet's code. Internal to the physics world.

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

namespace engine::detail {

class PairDispatcher final : public btCollisionDispatcher {
 public:
  explicit PairDispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration) {}

  void dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override;

 private:
  void Dispatch(btBroadphasePair& pair, const btDispatcherInfo& info);
};

}  // namespace engine::detail
