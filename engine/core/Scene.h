#pragma once
// Scene: owns every scene object, runs the frame and finds things.
//
// One Tick(dt) is one frame, in this order:
//   1. the clock advances; systems' OnFrameStart (input)
//   2. Start of every component queued before this frame
//   3. as many physics steps as the elapsed game time needs, at fixedDeltaTime each:
//      FixedUpdate, then systems' OnFixedStep (the physics step and its trigger events)
//   4. Update
//   5. sequences whose wait is over (next frame, seconds, conditions)
//   6. LateUpdate, then systems' OnLateFrame
//   7. systems' OnDraw
//   8. sequences waiting for the end of the frame
//   9. due delayed destructions, then the destruction sweep; systems' OnFrameEnd
// Objects created during a frame take part from the next one. Destroy only marks: the object
// and its code stay usable until step 9, where each handle is looked up again, so destroying
// twice, or a parent and its child, is harmless.

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/SerialList.h"
#include "engine/core/SequenceRunner.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

struct SceneOptions {
  float fixedDeltaTime = 0.02f;  ///< seconds per physics step
  uint64_t seed = 0x5eed;        ///< seed of the scene's Random
};

/// An engine module that takes part in the frame (physics, rendering, input). Owned by the scene.
class SceneSystem {
 public:
  explicit SceneSystem(Scene& scene) : scene_(scene) {}
  virtual ~SceneSystem() = default;
  virtual void OnFrameStart() {}
  virtual void OnFixedStep(float /*dt*/) {}
  virtual void OnLateFrame() {}
  virtual void OnDraw() {}
  virtual void OnFrameEnd() {}
  Scene& scene() const { return scene_; }

 private:
  Scene& scene_;
};

class Scene {
 public:
  explicit Scene(SceneOptions options = {});
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // ---- objects -----------------------------------------------------------------------------
  /// A new empty object, active, at the parent's origin (or the world origin).
  SceneObject& CreateObject(std::string name = "GameObject", Transform* parent = nullptr);
  /// Copies a template (or a live object) with every declared field value as it is now; references
  /// into the copied tree point into the copy. The copy is awake before this returns and starts
  /// in the next frame. Local placement is kept, relative to `parent` when given.
  SceneObject& Instantiate(const SceneObject& source, Transform* parent = nullptr);
  /// The same, placed at a world position and rotation.
  SceneObject& Instantiate(const SceneObject& source, const Vec3& position, const Quat& rotation,
                           Transform* parent = nullptr);
  /// Marks a scene object (with its children) or a single component for destruction at the end of
  /// this frame, or after `delaySeconds` of game time. Transforms and template objects are refused.
  void Destroy(Object* object, float delaySeconds = 0.0f);
  void Destroy(Object& object, float delaySeconds = 0.0f) { Destroy(&object, delaySeconds); }
  template <class T>
  void Destroy(const Ref<T>& ref, float delaySeconds = 0.0f) {
    if (T* t = ref.get()) Destroy(static_cast<Object*>(t), delaySeconds);
  }
  /// Destroys every root object not marked dontDestroyOnLoad or hidden (at the end of the frame).
  void UnloadAll();

