#pragma once
// Base of components of which the game keeps exactly one: the first one created registers itself,
// a later one destroys its own scene object, and Instance finds (or makes) the one in use.

#include <string>

#include "engine/core/Scene.h"

template <class E>
class GenericSingleton : public engine::Component {
 public:
  static const engine::TypeInfo& StaticType() {
    static const engine::TypeInfo info = [] {
      engine::TypeInfo t;
      t.name = "GenericSingleton";
      t.base = &engine::Component::StaticType();
      t.declareOwnFields = &engine::detail::DeclareOwnFieldsOf<GenericSingleton<E>>;
      t.isComponent = true;
      return t;
    }();
    return info;
  }
  const engine::TypeInfo& Type() const override { return StaticType(); }
  static void DeclareFields(engine::Fields<GenericSingleton<E>>& f) { f.Add("dontDestroy", &GenericSingleton::dontDestroy); }

  /// The registered instance of `scene`: the one registered, else the first found in the scene,
  /// else a new one on a hidden object that no search lists and no unload removes.
  static E* Instance(engine::Scene& scene) {
    if (E* known = Find(scene)) return known;
    engine::SceneObject& holder = scene.CreateObject(E::StaticType().name);
    holder.SetHidden(true);
    E& made = holder.AddComponent<E>();  // its creation hook registers it
    instance = &made;
    return &made;
  }

  /// The registered instance of `scene`, else the first found in it, else null: never makes one,
  /// for components that can do without it (a gate in a scene that is not the game's).
  static E* Find(engine::Scene& scene) {
    if (E* registered = instance.get(); registered && registered->sceneOrNull() == &scene) return registered;
    E* found = scene.FindObjectOfType<E>();
    if (found) instance = found;
    return found;
  }

  /// Registration. Final: every singleton registers the same way.
  void Awake() final {
    E* self = static_cast<E*>(this);
    E* registered = instance.get();
    if (!registered || registered->sceneOrNull() != sceneOrNull()) {
      instance = self;
      if (dontDestroy) gameObject().SetDontDestroyOnLoad(true);
    } else if (registered != self) {
      scene().Destroy(gameObject());  // the first one wins
    }
  }

  static engine::Ref<E> instance;  ///< the registered one; tests false once it is destroyed

 protected:
  GenericSingleton() = default;

 private:
  bool dontDestroy = false;  ///< survive scene unloads
};

template <class E>
engine::Ref<E> GenericSingleton<E>::instance;
