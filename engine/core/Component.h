#pragma once
// Component: a piece of behaviour on a scene object. A component overrides only the hooks it
// needs; the scene calls them in this order and never otherwise:
//
//   Awake        once, when the component exists and its object is first active in the scene
//                (for a template copy: after the whole copy is built, so fields are all set)
//   OnEnable     each time it becomes active and enabled
//   Start        once, before its first FixedUpdate or Update, in the frame after it was
//                created when it was created during a frame
//   FixedUpdate  per physics step of 0.02 s; then the physics step and trigger events
//   Update       per frame
//   LateUpdate   per frame, after the frame's updates and sequences
//   OnDisable    each time it stops being active and enabled, and before OnDestroy
//   OnDestroy    once, at the end of the frame in which it (or its object) was destroyed,
//                if it was ever awake
//
// Apart from that order, OnValidate runs after data set the component's fields: a template
// loading or reloading, the inspector. It runs on template objects too, which have no scene.
//
// Components are created only by SceneObject::AddComponent and by the scene's copying; they are
// owned by their object.

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "engine/core/TypeInfo.h"

namespace engine {

class Collider;
class Random;
class Scene;
class SceneObject;
class Transform;
struct SequenceState;
struct Time;

class Component : public Object {
 public:
  static const TypeInfo& StaticType();
  const TypeInfo& Type() const override { return StaticType(); }
  static void DeclareFields(Fields<Component>& f);

  ~Component() override;

  SceneObject& gameObject() const { return *owner_; }
  Transform& transform() const { return *transform_; }
  const std::string& name() const;
  /// The scene of the object; only objects of a template (prototypes) have none.
  Scene& scene() const {
    if (!scene_) FailNoScene();
    return *scene_;
  }
  Scene* sceneOrNull() const { return scene_; }

  /// The enabled flag of this component; a disabled component gets no frame hooks but its
  /// sequences go on.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  /// Enabled, and its object active in the scene.
  bool isActiveAndEnabled() const;

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;
  bool CompareTag(const std::string& tag) const;

  // Timed sequences and delayed calls owned by this component.
  /// Starts `sequence` and runs it up to its first wait. On a component whose object is not
  /// active in the scene, nothing starts and a warning is logged.
  SequenceId StartSequence(Sequence sequence);
  void StopSequence(SequenceId id);
  void StopAllSequences();
  bool IsSequenceRunning(SequenceId id) const;
  /// Calls `fn` after `seconds` of game time (never before the next frame), as a sequence owned
  /// by this component; `name` lets it be cancelled or asked about.
  SequenceId Invoke(std::string name, std::function<void()> fn, float seconds);
  void CancelInvoke(const std::string& name);
  bool IsInvoking(const std::string& name) const;

  /// The scene's clock and random numbers.
  const Time& time() const;
  Random& random() const;

  // ---- hooks ---------------------------------------------------------------------------
  // Public so the scene can see at compile time which ones a type overrides; game code does
  // not call them.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  /// On a copy made by Scene::Instantiate, after every field of the copied tree is set and
  /// before Awake: carries over run-time state that is not a designer field but that the copy
  /// would otherwise get wrong. `map` turns the source tree's objects into their copies.
  virtual void OnCopied(const Component& /*source*/, const CopyContext& /*map*/) {}
  /// Its fields were just set from data; recompute anything derived from them. Must not
  /// assume a scene: template objects have none.
  virtual void OnValidate() {}
  /// Its fields were just loaded from a template: adds every value it cannot run with (a
  /// negative duration, a list too short), so that loading refuses the template and names the
  /// field. Like OnValidate it must not assume a scene.
  virtual void CheckFields(std::vector<FieldProblem>& /*problems*/) const {}

 protected:
  Component() = default;

 private:
  friend class SceneObject;
  friend class Scene;
  friend class SequenceRunner;

  [[noreturn]] void FailNoScene() const;
  /// Whether the frame's hooks are due: read by the scene's dispatch from the component alone,
  /// so that a frame touches only the components it calls, not their objects too.
  bool runsHooks() const { return started_ && enabled_ && ownerActive_; }

  // The flags first, next to the object's vtable pointer: the dispatch reads both.
  bool ownerActive_ = true;             ///< the owner's activeInHierarchy, kept in step by it
  bool enabled_ = true;                 ///< designer-set enabled flag
  bool awake_ = false;                  ///< Awake has run
  bool enabledNotified_ = false;        ///< OnEnable ran and OnDisable has not yet
  bool started_ = false;                ///< Start has run
  bool startQueued_ = false;            ///< waiting in the scene's start queue
  bool destroyed_ = false;              ///< marked for the end-of-frame sweep
  bool dying_ = false;                  ///< inside the sweep: about to be freed, skipped everywhere
  SceneObject* owner_ = nullptr;        ///< set before the component is handed out
  // The owner's scene and transform, which never change once it is attached: kept here so that
  // a component reaches its transform, clock and scene without a look into its object.
  Scene* scene_ = nullptr;
  Transform* transform_ = nullptr;
  /// Order of registration in its scene (0: never registered); the scene's lists are sorted by
  /// it, which lets a dead component be found in them without looking at the others.
  uint64_t serial_ = 0;
  std::vector<SequenceState*> sequences_;  ///< running sequences this component owns
};

namespace detail {
template <class T>
constexpr uint32_t HookMaskOf() {
  uint32_t m = 0;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kHookUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kHookLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= kHookFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), void (Component::*)(Collider&)> ||
                !std::is_same_v<decltype(&T::OnTriggerStay), void (Component::*)(Collider&)> ||
                !std::is_same_v<decltype(&T::OnTriggerExit), void (Component::*)(Collider&)>)
    m |= kHookTrigger;
  if constexpr (!std::is_same_v<decltype(&T::OnApplicationPause), void (Component::*)(bool)>) m |= kHookApplicationPause;
  if constexpr (!std::is_same_v<decltype(&T::OnApplicationQuit), void (Component::*)()>) m |= kHookApplicationQuit;
  return m;
}

template <class T, class Base>
TypeInfo MakeComponentType(const char* name) {
  TypeInfo t;
  t.name = name;
  t.base = &Base::StaticType();
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
    t.create = []() -> std::unique_ptr<Component> { return std::unique_ptr<Component>(new T()); };
  if constexpr (HasOwnFields<T>::value) t.declareOwnFields = &DeclareOwnFieldsOf<T>;
  t.hooks = HookMaskOf<T>();
  t.isComponent = true;
  return t;
}
}  // namespace detail

}  // namespace engine

/// Inside a component class body: gives it its runtime type. `Name` is how templates name it.
/// Components that have designer fields also declare
///   static void DeclareFields(engine::Fields<Name>& f);
#define HW_COMPONENT(Name, BaseType)                                                      \
 public:                                                                                 \
  static const ::engine::TypeInfo& StaticType() {                                        \
    static const ::engine::TypeInfo info = ::engine::detail::MakeComponentType<Name, BaseType>(#Name); \
    return info;                                                                         \
  }                                                                                      \
  const ::engine::TypeInfo& Type() const override { return StaticType(); }               \
                                                                                         \
 private:

// The templated lookups of Component are defined in SceneObject.h.