  // ---- finding ------------------------------------------------------------------------------
  /// The first active, visible object with that name, in creation order; a name with '/' is a
  /// path from a root object ("Canvas/Panel/Button").
  SceneObject* Find(std::string_view nameOrPath) const;
  /// Every object with that name, in creation order.
  void FindAllByName(std::string_view name, std::vector<SceneObject*>& out, bool includeInactive = false) const;
  /// Components of type T (or derived), in creation order, from an index kept per type.
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    return static_cast<T*>(FindFirstOfType(T::StaticType(), includeInactive));
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    ForEachOfType(T::StaticType(), includeInactive, [&](Component& c) { out.push_back(static_cast<T*>(&c)); });
    return out;
  }
  /// Visits components of type T without allocating.
  template <class T, class Fn>
  void ForEachObjectOfType(Fn&& fn, bool includeInactive = false) const {
    const ComponentList* list = TypeList(T::StaticType());
    if (!list) return;
    const size_t n = list->size();  // components added by fn are not visited
    for (size_t i = 0; i < n; ++i) {
      Component* c = (*list)[i];
      if (IsFindable(*c, includeInactive)) fn(static_cast<T&>(*c));
    }
  }
  Component* FindFirstOfType(const TypeInfo& type, bool includeInactive) const;
  void ForEachOfType(const TypeInfo& type, bool includeInactive, const std::function<void(Component&)>& fn) const;
  /// Root objects, in creation order (hidden ones included).
  std::vector<SceneObject*> Roots() const;
  size_t objectCount() const { return objects_.size(); }
  /// Grows whenever an object's tag changes; lets a cache of tagged objects know it is stale.
  uint64_t tagChanges() const { return tagChanges_; }
  /// Grows whenever an object of the scene changes its physics layer.
  uint64_t layerChanges() const { return layerChanges_; }

  // ---- the frame ----------------------------------------------------------------------------
  /// Runs one frame of `dt` unscaled seconds.
  void Tick(float dt);
  bool inTick() const { return inTick_; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  SequenceRunner& sequences() { return sequences_; }

  void SendApplicationPause(bool paused);
  void SendApplicationQuit();

  // ---- systems and services -----------------------------------------------------------------
  /// The scene's system of type S, created (with the scene as its argument) on first use.
  template <class S>
  S& System() {
    auto it = systemIndex_.find(std::type_index(typeid(S)));
    if (it != systemIndex_.end()) return static_cast<S&>(*it->second);
    auto owned = std::make_unique<S>(*this);
    S& ref = *owned;
    systemIndex_[std::type_index(typeid(S))] = owned.get();
    systems_.push_back(std::move(owned));
    return ref;
  }
  template <class S>
  S* FindSystem() const {
    auto it = systemIndex_.find(std::type_index(typeid(S)));
    return it == systemIndex_.end() ? nullptr : static_cast<S*>(it->second);
  }
  /// Platform services the application owns (preferences, input, ...), not owned by the scene.
  template <class T>
  void SetService(T* service) {
    services_[std::type_index(typeid(T))] = service;
  }
  template <class T>
  T* FindService() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }

 private:
  friend class SceneObject;
  friend class Component;
  friend class Transform;

  SceneObject& NewObject(std::string name, Transform* parent, size_t componentSlots);
  void Register(Component& c);
  void OnRenamed(SceneObject& o, const std::string& oldName);
  void AwakeAndEnable(Component& c);
  void DisableAndStop(Component& c);
  void ActivateTree(SceneObject& root);
  void OnActiveChanged(SceneObject& root, bool wasActiveInHierarchy);
  /// Buffers reused from frame to frame; taken and given back in nested order, since hooks run
  /// while one is in use may copy, activate or destroy in turn.
  struct CopyBuffers {
    CopyContext::SortedMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
  };
  template <class T>
  class Scratch {
   public:
    Scratch(std::vector<std::unique_ptr<T>>& stack, size_t& depth) : depth_(depth) {
      if (depth_ == stack.size()) stack.push_back(std::make_unique<T>());
      value_ = stack[depth_++].get();
    }
    ~Scratch() { --depth_; }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    T& operator*() const { return *value_; }

   private:
    size_t& depth_;
    T* value_;
  };
  Scratch<std::vector<SceneObject*>> TreeBuffer() { return Scratch<std::vector<SceneObject*>>(trees_, treeDepth_); }

  SceneObject& CopyTree(const SceneObject& source, Transform* parent, CopyContext::SortedMap& map,
                        std::vector<std::pair<const Component*, Component*>>& pairs);
  void RunStarts();
  void RunFixedStep();
  void Sweep();
  void DestroyNow(SceneObject& root);
  void DestroyComponentNow(Component& c);
  void Compact();
  void Unlist(ComponentList& list, const Component& c);
  const ComponentList* TypeList(const TypeInfo& type) const {
    auto it = byType_.find(&type);
    return it == byType_.end() ? nullptr : &it->second;
  }
  static bool IsFindable(const Component& c, bool includeInactive) {
    return !c.dying_ && !c.owner_->hidden() && (includeInactive || c.ownerActive_);
  }
  template <void (Component::*Hook)()>
  static void Dispatch(const ComponentList& list);

  SceneOptions options_;
  Time time_;
  Random random_;
  SequenceRunner sequences_;
  double fixedAccumulator_ = 0.0;
  bool inTick_ = false;
  int awakeSuspended_ = 0;       ///< > 0 while Instantiate builds a copy: hooks wait for the whole tree

  std::vector<std::unique_ptr<SceneObject>> objects_;  ///< owner; order changes on removal
  std::unordered_map<std::string, SerialList<SceneObject>> byName_;  ///< per name, in the order named
  uint64_t nameSerial_ = 0;  ///< last serial given to an object joining a name's list
  std::unordered_map<const TypeInfo*, ComponentList> byType_;  ///< every base type too
  ComponentList updateList_, lateUpdateList_, fixedUpdateList_, appList_;
  uint64_t registerSerial_ = 0;                ///< last serial given to a registered component
  std::vector<Component*> deadComponents_;     ///< registered components freed by this sweep
  std::vector<ComponentList*> listsWithHoles_;  ///< lists Compact left holes in
  std::vector<Component*> startQueue_;
  std::vector<Component*> starting_;  ///< the start queue being run
  std::vector<ObjectId> destroyQueue_;
  std::vector<ObjectId> destroying_;  ///< the destroy queue being run
  struct TimedDestroy {
    double at;
    ObjectId id;
  };
  std::vector<TimedDestroy> timedDestroys_;
  bool needsCompaction_ = false;
  std::vector<SceneObject*> dyingObjects_;    ///< destroyed this frame, freed by the sweep
  std::vector<SceneObject*> lostComponents_;  ///< owners of components destroyed on their own
  std::vector<SerialList<SceneObject>*> nameLists_;  ///< name lists the sweep left holes in
  std::vector<std::unique_ptr<std::vector<SceneObject*>>> trees_;  ///< TreeBuffer's, by depth
  size_t treeDepth_ = 0;
  std::vector<std::unique_ptr<CopyBuffers>> copies_;  ///< Instantiate's, by depth
  size_t copyDepth_ = 0;
  uint64_t creationSerial_ = 0;
  uint64_t tagChanges_ = 0;
  uint64_t layerChanges_ = 0;

  std::vector<std::unique_ptr<SceneSystem>> systems_;
  std::unordered_map<std::type_index, SceneSystem*> systemIndex_;
  std::unordered_map<std::type_index, void*> services_;
};

}  // namespace engine
