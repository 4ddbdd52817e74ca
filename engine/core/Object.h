#pragma once
// Every scene object and component is an Object with a generation-checked id, so that a
// reference to it can tell, long after, whether it still exists.

#include <cstdint>
#include <functional>

namespace engine {

struct TypeInfo;

/// Slot and generation in the object table; all-zero is the null id.
struct ObjectId {
  uint32_t index = 0;       ///< slot in the object table, 0 is never used
  uint32_t generation = 0;  ///< bumped each time the slot is reused
  bool IsNull() const { return index == 0; }
  bool operator==(const ObjectId&) const = default;
};

struct ObjectIdHash {
  size_t operator()(const ObjectId& id) const noexcept {
    return std::hash<uint64_t>{}((uint64_t(id.generation) << 32) | id.index);
  }
};

/// Base of SceneObject and Component. Not copyable: copies of scene content are made by
/// Scene::Instantiate, which knows which references must point into the copy.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectId id() const { return id_; }
  virtual const TypeInfo& Type() const = 0;

  /// The live object of an id, or nullptr once it has been destroyed. Every `if (ref)` and
  /// `ref->` comes here, so it is one bounds check and one slot read, inlined: slot 0 is never
  /// given out and holds no object, so the null id needs no test of its own.
  static Object* Resolve(ObjectId id) {
    if (id.index >= slotCount_) return nullptr;
    const Slot& s = slots_[id.index];
    return s.generation == id.generation ? s.object : nullptr;
  }
  /// Asks the cache for the table slot a later Resolve of `id` will read. Only the table's own
  /// address and size are read, never the slot or an object, so any id is safe to pass: a stale
  /// or null one costs a wasted fetch. Forced inline: a call to a function that only prefetches
  /// looks free of effects to the optimiser, which would drop it.
  [[gnu::always_inline]] static inline void PrefetchSlot(ObjectId id) {
    if (id.index < slotCount_) __builtin_prefetch(slots_ + id.index);
  }
  /// Number of live objects, for leak checks in tests.
  static size_t LiveCount();

  /// One entry of the object table: the object in the slot, and the generation an id of it must
  /// carry (bumped when the object goes, so older ids of the slot resolve to nothing).
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
  };

 private:
  friend struct ObjectTable;
  // The table's storage as Resolve reads it; kept current by the table whenever it grows.
  static inline Slot* slots_ = nullptr;
  static inline uint32_t slotCount_ = 0;

  ObjectId id_;  ///< assigned at construction, released at destruction
};

}  // namespace engine
