#pragma once
// A fixed set of copies of one template, made when the pool is created. A copy is free while it
// is inactive: whoever takes one activates it, and gives it back by deactivating it.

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
  std::vector<engine::Ref<engine::SceneObject>> _pool;  ///< made at creation
};

}  // namespace Utils
