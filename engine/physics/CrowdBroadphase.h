#pragma once
// Bullet's tree broad phase, with the crowd kept apart. Solid bodies on layers that never touch
// each other (the game's units: allied and enemy soldiers and giants) live in a tree of their
// own, tested only against the rest of the world — roads, walls, gates, zones — and never
// against one another. In a dense crowd most box overlaps are unit and unit; Bullet would find
// each of them on every step only for the pair filter to turn it away, so a crowd three times as
// dense cost several times as much per unit. Every pair that can make a contact or a trigger
// event is still found: a crowd pair is one the filter refuses anyway.
//
// Nearly every box overlap found for a crowd body is a pair it already has (the road under it,
// found again each time it leaves its padded box), and Bullet finds out by a trip through the
// pair filter and the pair cache's hash table. A crowd body therefore remembers the world bodies
// it has pairs with: an overlap with one of them is known at once, and a unit leaving the world
// finds its pairs without a walk through every pair. Pairs are added and removed exactly as
// before and in the same order, so the simulation is unchanged. A crowd body that leaves its
// padded box is tested against the world's few boxes one by one, in the order a walk of the
// world's trees would meet them, instead of walking the trees.
// Internal to the physics world.

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include <cstdint>
#include <vector>

#include "engine/core/SlotRange.h"

namespace engine {
class LayerMatrix;
}

namespace engine::detail {

class CrowdBroadphase final : public btDbvtBroadphase {
 public:
  /// The most world bodies a crowd body keeps a record of its pairs with.
  static constexpr int kMaxListedPartners = 6;

  /// The most world bodies whose boxes a crowd body is tested against one by one.
  static constexpr int kMaxFlatWorld = 64;

  /// `listedPartners` (0 to kMaxListedPartners): how many of its partners a crowd body
  /// remembers. A body with more pairs than it lists asks Bullet's filter and pair cache about
  /// each overlap, as every body does with 0. `flatWorld` (0 to kMaxFlatWorld): up to how many
  /// world bodies a crowd body's box is tested against each of theirs in turn instead of walking
  /// the world's trees; with 0 it always walks them.
  explicit CrowdBroadphase(int listedPartners = kMaxListedPartners, int flatWorld = kMaxFlatWorld);
  ~CrowdBroadphase() override;

  /// Layers (one bit each) whose solid bodies join the crowd: no two of them may make contact.
  /// Applies to proxies made from now on; the world makes its bodies again when the set changes.
  void SetCrowdLayers(uint32_t layers) { crowdLayers_ = layers; }
  uint32_t crowdLayers() const { return crowdLayers_; }
  int crowdSize() const { return crowd_.m_leaves; }

  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                 int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax, btDispatcher* dispatcher) override;
  void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
               const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0)) override;
  void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
  void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
  /// The base's step, and the same incremental tidying of the crowd's tree the base gives its own.
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;

  /// Moves the crowd's proxies so that they lie in the order `objects` (the world's list of
  /// bodies, in which order each step sets their boxes) holds their bodies, and points their
  /// bodies, tree leaves and pairs at their new places. Pairs, trees and every result stay as
  /// they were. Call between steps. Returns how many proxies moved.
  int ArrangeProxies(const btCollisionObjectArray& objects);
  /// Crowd proxies that lie in the broad phase's own range (where ArrangeProxies can move them).
  bool ProxyInRange(const btBroadphaseProxy* proxy) const { return proxies_.Owns(proxy); }

 private:
  /// Whether a proxy about to be made belongs in the crowd; made proxies carry the answer.
  bool JoinsCrowd(const btBroadphaseProxy* proxy) const;
  /// Adds a pair for every box of `tree` that overlaps `leaf`.
  void PairWith(btDbvt& tree, const btDbvtNode* leaf);
  /// Adds a pair for every box of the rest of the world that overlaps the crowd's `leaf`, in the
  /// order walks of the world's trees would.
  void PairWithWorld(const btDbvtNode* leaf);
  /// Lists the world's leaves in the order walks of its trees meet them, if there are few enough
  /// and every node's box holds the boxes below it: then a walk reaches a leaf exactly when the
  /// leaf's own box overlaps, and testing the list in order finds what the walks would.
  void ListWorld();

  btDbvt crowd_;
  int flatWorld_;
  btAlignedObjectArray<const btDbvtNode*> worldLeaves_;
  bool worldListed_ = false;  // worldLeaves_ is up to date: no tree of the world changed since
  bool worldFlat_ = false;    // and may stand for the walks
  uint32_t crowdLayers_ = 0;
  btAlignedObjectArray<const btDbvtNode*> stack_;  // for walks of the trees, kept for its room
  SlotRange proxies_;                               // where the crowd's proxies lie
  std::vector<void*> wanted_;                       // for ArrangeProxies, kept for its room
};

/// Layers, taken lowest first, of which no two (nor one with itself) make contact.
uint32_t CrowdLayersOf(const LayerMatrix& matrix);

/// Whether a walk over `cache`'s pairs may read its array the way Bullet's hashed cache walks it:
/// Bullet's own hashed cache, or the crowd's, which only hears of pairs coming and going.
bool WalksLikeBulletsHashedCache(const btOverlappingPairCache& cache);

}  // namespace engine::detail
