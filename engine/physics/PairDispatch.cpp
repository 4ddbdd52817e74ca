#include "engine/physics/PairDispatch.h"

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cstddef>
#include <typeinfo>

#include "engine/core/Prefetch.h"
#include "engine/physics/CapsuleBoxAlgorithm.h"
#include "engine/physics/CrowdBroadphase.h"

namespace engine::detail {

namespace {

/// How many pairs ahead each piece of a pair is asked for: its proxies and algorithm first; then,
/// their addresses known, its bodies and its manifold's first point and count; last, the
/// manifold's other points. Far enough ahead to hide a trip to main memory behind the pairs in
/// between, near enough that what was fetched is still in the cache at the pair's turn.
constexpr int kFarAhead = 12;
constexpr int kMidAhead = 8;
constexpr int kNearAhead = 4;

/// Every cache line holding a byte of [begin, end) of `object`.
inline void PrefetchBytes(const void* object, size_t begin, size_t end) {
  const char* base = static_cast<const char*>(object);
  for (size_t at = begin; at < end; at += 64) Prefetch(base + at);
  Prefetch(base + end - 1);
}

/// Where the fields a pair's turn reads of a body lie in it: its pose; its shape, flags,
/// activation state and materials; whether it has bodies it ignores.
struct BodyLayout {
  size_t pose[2], state[2], ignores[2];
};

const BodyLayout& LayoutOfBodies() {
  struct Probe : btCollisionObject {
    BodyLayout Measure() const {
      const char* base = reinterpret_cast<const char*>(this);
      auto at = [&](const void* field) { return static_cast<size_t>(static_cast<const char*>(field) - base); };
      const size_t from = std::min({at(&m_collisionShape), at(&m_collisionFlags), at(&m_activationState1),
                                    at(&m_friction), at(&m_restitution)});
      const size_t to = std::max({at(&m_collisionShape) + sizeof(m_collisionShape),
                                  at(&m_collisionFlags) + sizeof(m_collisionFlags),
                                  at(&m_activationState1) + sizeof(m_activationState1),
                                  at(&m_rollingFriction) + sizeof(m_rollingFriction),
                                  at(&m_spinningFriction) + sizeof(m_spinningFriction)});
      return {{at(&m_worldTransform), at(&m_worldTransform) + sizeof(m_worldTransform)},
              {from, to},
              {at(&m_checkCollideWith), at(&m_checkCollideWith) + sizeof(m_checkCollideWith)}};
    }
  };
  static const BodyLayout layout = Probe().Measure();
  return layout;
}

inline void PrefetchBody(const btCollisionObject* body, const BodyLayout& layout) {
  PrefetchBytes(body, layout.pose[0], layout.pose[1]);
  PrefetchBytes(body, layout.state[0], layout.state[1]);
  PrefetchBytes(body, layout.ignores[0], layout.ignores[1]);
}

inline size_t FirstPointOf(const btPersistentManifold* manifold) {
  return static_cast<size_t>(reinterpret_cast<const char*>(&manifold->getContactPoint(0)) -
                             reinterpret_cast<const char*>(manifold));
}

/// The first point, and the count, thresholds and bodies stored after the points.
inline void PrefetchManifold(const btPersistentManifold* manifold) {
  const size_t first = FirstPointOf(manifold);
  PrefetchBytes(manifold, first, first + sizeof(btManifoldPoint));
  PrefetchBytes(manifold, first + MANIFOLD_CACHE_SIZE * sizeof(btManifoldPoint), sizeof(btPersistentManifold));
}

/// The points after the first, which the turn refreshes too.
inline void PrefetchOtherPoints(const btPersistentManifold* manifold) {
  const int count = manifold->getNumContacts();
  if (count < 2) return;
  const size_t first = FirstPointOf(manifold);
  PrefetchBytes(manifold, first + sizeof(btManifoldPoint), first + count * sizeof(btManifoldPoint));
}

inline const CapsuleBoxAlgorithm* AsCapsuleBox(const btCollisionAlgorithm* algorithm) {
  // The type's one description lives with its key function in this program, so the addresses
  // match exactly for one of ours; any other algorithm goes the general way.
  return &typeid(*algorithm) == &typeid(CapsuleBoxAlgorithm) ? static_cast<const CapsuleBoxAlgorithm*>(algorithm)
                                                             : nullptr;
}

inline void PrefetchFar(const btBroadphasePair& pair) {
  Prefetch(pair.m_pProxy0);
  Prefetch(pair.m_pProxy1);
  if (pair.m_algorithm) Prefetch(pair.m_algorithm);
}

inline void PrefetchMid(const btBroadphasePair& pair, const BodyLayout& layout) {
  PrefetchBody(static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject), layout);
  PrefetchBody(static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject), layout);
  if (!pair.m_algorithm) return;
  if (const CapsuleBoxAlgorithm* capsuleBox = AsCapsuleBox(pair.m_algorithm))
    if (const btPersistentManifold* manifold = capsuleBox->manifold()) PrefetchManifold(manifold);
}

