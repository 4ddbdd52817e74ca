#pragma once
// Base of components found or made on first use, with no registration of their own.

#include "engine/core/Scene.h"

namespace Utils {

template <class T>
class MonoBehaviourSingletion : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType() {
    static const engine::TypeInfo info = [] {
      engine::TypeInfo t;
      t.name = "MonoBehaviourSingletion";
      t.base = &engine::Component::StaticType();
      t.isComponent = true;
      return t;
    }();
    return info;
  }
  const engine::TypeInfo& Type() const override { return StaticType(); }

  /// The remembered one, else one found in `scene`, else a new visible object named after T.
  static T* Instance(engine::Scene& scene) {
    if (T* known = _instance.get(); known && known->sceneOrNull() == &scene) return known;
    T* found = scene.FindObjectOfType<T>();
    if (!found) found = &scene.CreateObject(T::StaticType().name).template AddComponent<T>();
    _instance = found;
    return found;
  }

 protected:
  MonoBehaviourSingletion() = default;

 private:
  static engine::Ref<T> _instance;
};

template <class T>
engine::Ref<T> MonoBehaviourSingletion<T>::_instance;

}  // namespace Utils
