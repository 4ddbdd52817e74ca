#include "engine/physics/BodyStore.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <algorithm>
#include <new>

#include "engine/core/Prefetch.h"
#include "engine/physics/StepWorld.h"

namespace engine::detail {

namespace {
void* const* Entries(const btAlignedObjectArray<btRigidBody*>& list) {
  return list.size() ? reinterpret_cast<void* const*>(&list[0]) : nullptr;
}
}  // namespace

void BodyRelease::operator()(btRigidBody* body) const {
  if (store)
    store->Destroy(body);
  else
    delete body;
}

BodyStore::BodyStore(int capacity) : slots_(kSlotBytes, capacity) {}

BodyPtr BodyStore::Make(const btRigidBody::btRigidBodyConstructionInfo& info) {
  void* at = slots_.Take();
  return BodyPtr(at ? new (at) btRigidBody(info) : new btRigidBody(info), BodyRelease{this});
}

void BodyStore::Destroy(btRigidBody* body) {
  if (!body) return;
  if (!slots_.Owns(body)) {
    delete body;
    return;
  }
  body->~btRigidBody();
  slots_.Give(body);
}

bool BodyStore::Due(const StepWorld& world) const {
  if (slots_.liveBlocks() == 0) return false;
  const btAlignedObjectArray<btRigidBody*>& moving = world.movingBodies();
  // Each place where the list steps anywhere but to the next slot costs every walk a wait.
  if (slots_.Breaks(Entries(moving), moving.size()) > std::max(16, moving.size() / 32)) return true;
  // Freed slots are reclaimed only by Arrange: make room before the store runs out.
  return slots_.usedSlots() > slots_.liveBlocks() && slots_.usedSlots() > slots_.capacity() - slots_.capacity() / 8;
}

bool BodyStore::Arrange(StepWorld& world, const std::function<void(btRigidBody* from, btRigidBody* to)>& moved) {
  if (slots_.liveBlocks() == 0 || world.getNumConstraints() != 0) return false;
  btAlignedObjectArray<btRigidBody*>& moving = world.movingBodies();
  const int n = moving.size();
  if (slots_.Plan(Entries(moving), n) == 0) return false;
  for (int slot = 0, live = slots_.liveBlocks(); slot < live; ++slot)
    if (slots_.Moved(slot) != slots_.At(slot) &&
        static_cast<const btRigidBody*>(slots_.Moved(slot))->getNumObjectsWithoutCollision() != 0)
      return false;
  slots_.Apply();

  // Bullet's references: the world's two lists, each proxy's owner, each manifold's two bodies.
  const auto now = [this](const btCollisionObject* object) { return static_cast<btCollisionObject*>(slots_.Now(object)); };
  for (int i = 0; i < n; ++i) moving[i] = static_cast<btRigidBody*>(now(moving[i]));
  btCollisionObjectArray& objects = world.getCollisionObjectArray();
  const int live = slots_.liveBlocks();
  for (int slot = 0; slot < live; ++slot) {
    if (slots_.Moved(slot) == slots_.At(slot)) continue;
    auto* body = static_cast<btRigidBody*>(slots_.At(slot));
    const int index = body->getWorldArrayIndex();
    if (index >= 0 && index < objects.size()) objects[index] = body;
    if (btBroadphaseProxy* proxy = body->getBroadphaseHandle()) proxy->m_clientObject = body;
  }
  // Every manifold is read for its two bodies, which lie at its end, right after its points:
  // thousands of misses one after another unless asked for a few manifolds ahead.
  constexpr int kAhead = 16;
  btDispatcher& dispatcher = *world.getDispatcher();
  for (int i = 0, manifolds = dispatcher.getNumManifolds(); i < manifolds; ++i) {
    if (i + kAhead < manifolds) {
      const char* end = reinterpret_cast<const char*>(dispatcher.getManifoldByIndexInternal(i + kAhead) + 1);
      engine::Prefetch(end - 48);
      engine::Prefetch(end - 1);
    }
    btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(i);
    btCollisionObject* a = now(manifold.getBody0());
    btCollisionObject* b = now(manifold.getBody1());
    if (a != manifold.getBody0() || b != manifold.getBody1()) manifold.setBodies(a, b);
  }
  for (int slot = 0; slot < live; ++slot)
    if (slots_.Moved(slot) != slots_.At(slot))
      moved(static_cast<btRigidBody*>(const_cast<void*>(slots_.Moved(slot))), static_cast<btRigidBody*>(slots_.At(slot)));
  ++arrangements_;
  return true;
}

}  // namespace engine::detail
