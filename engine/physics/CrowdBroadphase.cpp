#include "engine/physics/CrowdBroadphase.h"

#include <algorithm>
#include <new>
#include <typeinfo>
#include <utility>

#include "engine/physics/LayerMatrix.h"

namespace engine::detail {

namespace {

// A crowd proxy's stage: the base keeps its own proxies in stages 0 to STAGECOUNT.
constexpr int kCrowdStage = -1;
// How far a crowd body's box in the tree reaches beyond the body. Bullet pads by 5 cm, so a
// unit walking at its pace leaves its box every other step, and each refit costs a move in the
// tree and a new search for its pairs with the rest of the world. A wider box is left far less
// often; the few more pairs it makes with the world's bodies are ones the narrow phase finds
// apart at once (contacts and trigger events come from the narrow phase, not from the boxes).
constexpr btScalar kCrowdMargin = btScalar(0.2);

// Room for this many crowd proxies in the broad phase's own range (address space only).
constexpr int kProxyCapacity = 1 << 16;

bool IsCrowdProxy(const btBroadphaseProxy* proxy) { return static_cast<const btDbvtProxy*>(proxy)->stage == kCrowdStage; }

/// A crowd body's proxy, with a copy of its padded box in the tree beside the box it was last
/// given: nearly every step only checks the one against the other, and the tree's leaf is
/// elsewhere in memory (a cache miss per body and step). It also lists the world bodies it has
/// pairs with (a crowd body has none with another): while the list holds all of them, an
/// overlap with a partner needs no trip through the pair filter and the pair cache's hash table.
struct CrowdProxy final : btDbvtProxy {
  using btDbvtProxy::btDbvtProxy;
  btVector3 heldMin, heldMax;
  int pairs = 0;   // pairs it is in
  int listed = 0;  // partners[0, listed) are the other bodies of some of them; of all while listed == pairs
  btBroadphaseProxy* partners[CrowdBroadphase::kMaxListedPartners] = {};

  void Hold() {
    heldMin = leaf->volume.Mins();
    heldMax = leaf->volume.Maxs();
  }
  bool Holds(const btVector3& aabbMin, const btVector3& aabbMax) const {
    return heldMin.x() <= aabbMin.x() && heldMin.y() <= aabbMin.y() && heldMin.z() <= aabbMin.z() &&
           heldMax.x() >= aabbMax.x() && heldMax.y() >= aabbMax.y() && heldMax.z() >= aabbMax.z();
  }
  bool ListsAll() const { return listed == pairs; }
  bool Lists(const btBroadphaseProxy* other) const {
    for (int i = 0; i < listed; ++i)
      if (partners[i] == other) return true;
    return false;
  }
  void Joined(btBroadphaseProxy* other, int room) {
    ++pairs;
    if (listed < room) partners[listed++] = other;
  }
  void Left(const btBroadphaseProxy* other) {
    --pairs;
    for (int i = 0; i < listed; ++i)
      if (partners[i] == other) {
        partners[i] = partners[--listed];
        return;
      }
  }
};

/// Bullet's hashed pair cache, telling each crowd body of the pairs it gains and loses, and
/// finding a leaving crowd body's pairs from its list instead of a walk through every pair.
/// What it does to the pairs, and in which order, is Bullet's own.
class CrowdPairCache final : public btHashedOverlappingPairCache {
 public:
  explicit CrowdPairCache(int room) : room_(room) {}

  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override {
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
    if (getNumOverlappingPairs() != before) Tell(a, b, true);
    return pair;
  }

  void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) override {
    const int before = getNumOverlappingPairs();
    void* info = btHashedOverlappingPairCache::removeOverlappingPair(a, b, dispatcher);
    if (getNumOverlappingPairs() != before) Tell(a, b, false);
    return info;
  }

  void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
    int at[CrowdBroadphase::kMaxListedPartners];
    int n = 0;
    if (!PairsOf(proxy, at, n)) {
      btHashedOverlappingPairCache::cleanProxyFromPairs(proxy, dispatcher);
      return;
    }
    // Bullet cleans them as it meets them walking the array from its start. Releasing a pair's
    // algorithm releases its contact manifold, and that order decides the manifolds' order.
    std::sort(at, at + n);
    for (int i = 0; i < n; ++i) cleanOverlappingPair(getOverlappingPairArray()[at[i]], dispatcher);
  }

