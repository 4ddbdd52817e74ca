#include "game/ui/ObjectPool.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace Utils {

HW_REGISTER_COMPONENT(ObjectPool);

void ObjectPool::DeclareFields(engine::Fields<ObjectPool>& f) {
  f.Add("_poolSize", &ObjectPool::_poolSize);
  f.Add("_objectToPool", &ObjectPool::_objectToPool);
  f.Add("_dynamicSize", &ObjectPool::_dynamicSize);
}

void ObjectPool::Awake() {
  _pool.clear();
  if (!_objectToPool) engine::Log::Error("Object to pool is not set.");
  _pool.reserve(static_cast<size_t>(std::max(0, _poolSize)));
  for (int i = 0; i < _poolSize; ++i) GenerateObject();
}

engine::SceneObject* ObjectPool::GenerateObject() {
  if (!_objectToPool) return nullptr;
  engine::SceneObject& made = scene().Instantiate(*_objectToPool, &transform());
  _pool.emplace_back(&made);
  made.SetActive(false);
  return &made;
}

engine::SceneObject* ObjectPool::GetObject() {
  const size_t searched = std::min(_pool.size(), static_cast<size_t>(std::max(0, _poolSize)));
  for (size_t i = 0; i < searched; ++i) {
    engine::SceneObject* candidate = _pool[i].get();
    if (candidate && !candidate->activeInHierarchy()) return candidate;
  }
  return _dynamicSize ? GenerateObject() : nullptr;
}

void ObjectPool::ReturnObject(engine::SceneObject* /*object*/) {}

}  // namespace Utils
