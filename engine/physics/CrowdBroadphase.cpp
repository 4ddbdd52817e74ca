#include "engine/physics/CrowdBroadphase.h"

#include <new>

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

bool IsCrowdProxy(const btBroadphaseProxy* proxy) { return static_cast<const btDbvtProxy*>(proxy)->stage == kCrowdStage; }

/// A crowd body's proxy, with a copy of its padded box in the tree beside the box it was last
/// given: nearly every step only checks the one against the other, and the tree's leaf is
/// elsewhere in memory (a cache miss per body and step).
struct CrowdProxy final : btDbvtProxy {
  using btDbvtProxy::btDbvtProxy;
  btVector3 heldMin, heldMax;
  void Hold() {
    heldMin = leaf->volume.Mins();
    heldMax = leaf->volume.Maxs();
  }
  bool Holds(const btVector3& aabbMin, const btVector3& aabbMax) const {
    return heldMin.x() <= aabbMin.x() && heldMin.y() <= aabbMin.y() && heldMin.z() <= aabbMin.z() &&
           heldMax.x() >= aabbMax.x() && heldMax.y() >= aabbMax.y() && heldMax.z() >= aabbMax.z();
  }
};

struct PairAdder final : btDbvt::ICollide {
  btOverlappingPairCache* cache = nullptr;
  btDbvtProxy* proxy = nullptr;
  int* newPairs = nullptr;
  void Process(const btDbvtNode* a, const btDbvtNode* b) override {
    if (a == b) return;
    cache->addOverlappingPair(static_cast<btDbvtProxy*>(a->data), static_cast<btDbvtProxy*>(b->data));
    ++*newPairs;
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

uint32_t CrowdLayersOf(const LayerMatrix& matrix) {
  uint32_t crowd = 0;
  for (int layer = 0; layer < 32; ++layer)
    if ((matrix.ContactMask(layer) & (crowd | (1u << layer))) == 0) crowd |= 1u << layer;
  return crowd;
}

CrowdBroadphase::CrowdBroadphase() = default;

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
  tree.collideTTpersistentStack(tree.m_root, leaf, adder);
}

btBroadphaseProxy* CrowdBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                                btDispatcher* dispatcher) {
  const btBroadphaseProxy probe(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
  if (!JoinsCrowd(&probe)) {
    auto* proxy = static_cast<btDbvtProxy*>(
        btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup, collisionFilterMask, dispatcher));
    PairWith(crowd_, proxy->leaf);
    return proxy;
  }
  auto* proxy = new (btAlignedAlloc(sizeof(CrowdProxy), 16))
      CrowdProxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
  proxy->m_uniqueId = ++m_gid;
  proxy->stage = kCrowdStage;  // in no stage list of the base: those are for the rest of the world
  proxy->leaf = crowd_.insert(btDbvtVolume::FromMM(aabbMin, aabbMax), proxy);
  proxy->Hold();
  PairWith(m_sets[DYNAMIC_SET], proxy->leaf);
  PairWith(m_sets[FIXED_SET], proxy->leaf);
  return proxy;
}

void CrowdBroadphase::destroyProxy(btBroadphaseProxy* absproxy, btDispatcher* dispatcher) {
  if (!IsCrowdProxy(absproxy)) {
    btDbvtBroadphase::destroyProxy(absproxy, dispatcher);
    return;
  }
  auto* proxy = static_cast<CrowdProxy*>(absproxy);
  crowd_.remove(proxy->leaf);
  m_paircache->removeOverlappingPairsContainingProxy(proxy, dispatcher);
  proxy->~CrowdProxy();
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
    if (proxy->leaf != leafBefore || proxy->leaf->volume.Mins() != minBefore || proxy->leaf->volume.Maxs() != maxBefore)
      PairWith(crowd_, proxy->leaf);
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
  PairWith(m_sets[DYNAMIC_SET], proxy->leaf);
  PairWith(m_sets[FIXED_SET], proxy->leaf);
}

void CrowdBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                              const btVector3& aabbMin, const btVector3& aabbMax) {
  btDbvtBroadphase::rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
  if (!crowd_.m_root) return;
  RayVisitor visitor;
  visitor.callback = &rayCallback;
  crowd_.rayTestInternal(crowd_.m_root, rayFrom, rayTo, rayCallback.m_rayDirectionInverse, rayCallback.m_signs,
                         rayCallback.m_lambda_max, aabbMin, aabbMax, rayStack_, visitor);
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
  if (crowd_.m_root) crowd_.optimizeIncremental(1 + (crowd_.m_leaves * m_dupdates) / 100);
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
