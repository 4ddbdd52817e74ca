#include "engine/physics/RayIndex.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

namespace engine::detail {

RayIndex::RayIndex() { open_.reserve(64); }

RayIndex::~RayIndex() {
  for (PhysicsBody* body : members_) body->rayLeaf = nullptr;
}

btDbvtVolume RayIndex::TightVolume(const PhysicsBody& body) {
  // The broad phase keeps each body's exact box on its proxy, beside the padded volume of its
  // own tree (padded for pairs, more widely for the crowd: too wide for rays).
  const btBroadphaseProxy* proxy = body.bt->getBroadphaseHandle();
  return btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
}

void RayIndex::Track(uint32_t mask, const std::vector<std::unique_ptr<PhysicsBody>>& bodies) {
  const uint32_t fresh = mask & ~tracked_;
  if (!fresh) return;
  for (uint32_t layers = fresh; layers; layers &= layers - 1) trees_[__builtin_ctz(layers)] = std::make_unique<btDbvt>();
  tracked_ |= fresh;
  for (const auto& body : bodies)
    if (body->inWorld && ((fresh >> (body->layer & 31)) & 1u)) Insert(*body);
}

void RayIndex::Insert(PhysicsBody& body) {
  const int layer = body.layer & 31;
  // Rays never hit triggers, nor bodies without a shape: they stay out of the trees.
  if (!((tracked_ >> layer) & 1u) || body.rayLeaf || !body.solid || body.trigger) return;
  btDbvtVolume volume = TightVolume(body);
  volume.Expand(btVector3(kMargin, kMargin, kMargin));
  body.rayLeaf = trees_[layer]->insert(volume, &body);
  body.rayLayer = layer;
  body.rayMember = static_cast<int>(members_.size());
  members_.push_back(&body);
}

void RayIndex::Remove(PhysicsBody& body) {
  if (!body.rayLeaf) return;
  trees_[body.rayLayer]->remove(body.rayLeaf);
  body.rayLeaf = nullptr;
  PhysicsBody* last = members_.back();
  members_[body.rayMember] = last;
  last->rayMember = body.rayMember;
  members_.pop_back();
  body.rayMember = -1;
}

void RayIndex::Refresh() {
  // Bullet's rule for a moving body: its volume is refitted, padded, once the body's box leaves it.
  for (PhysicsBody* body : members_) {
    btDbvtVolume now = TightVolume(*body);
    if (body->rayLeaf->volume.Contain(now)) continue;
    trees_[body->rayLayer]->update(body->rayLeaf, now, kMargin);
  }
}

}  // namespace engine::detail
