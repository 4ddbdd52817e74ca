#pragma once
// Ray casts look only at the layers they ask for: one bounding-volume tree per layer, built the
// first time a ray asks for that layer and kept from then on. The thousands of allied units
// casting rays at the few enemies never walk through each other this way. The trees hold the
// very volumes Bullet's broad phase holds, so they find exactly what Bullet's own ray test
// would. Internal to the physics world.

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/PhysicsBody.h"

namespace engine::detail {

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

 private:
  static const btDbvtVolume& BulletVolume(const PhysicsBody& body);

  std::unique_ptr<btDbvt> trees_[32];
  uint32_t tracked_ = 0;                 ///< layers that have a tree
  std::vector<PhysicsBody*> members_;    ///< bodies in a tree, for Refresh
  mutable btAlignedObjectArray<const btDbvtNode*> stack_;  ///< reused by every query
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

}  // namespace engine::detail
