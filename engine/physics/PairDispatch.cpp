#include "engine/physics/PairDispatch.h"

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <LinearMath/btPoolAllocator.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <typeinfo>

#include "engine/core/Prefetch.h"
#include "engine/physics/CapsuleBoxAlgorithm.h"
#include "engine/physics/CrowdBroadphase.h"

namespace engine::detail {

namespace {

// Every helper that only prefetches is forced inline: the compiler takes a function that does
// nothing but prefetch for one without effects, and drops its calls.

/// How many pairs ahead each piece of a pair is asked for: its proxies and algorithm first; then,
/// their addresses known, its bodies and its manifold's first point and count; last, the
/// manifold's other points. Far enough ahead to hide a trip to main memory behind the pairs in
/// between, near enough that what was fetched is still in the cache at the pair's turn.
constexpr int kFarAhead = 12;
constexpr int kMidAhead = 8;
constexpr int kNearAhead = 4;

/// Every cache line holding a byte of [begin, end) of `object`.
[[gnu::always_inline]] inline void PrefetchBytes(const void* object, size_t begin, size_t end) {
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

[[gnu::always_inline]] inline void PrefetchBody(const btCollisionObject* body, const BodyLayout& layout) {
  PrefetchBytes(body, layout.pose[0], layout.pose[1]);
  PrefetchBytes(body, layout.state[0], layout.state[1]);
  PrefetchBytes(body, layout.ignores[0], layout.ignores[1]);
}

inline size_t FirstPointOf(const btPersistentManifold* manifold) {
  return static_cast<size_t>(reinterpret_cast<const char*>(&manifold->getContactPoint(0)) -
                             reinterpret_cast<const char*>(manifold));
}

/// The first point, and the count, thresholds and bodies stored after the points.
[[gnu::always_inline]] inline void PrefetchManifold(const btPersistentManifold* manifold) {
  const size_t first = FirstPointOf(manifold);
  PrefetchBytes(manifold, first, first + sizeof(btManifoldPoint));
  PrefetchBytes(manifold, first + MANIFOLD_CACHE_SIZE * sizeof(btManifoldPoint), sizeof(btPersistentManifold));
}

/// The points after the first, which the turn refreshes too, and the slot after the last: a
/// unit that moved more than the breaking threshold (a walking one does, every step) gets its new
/// point written there, and the refresh that follows reads it straight back.
[[gnu::always_inline]] inline void PrefetchOtherPoints(const btPersistentManifold* manifold) {
  const int reach = std::min(manifold->getNumContacts() + 1, MANIFOLD_CACHE_SIZE);
  if (reach < 2) return;
  const size_t first = FirstPointOf(manifold);
  PrefetchBytes(manifold, first + sizeof(btManifoldPoint), first + reach * sizeof(btManifoldPoint));
}

inline CapsuleBoxAlgorithm* AsCapsuleBox(btCollisionAlgorithm* algorithm) {
  // The type's one description lives with its key function in this program, so the addresses
  // match exactly for one of ours; any other algorithm goes the general way.
  return &typeid(*algorithm) == &typeid(CapsuleBoxAlgorithm) ? static_cast<CapsuleBoxAlgorithm*>(algorithm) : nullptr;
}

[[gnu::always_inline]] inline void PrefetchFar(const btBroadphasePair& pair) {
  Prefetch(pair.m_pProxy0);
  Prefetch(pair.m_pProxy1);
  if (pair.m_algorithm) Prefetch(pair.m_algorithm);
}

[[gnu::always_inline]] inline void PrefetchMid(const btBroadphasePair& pair, const BodyLayout& layout) {
  PrefetchBody(static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject), layout);
  PrefetchBody(static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject), layout);
  if (!pair.m_algorithm) return;
  if (const CapsuleBoxAlgorithm* capsuleBox = AsCapsuleBox(pair.m_algorithm))
    if (const btPersistentManifold* manifold = capsuleBox->manifold()) PrefetchManifold(manifold);
}

[[gnu::always_inline]] inline void PrefetchLast(const btBroadphasePair& pair) {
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
    btBroadphasePair& pair = pairs[i];
    if (pair.m_algorithm)
      if (CapsuleBoxAlgorithm* capsuleBox = AsCapsuleBox(pair.m_algorithm))
        if (btPersistentManifold* own = capsuleBox->ownManifold())
          if (own != store_.SlotIfMade(i) && !store_.Occupied(i)) capsuleBox->ManifoldMoved(MoveInto(i, own));
    Dispatch(pair, info, i);
  }
}

btPersistentManifold* PairDispatcher::NewPairManifold(const btCollisionObject* body0, const btCollisionObject* body1,
                                                      const CapsuleBoxAlgorithm* owner) {
  btPersistentManifold* made = btCollisionDispatcher::getNewManifold(body0, body1);
  // Only the algorithm of the pair whose turn it is has that pair's slot (not one a compound
  // shape's test keeps for a part of it).
  if (turn_ < 0 || owner != turnAlgorithm_ || store_.Occupied(turn_)) return made;
  btPersistentManifold* placed = MoveInto(turn_, made);
  --moved_;  // made in place, in effect
  return placed;
}

btPersistentManifold* PairDispatcher::MoveInto(int place, btPersistentManifold* manifold) {
  auto* moved = new (store_.Slot(place)) btPersistentManifold(*manifold);
  store_.Fill(place);
  m_manifoldsPtr[moved->m_index1a] = moved;
  manifold->~btPersistentManifold();
  if (const int from = store_.PlaceOf(manifold); from >= 0) store_.Empty(from);
  else FreeBulletsBlock(manifold);
  ++moved_;
  return moved;
}

void PairDispatcher::FreeBulletsBlock(btPersistentManifold* manifold) {
  if (m_persistentManifoldPoolAllocator->validPtr(manifold)) m_persistentManifoldPoolAllocator->freeMemory(manifold);
  else btAlignedFree(manifold);
}

void PairDispatcher::releaseManifold(btPersistentManifold* manifold) {
  const int place = store_.PlaceOf(manifold);
  if (place < 0) {
    btCollisionDispatcher::releaseManifold(manifold);
    return;
  }
  // Bullet's steps: the points cleared, the last manifold of the list moved into its place.
  clearManifold(manifold);
  const int at = manifold->m_index1a;
  m_manifoldsPtr.swap(at, m_manifoldsPtr.size() - 1);
  m_manifoldsPtr[at]->m_index1a = at;
  m_manifoldsPtr.pop_back();
  manifold->~btPersistentManifold();
  store_.Empty(place);
}

void PairDispatcher::Dispatch(btBroadphasePair& pair, const btDispatcherInfo& info, int place) {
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
  if (CapsuleBoxAlgorithm* capsuleBox = AsCapsuleBox(pair.m_algorithm)) {
    turn_ = place;
    turnAlgorithm_ = capsuleBox;
    capsuleBox->processCollision(&wrap0, &wrap1, info, &result);
    turn_ = -1;
  } else {
    pair.m_algorithm->processCollision(&wrap0, &wrap1, info, &result);
  }
}

}  // namespace engine::detail