  void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
    int at[CrowdBroadphase::kMaxListedPartners];
    int n = 0;
    if (!PairsOf(proxy, at, n)) {
      btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, dispatcher);
      return;
    }
    // Bullet walks the array from its start and removes each of the proxy's pairs it meets; a
    // removal moves the last pair into the gap, which it looks at next. So the pair it removes
    // next is always the earliest of those left, wherever the moves have put them.
    while (n > 0) {
      int first = 0;
      for (int i = 1; i < n; ++i)
        if (at[i] < at[first]) first = i;
      const int gap = at[first], last = getNumOverlappingPairs() - 1;
      at[first] = at[--n];
      const btBroadphasePair pair = getOverlappingPairArray()[gap];
      removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, dispatcher);
      for (int i = 0; i < n; ++i)
        if (at[i] == last) at[i] = gap;
    }
  }

 private:
  /// The places in the pair array of every pair of `proxy`, if it is a crowd body that lists
  /// them all.
  bool PairsOf(btBroadphaseProxy* proxy, int* at, int& n) {
    if (!IsCrowdProxy(proxy)) return false;
    auto* crowd = static_cast<CrowdProxy*>(proxy);
    if (!crowd->ListsAll()) return false;
    const btBroadphasePair* first = crowd->listed > 0 ? &getOverlappingPairArray()[0] : nullptr;
    for (n = 0; n < crowd->listed; ++n) {
      const btBroadphasePair* pair = findPair(crowd, crowd->partners[n]);
      if (!pair) return false;  // cannot happen while the lists follow every change; Bullet's way then
      at[n] = static_cast<int>(pair - first);
    }
    return true;
  }

  void Tell(btBroadphaseProxy* a, btBroadphaseProxy* b, bool joined) {
    for (auto [self, other] : {std::pair{a, b}, std::pair{b, a}}) {
      if (!IsCrowdProxy(self)) continue;
      auto* crowd = static_cast<CrowdProxy*>(self);
      if (joined)
        crowd->Joined(other, room_);
      else
        crowd->Left(other);
    }
  }

  int room_;
};

struct PairAdder final : btDbvt::ICollide {
  btOverlappingPairCache* cache = nullptr;
  btDbvtProxy* proxy = nullptr;
  int* newPairs = nullptr;
  bool walkingCrowd = false;  // the walked tree's leaves are crowd bodies, not `proxy`
  void Process(const btDbvtNode* a, const btDbvtNode* b) override {
    if (a == b) return;
    auto* pa = static_cast<btDbvtProxy*>(a->data);
    auto* pb = static_cast<btDbvtProxy*>(b->data);
    ++*newPairs;
    // A pair it already has: Bullet would look it up and leave it as it is.
    const auto* crowd = static_cast<const CrowdProxy*>(walkingCrowd ? pa : pb);
    if (crowd->ListsAll() && crowd->Lists(walkingCrowd ? pb : pa)) return;
    cache->addOverlappingPair(pa, pb);
  }
  void Process(const btDbvtNode* leaf) override { Process(leaf, proxy->leaf); }
};

struct RayVisitor final : btDbvt::ICollide {
  btBroadphaseRayCallback* callback = nullptr;
  void Process(const btDbvtNode* leaf) override { callback->process(static_cast<btBroadphaseProxy*>(leaf->data)); }
};

struct BoxVisitor final : btDbvt::ICollide {
  btBroadphaseAabbCallback* callback = nullptr;
  void Process(const btDbvtNode* leaf) override { callback->process(static_cast<btBroadphaseProxy*>(leaf->data)); }
};

}  // namespace

bool WalksLikeBulletsHashedCache(const btOverlappingPairCache& cache) {
  return typeid(cache) == typeid(btHashedOverlappingPairCache) || typeid(cache) == typeid(CrowdPairCache);
}

uint32_t CrowdLayersOf(const LayerMatrix& matrix) {
  uint32_t crowd = 0;
  for (int layer = 0; layer < 32; ++layer)
    if ((matrix.ContactMask(layer) & (crowd | (1u << layer))) == 0) crowd |= 1u << layer;
  return crowd;
}

CrowdBroadphase::CrowdBroadphase(int listedPartners, int flatWorld)
    : btDbvtBroadphase(new(btAlignedAlloc(sizeof(CrowdPairCache), 16))
                           CrowdPairCache(std::clamp(listedPartners, 0, kMaxListedPartners))),
      flatWorld_(std::clamp(flatWorld, 0, kMaxFlatWorld)),
      proxies_(sizeof(CrowdProxy), kProxyCapacity) {
  m_releasepaircache = true;  // made here, gone with the base
}

CrowdBroadphase::~CrowdBroadphase() {
  // Bodies leave the world before it goes; a proxy still here would only be leaked memory.
  crowd_.clear();
}