inline void PrefetchLast(const btBroadphasePair& pair) {
  if (!pair.m_algorithm) return;
  if (const CapsuleBoxAlgorithm* capsuleBox = AsCapsuleBox(pair.m_algorithm))
    if (const btPersistentManifold* manifold = capsuleBox->manifold()) PrefetchOtherPoints(manifold);
}

}  // namespace

void PairDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& info,
                                               btDispatcher* dispatcher) {
  // Bullet walks a hashed pair cache's array from the front, each pair once, when the near
  // callback is its own (which never asks for a pair to go) and the pairs are not to be sorted.
  const bool plainWalk = getNearCallback() == &btCollisionDispatcher::defaultNearCallback &&
                         info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE &&
                         !info.m_deterministicOverlappingPairs &&
                         WalksLikeBulletsHashedCache(*pairCache);
  if (!plainWalk) {
    btCollisionDispatcher::dispatchAllCollisionPairs(pairCache, info, dispatcher);
    return;
  }
  const BodyLayout& layout = LayoutOfBodies();
  btBroadphasePairArray& pairs = pairCache->getOverlappingPairArray();
  // A pair's turn never adds or drops a pair, but the array is read afresh each time as Bullet does.
  for (int i = 0; i < kFarAhead && i < pairs.size(); ++i) PrefetchFar(pairs[i]);
  for (int i = 0; i < kMidAhead && i < pairs.size(); ++i) PrefetchMid(pairs[i], layout);
  for (int i = 0; i < kNearAhead && i < pairs.size(); ++i) PrefetchLast(pairs[i]);
  for (int i = 0; i < pairs.size(); ++i) {
    if (i + kFarAhead < pairs.size()) PrefetchFar(pairs[i + kFarAhead]);
    if (i + kMidAhead < pairs.size()) PrefetchMid(pairs[i + kMidAhead], layout);
    if (i + kNearAhead < pairs.size()) PrefetchLast(pairs[i + kNearAhead]);
    Dispatch(pairs[i], info);
  }
}

void PairDispatcher::Dispatch(btBroadphasePair& pair, const btDispatcherInfo& info) {
  // Bullet's near callback, with its test of whether the pair needs colliding read in place
  // (this class is final, so that test is Bullet's own).
  auto* body0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* body1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (!body0->isActive() && !body1->isActive()) return;
  if (!body0->checkCollideWith(body1) || !body1->checkCollideWith(body0)) return;

  btCollisionObjectWrapper wrap0(nullptr, body0->getCollisionShape(), body0, body0->getWorldTransform(), -1, -1);
  btCollisionObjectWrapper wrap1(nullptr, body1->getCollisionShape(), body1, body1->getWorldTransform(), -1, -1);
  // The pair keeps its algorithm for its life.
  if (!pair.m_algorithm) pair.m_algorithm = findAlgorithm(&wrap0, &wrap1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  if (!pair.m_algorithm) return;
  btManifoldResult result(&wrap0, &wrap1);
  if (AsCapsuleBox(pair.m_algorithm))
    static_cast<CapsuleBoxAlgorithm*>(pair.m_algorithm)->processCollision(&wrap0, &wrap1, info, &result);
  else
    pair.m_algorithm->processCollision(&wrap0, &wrap1, info, &result);
}

}  // namespace engine::detail
