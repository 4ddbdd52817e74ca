#include "engine/physics/BodyStore.h"

#include <sys/mman.h>

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/physics/StepWorld.h"

#if defined(__SANITIZE_ADDRESS__)
#define HORDEWAY_STORE_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HORDEWAY_STORE_POISON 1
#endif
#endif
#ifdef HORDEWAY_STORE_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace engine::detail {

namespace {
constexpr size_t kLargePage = size_t{2} << 20;

// Free slots are closed to AddressSanitizer, so a body used after it was destroyed, or a pointer
// left at a body's old place after a move, is reported as it would be on the heap.
void Close(void* at, size_t bytes) {
#ifdef HORDEWAY_STORE_POISON
  ASAN_POISON_MEMORY_REGION(at, bytes);
#else
  (void)at, (void)bytes;
#endif
}
void Open(void* at, size_t bytes) {
#ifdef HORDEWAY_STORE_POISON
  ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#else
  (void)at, (void)bytes;
#endif
}

/// A body's bytes to another slot. Bullet's bodies hold no pointer into themselves (their lists
/// own storage elsewhere), so the copy is the body, and the old bytes are simply left behind.
void MoveBytes(void* to, const void* from) { std::memcpy(to, from, sizeof(btRigidBody)); }
}  // namespace

void BodyRelease::operator()(btRigidBody* body) const {
  if (store)
    store->Destroy(body);
  else
    delete body;
}

BodyStore::BodyStore(int capacity) {
  const size_t want = (static_cast<size_t>(std::max(capacity, 1)) * kSlotBytes + kLargePage - 1) / kLargePage * kLargePage;
  // Reserved, not committed: the kernel backs only the pages bodies are made in.
  void* raw = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) return;
  base_ = static_cast<char*>(raw);
  mappedBytes_ = want;
  capacity_ = static_cast<int>(want / kSlotBytes);
#ifdef MADV_HUGEPAGE
  madvise(base_, mappedBytes_, MADV_HUGEPAGE);  // a hint: fewer address-translation misses per walk
#endif
  Close(base_, mappedBytes_);
  taken_.reserve(4096);
}

BodyStore::~BodyStore() {
  if (!base_) return;
  Open(base_, mappedBytes_);
  munmap(base_, mappedBytes_);
}

bool BodyStore::Owns(const btCollisionObject* object) const {
  const auto* at = reinterpret_cast<const char*>(object);
  return base_ && at >= base_ && at < base_ + static_cast<size_t>(top_) * kSlotBytes;
}

BodyPtr BodyStore::Make(const btRigidBody::btRigidBodyConstructionInfo& info) {
  if (top_ == capacity_) return BodyPtr(new btRigidBody(info), BodyRelease{this});
  char* at = SlotAt(top_);
  Open(at, kSlotBytes);
  taken_.push_back(1);
  ++top_;
  ++live_;
  return BodyPtr(new (at) btRigidBody(info), BodyRelease{this});
}

void BodyStore::Destroy(btRigidBody* body) {
  if (!body) return;
  if (!Owns(body)) {
    delete body;
    return;
  }
  const int slot = SlotOf(body);
  body->~btRigidBody();
  Close(SlotAt(slot), kSlotBytes);
  taken_[static_cast<size_t>(slot)] = 0;
  if (--live_ == 0) {
    top_ = 0;  // nothing left: the next body starts from the first slot again
    taken_.clear();
  }
}

bool BodyStore::Due(const StepWorld& world) const {
  if (live_ == 0) return false;
  const btAlignedObjectArray<btRigidBody*>& moving = world.movingBodies();
  const int n = moving.size();
  // Each place where the list steps anywhere but to the next slot costs every walk a wait.
  int breaks = 0;
  const char* last = nullptr;
  for (int i = 0; i < n; ++i) {
    const auto* at = reinterpret_cast<const char*>(moving[i]);
    if (!Owns(moving[i])) continue;
    if (last && at != last + kSlotBytes) ++breaks;
    last = at;
  }
  if (breaks > std::max(16, n / 32)) return true;
  // Freed slots are reclaimed only here: make room before the store runs out.
  return top_ - live_ > 0 && top_ > capacity_ - capacity_ / 8;
}