bool CrowdBroadphase::JoinsCrowd(const btBroadphaseProxy* proxy) const {
  // Triggers and shapeless bodies carry a mask of all layers: they always take the full path.
  return (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & crowdLayers_) != 0 &&
         proxy->m_collisionFilterMask != -1;
}

void CrowdBroadphase::PairWith(btDbvt& tree, const btDbvtNode* leaf) {
  if (!tree.m_root) return;
  PairAdder adder;
  adder.cache = m_paircache;
  adder.proxy = static_cast<btDbvtProxy*>(leaf->data);
  adder.newPairs = &m_newpairs;
  adder.walkingCrowd = &tree == &crowd_;
  tree.collideTTpersistentStack(tree.m_root, leaf, adder);
}

void CrowdBroadphase::ListWorld() {
  worldListed_ = true;
  worldFlat_ = false;
  worldLeaves_.resize(0);
  if (m_sets[DYNAMIC_SET].m_leaves + m_sets[FIXED_SET].m_leaves > flatWorld_) return;
  for (const btDbvt* tree : {&m_sets[DYNAMIC_SET], &m_sets[FIXED_SET]}) {
    if (!tree->m_root) continue;
    // A walk takes a node's second child before its first.
    stack_.resize(0);
    stack_.push_back(tree->m_root);
    while (stack_.size() > 0) {
      const btDbvtNode* node = stack_[stack_.size() - 1];
      stack_.pop_back();
      if (node->isinternal()) {
        stack_.push_back(node->childs[0]);
        stack_.push_back(node->childs[1]);
        continue;
      }
      for (const btDbvtNode* above = node->parent; above; above = above->parent)
        if (!above->volume.Contain(node->volume)) return;  // a walk could miss it: walk, then
      worldLeaves_.push_back(node);
    }
  }
  worldFlat_ = true;
}

void CrowdBroadphase::PairWithWorld(const btDbvtNode* leaf) {
  if (!worldListed_) ListWorld();
  if (!worldFlat_) {
    PairWith(m_sets[DYNAMIC_SET], leaf);
    PairWith(m_sets[FIXED_SET], leaf);
    return;
  }
  PairAdder adder;
  adder.cache = m_paircache;
  adder.proxy = static_cast<btDbvtProxy*>(leaf->data);
  adder.newPairs = &m_newpairs;
  for (int i = 0; i < worldLeaves_.size(); ++i)
    if (Intersect(worldLeaves_[i]->volume, leaf->volume)) adder.Process(worldLeaves_[i], leaf);
}

btBroadphaseProxy* CrowdBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                                btDispatcher* dispatcher) {
  const btBroadphaseProxy probe(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
  if (!JoinsCrowd(&probe)) {
    auto* proxy = static_cast<btDbvtProxy*>(
        btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup, collisionFilterMask, dispatcher));
    worldListed_ = false;
    PairWith(crowd_, proxy->leaf);
    return proxy;
  }
  // In the range's next slot, so the crowd's proxies lie in the order their bodies were made
  // (and can be moved back into it); from the heap when the range is full.
  void* room = proxies_.Take();
  if (!room) room = btAlignedAlloc(sizeof(CrowdProxy), 16);
  auto* proxy = new (room) CrowdProxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
  proxy->m_uniqueId = ++m_gid;
  proxy->stage = kCrowdStage;  // in no stage list of the base: those are for the rest of the world
  proxy->leaf = crowd_.insert(btDbvtVolume::FromMM(aabbMin, aabbMax), proxy);
  proxy->Hold();
  PairWithWorld(proxy->leaf);
  return proxy;
}

void CrowdBroadphase::destroyProxy(btBroadphaseProxy* absproxy, btDispatcher* dispatcher) {
  if (!IsCrowdProxy(absproxy)) {
    btDbvtBroadphase::destroyProxy(absproxy, dispatcher);
    worldListed_ = false;
    return;
  }
  auto* proxy = static_cast<CrowdProxy*>(absproxy);
  crowd_.remove(proxy->leaf);
  m_paircache->removeOverlappingPairsContainingProxy(proxy, dispatcher);
  proxy->~CrowdProxy();
  if (proxies_.Owns(proxy))
    proxies_.Give(proxy);
  else
    btAlignedFree(proxy);
  m_needcleanup = true;
}

void CrowdBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                              btDispatcher* dispatcher) {
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  if (!IsCrowdProxy(absproxy)) {
    // The base pairs a moved body with the rest of the world; the crowd is ours to add.
    const btDbvtNode* leafBefore = proxy->leaf;
    const btVector3 minBefore = proxy->leaf->volume.Mins(), maxBefore = proxy->leaf->volume.Maxs();
    btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
    if (proxy->leaf != leafBefore || proxy->leaf->volume.Mins() != minBefore || proxy->leaf->volume.Maxs() != maxBefore) {
      worldListed_ = false;  // the leaf moved in its tree, or to the other tree
      PairWith(crowd_, proxy->leaf);
    }
    return;
  }
  // The base's own rule for a moving body: a padded box, stretched the way it moves, refitted
  // only when the body leaves it. Most steps it stays inside, and then nothing but the box it
  // was given changes (the next refit stretches the padding by the move since this one).
  auto* crowdProxy = static_cast<CrowdProxy*>(absproxy);
  if (crowdProxy->Holds(aabbMin, aabbMax)) {
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    return;
  }
  const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
  bool refitted = false;
  if (Intersect(proxy->leaf->volume, box)) {
    const btVector3 delta = aabbMin - proxy->m_aabbMin;
    btVector3 velocity((proxy->m_aabbMax - proxy->m_aabbMin) / 2 * m_prediction);
    for (int axis = 0; axis < 3; ++axis)
      if (delta[axis] < 0) velocity[axis] = -velocity[axis];
    btDbvtVolume padded = box;
    refitted = crowd_.update(proxy->leaf, padded, velocity, kCrowdMargin);
  } else {
    btDbvtVolume moved = box;
    crowd_.update(proxy->leaf, moved);
    refitted = true;
  }
  crowdProxy->Hold();
  proxy->m_aabbMin = aabbMin;
  proxy->m_aabbMax = aabbMax;
  if (!refitted) return;
  m_needcleanup = true;
  PairWithWorld(proxy->leaf);
}

void CrowdBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                              const btVector3& aabbMin, const btVector3& aabbMax) {
  btDbvtBroadphase::rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
  if (!crowd_.m_root) return;
  RayVisitor visitor;
  visitor.callback = &rayCallback;
  crowd_.rayTestInternal(crowd_.m_root, rayFrom, rayTo, rayCallback.m_rayDirectionInverse, rayCallback.m_signs,
                         rayCallback.m_lambda_max, aabbMin, aabbMax, stack_, visitor);
}

void CrowdBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) {
  btDbvtBroadphase::aabbTest(aabbMin, aabbMax, callback);
  BoxVisitor visitor;
  visitor.callback = &callback;
  const btDbvtVolume bounds = btDbvtVolume::FromMM(aabbMin, aabbMax);
  crowd_.collideTV(crowd_.m_root, bounds, visitor);
}

void CrowdBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
  worldListed_ = false;  // the base tidies its trees a little on every step
  if (crowd_.m_root) crowd_.optimizeIncremental(1 + (crowd_.m_leaves * m_dupdates) / 100);
}

int CrowdBroadphase::ArrangeProxies(const btCollisionObjectArray& objects) {
  wanted_.clear();
  for (int i = 0; i < objects.size(); ++i)
    if (btBroadphaseProxy* proxy = objects[i]->getBroadphaseHandle(); proxy && IsCrowdProxy(proxy))
      wanted_.push_back(proxy);
  const int moves = proxies_.Arrange(wanted_.data(), static_cast<int>(wanted_.size()));
  if (moves == 0) return 0;
  // A crowd proxy is known to its body, its leaf in the crowd's tree and its pairs; no other
  // proxy lists it (crowd bodies list only the world bodies they pair with).
  for (int slot = 0, live = proxies_.liveBlocks(); slot < live; ++slot) {
    if (proxies_.Moved(slot) == proxies_.At(slot)) continue;
    auto* proxy = static_cast<CrowdProxy*>(proxies_.At(slot));
    proxy->leaf->data = proxy;
    static_cast<btCollisionObject*>(proxy->m_clientObject)->setBroadphaseHandle(proxy);
  }
  btBroadphasePairArray& pairs = m_paircache->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    pairs[i].m_pProxy0 = static_cast<btBroadphaseProxy*>(proxies_.Now(pairs[i].m_pProxy0));
    pairs[i].m_pProxy1 = static_cast<btBroadphaseProxy*>(proxies_.Now(pairs[i].m_pProxy1));
  }
  return moves;
}

void CrowdBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
  btDbvtBroadphase::getBroadphaseAabb(aabbMin, aabbMax);
  if (!crowd_.m_root) return;
  const btDbvtVolume& v = crowd_.m_root->volume;
  if (m_sets[DYNAMIC_SET].m_root || m_sets[FIXED_SET].m_root) {
    aabbMin.setMin(v.Mins());
    aabbMax.setMax(v.Maxs());
  } else {
    aabbMin = v.Mins();
    aabbMax = v.Maxs();
  }
}

}  // namespace engine::detail
