#pragma once
// SceneObject: a named thing in the scene with a tag, a physics layer, an active flag, a
// Transform and components. Objects are owned by their scene (or, for the objects of a loaded
// template, by the template); everyone else holds Ref<SceneObject>.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/TypeInfo.h"

namespace engine {

class Scene;
class Transform;

class SceneObject final : public Object {
 public:
  static const TypeInfo& StaticType();
  const TypeInfo& Type() const override { return StaticType(); }

  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name);
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag);
  bool CompareTag(const std::string& tag) const { return tag_ == tag; }
  /// Physics layer index (see LayerMask in engine/physics); 0 is "Default".
  int layer() const { return layer_; }
  void SetLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  /// Active, and every parent active too.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Activates or deactivates the object; components below it get OnEnable/OnDisable, and the
  /// sequences owned by components of a deactivated subtree stop.
  void SetActive(bool active);

  /// Not listed by the inspector or by scene searches, and kept when the scene is unloaded.
  bool hidden() const { return hidden_; }
  void SetHidden(bool hidden) { hidden_ = hidden; }
  /// Survives Scene::UnloadAll (the root of the object decides for its whole tree).
  bool dontDestroyOnLoad() const { return persistent_; }
  void SetDontDestroyOnLoad(bool value) { persistent_ = value; }

  Transform& transform() const { return *transform_; }
  /// The scene that owns the object, or nullptr for an object of a loaded template.
  Scene* scene() const { return scene_; }
  bool isPrototype() const { return scene_ == nullptr; }
  /// Marked by Destroy and waiting for the end-of-frame sweep.
  bool isDestroyed() const { return destroyed_; }

  template <class T> T& AddComponent();
  /// Adds a component by its runtime type; nullptr (and an error) for a type with no factory.
  Component* AddComponent(const TypeInfo& type);

  template <class T> T* GetComponent() const { return static_cast<T*>(GetComponent(T::StaticType())); }
  Component* GetComponent(const TypeInfo& type) const;
  template <class T> void GetComponents(std::vector<T*>& out) const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;
  Component* GetComponentInChildren(const TypeInfo& type, bool includeInactive) const;
  Component* GetComponentInParent(const TypeInfo& type) const;

  /// Components in the order they were added; [0] is the Transform.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  /// Builds an object outside any scene, for a template. Components added to it get no hooks.
  static std::unique_ptr<SceneObject> CreatePrototype(std::string name);
  /// Template objects only, for a template reloading in place: keeps `keep` (components of this
  /// object) in that order after the Transform and frees every other component at once.
  /// Returns false, changing nothing, on a scene object or a component that is not this one's.
  bool ArrangePrototypeComponents(const std::vector<Component*>& keep);

 private:
  friend class Scene;
  friend class Transform;
  friend class Component;

  /// `componentSlots`: room made at once for that many components, the Transform included.
  SceneObject(Scene* scene, std::string name, size_t componentSlots = 1);
  void AttachComponent(std::unique_ptr<Component> component, const TypeInfo& type);
  void RefreshActiveInHierarchy(bool parentActive);
  /// The one place activeInHierarchy_ changes: its components keep a copy for the frame's dispatch.
  void SetActiveInHierarchy(bool value);

  Scene* scene_ = nullptr;            ///< owner; nullptr for prototypes
  std::string name_;                  ///< as set, also indexed by the scene
  std::string tag_ = "Untagged";      ///< compared exactly
  int layer_ = 0;                     ///< physics layer index
  bool activeSelf_ = true;            ///< own active flag
  bool activeInHierarchy_ = true;     ///< cached: own flag and every parent's
  bool hidden_ = false;               ///< hidden from searches and the inspector
  bool persistent_ = false;           ///< survives UnloadAll
  bool destroyed_ = false;            ///< Destroy was called
  bool dying_ = false;                ///< inside the sweep: about to be freed
  uint64_t serial_ = 0;               ///< creation order within the scene
  uint64_t nameSerial_ = 0;           ///< its place in the scene's list of its name
  size_t storeIndex_ = 0;             ///< position in the owning store, for O(1) removal
  Transform* transform_ = nullptr;    ///< == components_[0]
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine

#include "engine/core/SceneObject.inl"
