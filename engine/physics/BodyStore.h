#pragma once
// Where a physics world's Bullet bodies lie, and keeping them in the order its passes walk them.
//
// Every step walks the moving bodies several times in the order of the world's list of them
// (gravity, damping and prediction; bounding boxes; integration; the write-back to transforms),
// and at thousands of bodies none of them is still in a core's cache from the step before. Made
// in that order and never moved, the bodies would lie one after another and each walk would run
// through memory forwards. But units spawn and die all the time: Bullet fills the gap a leaving
// body makes in its list with the last body, and a new body takes whatever block was freed last,
// so after a minute of play the list jumps from one end of the bodies to the other at every
// step, and each body costs each walk a wait on memory.
//
// Here every body lives in one slot of a reserved range, a new body in the slot after the last
// one taken, and when the world's list has drifted far enough from the order of the slots,
// `Arrange` moves the bodies (a byte copy: a Bullet body holds no pointer into itself) so that
// the moving bodies lie in the list's order again, and points everything that refers to a moved
// body at its new place. Only where the bodies lie changes: the list's order, which the
// simulation depends on, stays as it is, and so does every result.
// Internal to the physics world.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace engine::detail {

class StepWorld;
class BodyStore;

/// Destroys a body made by a BodyStore (or by plain new, when the store was full).
struct BodyRelease {
  BodyStore* store = nullptr;
  void operator()(btRigidBody* body) const;
};
using BodyPtr = std::unique_ptr<btRigidBody, BodyRelease>;

class BodyStore {
 public:
  /// Reserves room for `capacity` bodies (address space only: the kernel backs what is touched).
  explicit BodyStore(int capacity = kDefaultCapacity);
  ~BodyStore();
  BodyStore(const BodyStore&) = delete;
  BodyStore& operator=(const BodyStore&) = delete;

  /// A new body in the next free slot, or from the heap when the store is full.
  BodyPtr Make(const btRigidBody::btRigidBodyConstructionInfo& info);
  /// Whether `object` lies in one of the store's slots.
  bool Owns(const btCollisionObject* object) const;

  /// Whether the world's moving bodies have drifted far enough from the order of their slots (or
  /// the freed slots grown many enough) for `Arrange` to pay for itself. Reads only the world's
  /// list of pointers, not the bodies.
  bool Due(const StepWorld& world) const;
  /// Moves the bodies so that the world's moving bodies lie in the order of its list, one slot
  /// after the other, after the store's other bodies, and the freed slots are all at the end.
  /// Bullet's references to a moved body (the world's lists, its broad-phase proxy, every contact
  /// manifold) are pointed at its new place; then `moved(from, to)` is called for each moved body
  /// so the caller can do the same with its own. Call between steps only. Does nothing (and
  /// returns false) while a body is joined to another by a constraint or ignores collisions with
  /// chosen bodies, as those keep pointers to bodies out of the store's reach.
  bool Arrange(StepWorld& world, const std::function<void(btRigidBody* from, btRigidBody* to)>& moved);

  int liveBodies() const { return live_; }
  /// Slots taken so far: live bodies and the freed slots not yet reclaimed by Arrange.
  int usedSlots() const { return top_; }
  int capacity() const { return capacity_; }
  /// How many times Arrange moved bodies.
  int arrangements() const { return arrangements_; }

  /// Bytes from one slot to the next: a body rounded up to whole cache lines.
  static constexpr size_t kSlotBytes = (sizeof(btRigidBody) + 63) / 64 * 64;
  static constexpr int kDefaultCapacity = 1 << 16;

 private:
  friend struct BodyRelease;
  void Destroy(btRigidBody* body);
  int SlotOf(const void* p) const {
    return static_cast<int>((static_cast<const char*>(p) - base_) / static_cast<std::ptrdiff_t>(kSlotBytes));
  }
  char* SlotAt(int slot) const { return base_ + static_cast<size_t>(slot) * kSlotBytes; }

  char* base_ = nullptr;
  size_t mappedBytes_ = 0;
  int capacity_ = 0;
  int top_ = 0;   // slots below this have been handed out
  int live_ = 0;  // of them, bodies not yet destroyed
  int arrangements_ = 0;
  std::vector<uint8_t> taken_;  // per slot below top_: holds a live body
  // Reused by Arrange.
  std::vector<int> from_;       // by new slot: the slot its body comes from
  std::vector<int> to_;         // by old slot: the slot its body goes to
  std::vector<uint8_t> free_;   // by old slot: holds no body that is still to move
  alignas(64) unsigned char spare_[kSlotBytes];
};

}  // namespace engine::detail
