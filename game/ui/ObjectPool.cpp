/*
 * Hands out inactive copies of a template, using one bit per copy to skip those known to be taken.
 * GenerateObject and PooledCopy::OnDisable set bits through MarkFree; GetObject clears the stale
 * ones it meets. GetObject does not activate what it returns, so the caller must do so before
 * asking again or it gets the same copy.
 */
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
  mayBeFree_.clear();
  if (!_objectToPool) engine::Log::Error("Object to pool is not set.");
  _pool.reserve(static_cast<size_t>(std::max(0, _poolSize)));
  for (int i = 0; i < _poolSize; ++i) GenerateObject();
}

engine::SceneObject* ObjectPool::GenerateObject() {
  if (!_objectToPool) return nullptr;
  engine::SceneObject& made = scene().Instantiate(*_objectToPool, &transform());
  const size_t index = _pool.size();
  _pool.emplace_back(&made);
  PooledCopy& mark = made.AddComponent<PooledCopy>();
  mark.pool = this;
  mark.index = index;
  made.SetActive(false);
  MarkFree(index);
  return &made;
}

void ObjectPool::MarkFree(size_t index) {
  if (index >= _pool.size()) return;  // a copy of an earlier round of the pool
  if (mayBeFree_.size() * 64 <= index) mayBeFree_.resize(index / 64 + 1, 0);
  // Index 70 lands in word 1, bit 6.
  mayBeFree_[index / 64] |= uint64_t{1} << (index % 64);
}

engine::SceneObject* ObjectPool::GetObject() {
  const size_t searched = std::min(_pool.size(), static_cast<size_t>(std::max(0, _poolSize)));
  for (size_t word = 0; word < mayBeFree_.size() && word * 64 < searched; ++word) {
    // Visits the set bits from lowest to highest; bits &= bits - 1 drops the lowest one. It walks
    // a copy of the word, so clearing a mark below does not disturb the loop.
    for (uint64_t bits = mayBeFree_[word]; bits; bits &= bits - 1) {
      const size_t i = word * 64 + static_cast<size_t>(__builtin_ctzll(bits));
      if (i >= searched) break;
      engine::SceneObject* candidate = _pool[i].get();
      if (candidate && !candidate->activeInHierarchy()) return candidate;
      // Taken (it marks itself again when let go), or destroyed for good.
      mayBeFree_[word] &= ~(uint64_t{1} << (i % 64));
    }
  }
  return _dynamicSize ? GenerateObject() : nullptr;
}

void ObjectPool::ReturnObject(engine::SceneObject* /*object*/) {}

void PooledCopy::OnDisable() {
  // The index alone is not enough: after Awake refills the pool, the same slot may hold another
  // copy.
  if (ObjectPool* owner = pool.get())
    if (index < owner->_pool.size() && owner->_pool[index].get() == &gameObject()) owner->MarkFree(index);
}

}  // namespace Utils
