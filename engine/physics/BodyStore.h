#pragma once
// Where a physics world's Bullet bodies lie, and keeping them in the order its passes walk them.
//
// Every step walks the moving bodies several times in the order of the world's list of them
// (gravity, damping and prediction; bounding boxes; integration; the write-back to transforms),
// and at thousands of bodies none of them is still in a core's cache from the step before. Made
// in that order and never moved, the bodies would lie one after another and each walk would run
// through memory forwards. But units spawn and die all the time: Bullet fills the gap a leaving
// body makes in its list with the last body, and a new body took whatever block was freed last,
// so after a minute of play the list jumped from one end of the bodies to the other at nearly
// every step, and each body cost each walk a wait on memory.
//
// Here every body lives in one slot of a reserved range (engine/core/SlotRange.h), a new body in
// the slot after the last one taken, and when the world's list has drifted far enough from the
// order of the slots, `Arrange` moves the bodies (a byte copy: a Bullet body holds no pointer
// into itself) so that the moving bodies lie in the list's order again, and points everything
// that refers to a moved body at its new place. Only where the bodies lie changes: the list's
// order, which the simulation depends on, stays as it is, and so does every result.
// Internal to the physics world.

#include <functional>
#include <memory>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "engine/core/SlotRange.h"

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
  /// Room for `capacity` bodies (address space only: the kernel backs what is touched).
  explicit BodyStore(int capacity = kDefaultCapacity);

  /// A new body in the next free slot, or from the heap when the store is full.
  BodyPtr Make(const btRigidBody::btRigidBodyConstructionInfo& info);
  /// Whether `object` lies in one of the store's slots.
  bool Owns(const btCollisionObject* object) const { return slots_.Owns(object); }

  /// Whether the world's moving bodies have drifted far enough from the order of their slots (or
  /// the freed slots grown many enough) for `Arrange` to pay for itself. Reads only the world's
  /// list of pointers, not the bodies.
  bool Due(const StepWorld& world) const;
  /// Moves the bodies so that the world's moving bodies lie in the order of its list, one slot
  /// after the other, after the store's other bodies, and the freed slots are all at the end.
  /// Bullet's references to a moved body (the world's lists, its broad-phase proxy, every contact
  /// manifold) are pointed at its new place; then `moved(from, to)` is called for each moved body
  /// so the caller can do the same with its own (`from` is only an address by then). Call between
  /// steps only. Returns whether bodies moved. Moves nothing while a constraint joins bodies in
  /// the world, or when a moving body ignores collisions with chosen bodies: those keep pointers
  /// to bodies out of the store's reach (the engine makes neither).
  bool Arrange(StepWorld& world, const std::function<void(btRigidBody* from, btRigidBody* to)>& moved);

  int liveBodies() const { return slots_.liveBlocks(); }
  /// Slots taken so far: live bodies and the freed slots not yet reclaimed by Arrange.
  int usedSlots() const { return slots_.usedSlots(); }
  int capacity() const { return slots_.capacity(); }
  /// How many times Arrange moved bodies.
  int arrangements() const { return arrangements_; }

  /// Bytes from one slot to the next: a body rounded up to whole cache lines.
  static constexpr size_t kSlotBytes = (sizeof(btRigidBody) + 63) / 64 * 64;
  static constexpr int kDefaultCapacity = 1 << 16;

 private:
  friend struct BodyRelease;
  void Destroy(btRigidBody* body);

  SlotRange slots_;
  int arrangements_ = 0;
};

}  // namespace engine::detail
