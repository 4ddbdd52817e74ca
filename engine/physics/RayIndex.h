#pragma once
// Ray casts look only at the layers they ask for: one bounding-volume tree per layer, built the
// first time a ray asks for that layer and kept from then on. The thousands of allied units
// casting rays at the few enemies never walk through each other this way. The trees hold each
// body's box as Bullet's broad phase computed it, padded by Bullet's own margin, so they find
// exactly what Bullet's own ray test would. Internal to the physics world.

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/physics/PhysicsBody.h"

namespace engine::detail {

/// Where the segment from `from` to `from + d` enters the box [lo, hi] grown by `pad` on every
/// side, as a fraction of the segment; false when it misses.
inline bool SegmentEntersBox(btVector3 lo, btVector3 hi, btScalar pad, const btVector3& from, const btVector3& d,
                             btScalar& entry) {
  lo -= btVector3(pad, pad, pad);
  hi += btVector3(pad, pad, pad);
  btScalar t0 = 0, t1 = 1;
  for (int axis = 0; axis < 3; ++axis) {
    if (d[axis] == 0) {
      if (from[axis] < lo[axis] || from[axis] > hi[axis]) return false;
      continue;
    }
    const btScalar inv = 1 / d[axis];
    btScalar a = (lo[axis] - from[axis]) * inv, b = (hi[axis] - from[axis]) * inv;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  entry = t0;
  return true;
}

class RayIndex {
 public:
  RayIndex();
  ~RayIndex();
  RayIndex(const RayIndex&) = delete;
  RayIndex& operator=(const RayIndex&) = delete;

  /// Makes sure every layer of `mask` has its tree, filling new ones from `bodies`.
  void Track(uint32_t mask, const std::vector<std::unique_ptr<PhysicsBody>>& bodies);
  /// A body that has just joined Bullet's world, or left it.
  void Insert(PhysicsBody& body);
  void Remove(PhysicsBody& body);
  /// After a step: takes on the volumes Bullet's broad phase moved to.
  void Refresh();

  /// Calls `visit(body)` for every body on the layers of `mask` whose volume the ray from
  /// `from` to `to` crosses. Only tracked layers are searched.
  template <class Visit>
  void Query(uint32_t mask, const btVector3& from, const btVector3& to, Visit&& visit) const;

  /// The same bodies, nearest volume first: `visit(body, entry)` gets each with the fraction of
  /// the ray where its volume (grown by `pad`) begins and returns the fraction of the closest hit
  /// so far; the search ends at the first volume that begins at or past it. A ray into a crowd
  /// looks at the few bodies in front, not at every one it crosses.
  template <class Visit>
  void QueryNearest(uint32_t mask, const btVector3& from, const btVector3& to, btScalar pad, Visit&& visit) const;

 private:
  static btDbvtVolume TightVolume(const PhysicsBody& body);
  static constexpr btScalar kMargin = btScalar(0.05);  ///< as Bullet pads its broad phase's boxes

  std::unique_ptr<btDbvt> trees_[32];
  uint32_t tracked_ = 0;                 ///< layers that have a tree
  std::vector<PhysicsBody*> members_;    ///< bodies in a tree, for Refresh
  mutable btAlignedObjectArray<const btDbvtNode*> stack_;  ///< reused by every query
  struct Open {
    btScalar entry;
    uint32_t order;  ///< ties go in the order found, so runs repeat exactly
    const btDbvtNode* node;
    bool operator>(const Open& o) const { return entry > o.entry || (entry == o.entry && order > o.order); }
  };
  mutable std::vector<Open> open_;  ///< the nearest-first search's heap, reused
};

template <class Visit>
void RayIndex::Query(uint32_t mask, const btVector3& from, const btVector3& to, Visit&& visit) const {
  struct Policy final : btDbvt::ICollide {
    Visit* visit;
    void Process(const btDbvtNode* leaf) override { (*visit)(*static_cast<PhysicsBody*>(leaf->data)); }
  } policy;
  policy.visit = &visit;
  btVector3 dir = to - from;
  const btScalar length = dir.length();
  if (length <= 0) return;
  dir /= length;
  const btVector3 inverse(dir[0] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[0],
                          dir[1] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[1],
                          dir[2] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[2]);
  unsigned int signs[3] = {inverse[0] < 0, inverse[1] < 0, inverse[2] < 0};
  const btVector3 zero(0, 0, 0);
  for (uint32_t layers = mask & tracked_; layers; layers &= layers - 1) {
    const btDbvt& tree = *trees_[__builtin_ctz(layers)];
    if (tree.m_root) tree.rayTestInternal(tree.m_root, from, to, inverse, signs, length, zero, zero, stack_, policy);
  }
}

template <class Visit>
void RayIndex::QueryNearest(uint32_t mask, const btVector3& from, const btVector3& to, btScalar pad, Visit&& visit) const {
  const btVector3 d = to - from;
  open_.clear();
  uint32_t order = 0;
  const auto push = [&](const btDbvtNode* node) {
    btScalar entry;
    if (SegmentEntersBox(node->volume.Mins(), node->volume.Maxs(), pad, from, d, entry)) {
      open_.push_back({entry, order++, node});
      std::push_heap(open_.begin(), open_.end(), std::greater<>());
    }
  };
  for (uint32_t layers = mask & tracked_; layers; layers &= layers - 1)
    if (const btDbvtNode* root = trees_[__builtin_ctz(layers)]->m_root) push(root);
  btScalar best = 1;
  while (!open_.empty()) {
    std::pop_heap(open_.begin(), open_.end(), std::greater<>());
    const Open next = open_.back();
    open_.pop_back();
    if (next.entry >= best) break;
    if (next.node->isleaf()) {
      best = std::min(best, visit(*static_cast<const PhysicsBody*>(next.node->data), next.entry));
    } else {
      push(next.node->childs[0]);
      push(next.node->childs[1]);
    }
  }
}

}  // namespace engine::detail
