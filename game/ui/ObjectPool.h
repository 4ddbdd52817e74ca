#pragma once
// A fixed set of copies of one template, made when the pool is created. A copy is free while it
// is inactive: whoever takes one activates it, and gives it back by deactivating it.
//
// The pool keeps a mark on every copy that may be free, set whenever one stops being active, so
// it looks only at those rather than at every copy in turn: with thousands of coins in the air,
// each new coin would otherwise walk past all of them.

#include <cstdint>
#include <vector>

#include "engine/core/Scene.h"

namespace Utils {

class ObjectPool : public engine::Component {
  HW_COMPONENT(ObjectPool, engine::Component)
 public:
  static void DeclareFields(engine::Fields<ObjectPool>& f);

  int32_t _poolSize = 20;                           ///< copies made at creation, and how many are searched
  engine::Ref<engine::SceneObject> _objectToPool;   ///< template of one pooled object
  bool _dynamicSize = false;                        ///< make one more when all are taken

  void Awake() override;

  /// The first free one of the first _poolSize copies; with _dynamicSize a new copy when none is
  /// free; otherwise none.
  engine::SceneObject* GetObject();
  /// One more copy under the pool, inactive; none without a template.
  engine::SceneObject* GenerateObject();
  /// Nothing to do: deactivating an object is what returns it.
  void ReturnObject(engine::SceneObject* object);

  const std::vector<engine::Ref<engine::SceneObject>>& pooled() const { return _pool; }

 private:
  friend class PooledCopy;
  /// Copy `index` may be free now.
  void MarkFree(size_t index);

  std::vector<engine::Ref<engine::SceneObject>> _pool;  ///< made at creation
  /// One bit per copy: set when it may be free, cleared when it was found taken. A copy found
  /// taken sets its bit again when it stops being active, so every free copy has its bit set.
  std::vector<uint64_t> mayBeFree_;
};

/// Rides on every copy a pool makes and tells the pool when the copy stops being active.
class PooledCopy final : public engine::Component {
  HW_COMPONENT(PooledCopy, engine::Component)
 public:
  engine::Ref<ObjectPool> pool;
  size_t index = 0;

  void OnDisable() override;
};

}  // namespace Utils
