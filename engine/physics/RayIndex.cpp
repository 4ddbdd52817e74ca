#include "engine/physics/RayIndex.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

namespace engine::detail {

RayIndex::RayIndex() { open_.reserve(64); }

RayIndex::~RayIndex() {
  for (PhysicsBody* body : members_) body->rayLeaf = nullptr;
}

const btDbvtVolume& RayIndex::BulletVolume(const PhysicsBody& body) {
  // The world's broad phase is a btDbvtBroadphase: its proxies carry their tree leaf.
  return static_cast<const btDbvtProxy*>(body.bt->getBroadphaseHandle())->leaf->volume;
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
  body.rayLeaf = trees_[layer]->insert(BulletVolume(body), &body);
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
  for (PhysicsBody* body : members_) {
    const btDbvtVolume& now = BulletVolume(*body);
    const btDbvtVolume& mine = body->rayLeaf->volume;
    if (now.Mins() == mine.Mins() && now.Maxs() == mine.Maxs()) continue;
    btDbvtVolume copy = now;
    trees_[body->rayLayer]->update(body->rayLeaf, copy);
  }
}

}  // namespace engine::detail
