#pragma once
// A pool of reusable objects of one kind (a component type or scene objects): taken instead of
// created, given back instead of destroyed, with optional hooks for making, handing out and
// taking back an object. The pool only knows the objects given back to it; the oldest given
// back goes out first.

#include <functional>
#include <type_traits>
#include <vector>

#include "engine/core/Scene.h"
#include "game/util/RingQueue.h"

template <class T>
class GenericPool {
 public:
  using Create = std::function<T*(T*)>;
  using Hook = std::function<void(T*)>;

  explicit GenericPool(Create createFunction = {}, Hook onDestroy = {}, Hook onInstantiate = {})
      : CreateFunction(std::move(createFunction)), OnDestroy(std::move(onDestroy)), OnInstantiate(std::move(onInstantiate)) {}
  GenericPool(T* blueprint, Create createFunction, Hook onDestroy, Hook onInstantiate)
      : GenericPool(std::move(createFunction), std::move(onDestroy), std::move(onInstantiate)) {
    SetBlueprint(blueprint);
  }

  Create CreateFunction;  ///< makes a new object from a blueprint; none: the engine clones it
  Hook OnDestroy;         ///< runs on an object given back
  Hook OnInstantiate;     ///< runs on an object handed out (also on none)
  /// Where engine clones of a blueprint go when the blueprint is a template, which has no scene.
  engine::Scene* scene = nullptr;

  T* blueprint() const { return blueprint_.get(); }
  void SetBlueprint(T* blueprint) { blueprint_ = blueprint; }

  /// A new object from `blueprint`: CreateFunction's, else an engine clone, else none.
  T* CreateObject(T* from) {
    if (CreateFunction) return CreateFunction(from);
    if (!from) return nullptr;
    engine::Scene* into = SceneOf(*from);
    if (!into) into = scene;
    if (!into) return nullptr;
    if constexpr (std::is_same_v<T, engine::SceneObject>) {
      return &into->Instantiate(*from);
    } else {
      return into->Instantiate(from->gameObject()).template GetComponent<T>();
    }
  }

  /// The oldest object given back (gone ones are skipped), or a new one when there is none.
  T* Instantiate() {
    T* taken = nullptr;
    while (!pool_.empty() && !taken) {
      taken = pool_.front().get();
      pool_.pop_front();
    }
    if (!taken) taken = CreateObject(blueprint());
    if (OnInstantiate) OnInstantiate(taken);
    return taken;
  }
  std::vector<T*> Instantiate(int count) {
    std::vector<T*> out;
    for (int i = 0; i < count; ++i) out.push_back(Instantiate());
    return out;
  }

  /// Gives an object back (not destroying it); the same object given twice is queued twice.
  void Destroy(T* object) {
    if (!object) return;
    if (OnDestroy) OnDestroy(object);
    pool_.push_back(object);
  }
  void Destroy(const std::vector<T*>* objects) {
    if (!objects) return;
    for (T* object : *objects) Destroy(object);
  }

  bool Populate(int count) { return Populate(blueprint(), count); }
  /// Sets the blueprint and makes `count` objects, each given back at once. False, making no
  /// more, when the first cannot be made.
  bool Populate(T* from, int count) {
    SetBlueprint(from);
    if (count <= 0) return true;
    T* first = CreateObject(from);
    if (!first) return false;
    Destroy(first);
    for (int i = 1; i < count; ++i) Destroy(CreateObject(from));
    return true;
  }

  /// Empties the queue, destroying what it held when asked (for a component, the component).
  void Clear(bool destroyObjects) {
    if (destroyObjects)
      pool_.ForEach([](const engine::Ref<T>& queued) {
        if (T* object = queued.get())
          if (engine::Scene* owner = SceneOf(*object)) owner->Destroy(object);
      });
    pool_.clear();
  }

  size_t queued() const { return pool_.size(); }

 private:
  static engine::Scene* SceneOf(T& object) {
    if constexpr (std::is_same_v<T, engine::SceneObject>) return object.scene();
    else return object.sceneOrNull();
  }

  RingQueue<engine::Ref<T>> pool_;
  engine::Ref<T> blueprint_;
};