bool BodyStore::Arrange(StepWorld& world, const std::function<void(btRigidBody* from, btRigidBody* to)>& moved) {
  if (live_ == 0 || world.getNumConstraints() != 0) return false;
  btAlignedObjectArray<btRigidBody*>& moving = world.movingBodies();
  const int n = moving.size();

  // The new order: the store's other bodies (static, or out of the world) first, as they lie,
  // then the moving bodies in the order of the list.
  to_.assign(static_cast<size_t>(top_), -1);
  for (int i = 0; i < n; ++i)
    if (Owns(moving[i])) to_[static_cast<size_t>(SlotOf(moving[i]))] = -2;  // placed below
  from_.clear();
  for (int slot = 0; slot < top_; ++slot)
    if (taken_[static_cast<size_t>(slot)] && to_[static_cast<size_t>(slot)] == -1) {
      to_[static_cast<size_t>(slot)] = static_cast<int>(from_.size());
      from_.push_back(slot);
    }
  for (int i = 0; i < n; ++i)
    if (Owns(moving[i])) {
      const int slot = SlotOf(moving[i]);
      to_[static_cast<size_t>(slot)] = static_cast<int>(from_.size());
      from_.push_back(slot);
    }
  const int count = static_cast<int>(from_.size());
  if (count != live_) return false;  // a body in the list twice, or not alive: leave things be

  int moves = 0;
  for (int slot = 0; slot < count; ++slot) {
    if (from_[static_cast<size_t>(slot)] == slot) continue;
    ++moves;
    // A body that ignores collisions with chosen bodies keeps pointers to them the store cannot
    // follow (the engine never asks for that; a caller that does keeps its bodies where they are).
    if (reinterpret_cast<const btRigidBody*>(SlotAt(from_[static_cast<size_t>(slot)]))->getNumObjectsWithoutCollision() != 0)
      return false;
  }
  if (moves == 0 && top_ == count) return false;

  Open(base_, static_cast<size_t>(top_) * kSlotBytes);
  // A body goes to its new slot once that slot's own body has left it. Chains that begin at a
  // freed slot are followed back to a slot nobody comes into; what is left are cycles, each
  // broken by keeping one body aside.
  std::vector<uint8_t>& placed = taken_;  // reused: rebuilt below
  placed.assign(static_cast<size_t>(top_), 0);
  std::vector<uint8_t>& free = free_;
  free.assign(static_cast<size_t>(top_), 1);
  for (int slot = 0; slot < top_; ++slot)
    if (to_[static_cast<size_t>(slot)] >= 0) free[static_cast<size_t>(slot)] = 0;
  for (int start = 0; start < count; ++start) {
    if (placed[static_cast<size_t>(start)] || from_[static_cast<size_t>(start)] == start || !free[static_cast<size_t>(start)]) continue;
    for (int slot = start;;) {
      const int source = from_[static_cast<size_t>(slot)];
      MoveBytes(SlotAt(slot), SlotAt(source));
      placed[static_cast<size_t>(slot)] = 1;
      if (source >= count) break;  // nobody comes into the slot it left
      slot = source;
    }
  }
  for (int start = 0; start < count; ++start) {
    if (placed[static_cast<size_t>(start)] || from_[static_cast<size_t>(start)] == start) continue;
    std::memcpy(spare_, SlotAt(start), sizeof(btRigidBody));
    for (int slot = start;;) {
      const int source = from_[static_cast<size_t>(slot)];
      placed[static_cast<size_t>(slot)] = 1;
      if (source == start) {
        std::memcpy(SlotAt(slot), spare_, sizeof(btRigidBody));
        break;
      }
      MoveBytes(SlotAt(slot), SlotAt(source));
      slot = source;
    }
  }

  // Bullet's references: the world's two lists, each proxy's owner, each manifold's two bodies.
  const auto now = [this](const btCollisionObject* object) -> btCollisionObject* {
    if (!Owns(object)) return const_cast<btCollisionObject*>(object);
    return reinterpret_cast<btCollisionObject*>(SlotAt(to_[static_cast<size_t>(SlotOf(object))]));
  };
  for (int i = 0; i < n; ++i) moving[i] = static_cast<btRigidBody*>(now(moving[i]));
  btCollisionObjectArray& objects = world.getCollisionObjectArray();
  for (int slot = 0; slot < count; ++slot) {
    if (from_[static_cast<size_t>(slot)] == slot) continue;
    auto* body = reinterpret_cast<btRigidBody*>(SlotAt(slot));
    const int index = body->getWorldArrayIndex();
    if (index >= 0 && index < objects.size()) objects[index] = body;
    if (btBroadphaseProxy* proxy = body->getBroadphaseHandle()) proxy->m_clientObject = body;
  }
  btDispatcher& dispatcher = *world.getDispatcher();
  for (int i = 0, manifolds = dispatcher.getNumManifolds(); i < manifolds; ++i) {
    btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* a = manifold.getBody0();
    const btCollisionObject* b = manifold.getBody1();
    btCollisionObject* a2 = now(a);
    btCollisionObject* b2 = now(b);
    if (a2 != a || b2 != b) manifold.setBodies(a2, b2);
  }

  // The store's own book, then the caller's references.
  const int oldTop = top_;
  top_ = count;
  taken_.assign(static_cast<size_t>(count), 1);
  Close(SlotAt(count), static_cast<size_t>(oldTop - count) * kSlotBytes);
  for (int slot = 0; slot < count; ++slot) {
    const int source = from_[static_cast<size_t>(slot)];
    if (source != slot)
      moved(reinterpret_cast<btRigidBody*>(base_ + static_cast<size_t>(source) * kSlotBytes),
            reinterpret_cast<btRigidBody*>(SlotAt(slot)));
  }
  ++arrangements_;
  return true;
}

}  // namespace engine::detail
