/*
 * Builds scene objects, keeps their components and passes changes on to the scene that owns them.
 * The constructor puts a Transform in slot 0, and later components go through AttachComponent,
 * which sets their back pointers before registering them. An object with a null scene_ is a
 * template object: the same calls work on it, but nothing is registered, counted or announced.
 * Active state flows from parent to child through RefreshActiveInHierarchy and is copied into each
 * component, while lookups walk the component lists and the Transform tree.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {

const TypeInfo& SceneObject::StaticType() {
  static const TypeInfo info = [] {
    TypeInfo t;
    t.name = "SceneObject";
    return t;
  }();
  return info;
}

// The Transform is wired by hand instead of through AttachComponent, so this constructor never
// passes it to Scene::Register.
SceneObject::SceneObject(Scene* scene, std::string name, size_t componentSlots) : scene_(scene), name_(std::move(name)) {
  components_.reserve(componentSlots);
  auto transform = std::make_unique<Transform>();
  transform->owner_ = this;
  transform->scene_ = scene;
  transform->transform_ = transform.get();
  transform->ownerActive_ = activeInHierarchy_;
  transform->awake_ = true;  // the transform has no behaviour; it is never queued for hooks
  transform->started_ = true;
  transform_ = transform.get();
  components_.push_back(std::move(transform));
}

// The Transform in slot 0 thus goes last; std::vector's own destructor promises no order.
SceneObject::~SceneObject() {
  // Components go last-added first, so none outlives what it was added after.
  while (!components_.empty()) components_.pop_back();
}

// Calls new directly because std::make_unique cannot reach the private constructor.
std::unique_ptr<SceneObject> SceneObject::CreatePrototype(std::string name) {
  return std::unique_ptr<SceneObject>(new SceneObject(nullptr, std::move(name)));
}

bool SceneObject::ArrangePrototypeComponents(const std::vector<Component*>& keep) {
  if (scene_) {
    Log::Error("'" + name_ + "' is in a scene; its components are removed with Scene::Destroy");
    return false;
  }
  // All of `keep` is checked before anything moves, so a refusal leaves the object untouched. With
  // [T, A, B, C] and keep {C, A}, order becomes {3, 1}, the result is [T, C, A] and B is freed.
  std::vector<size_t> order;  // positions in components_, in the order wanted
  order.reserve(keep.size());
  for (Component* c : keep) {
    // 0 means not found: the scan starts at 1, so the Transform is refused too.
    size_t at = 0;
    for (size_t i = 1; i < components_.size() && !at; ++i)
      if (components_[i].get() == c) at = i;
    if (!at || std::find(order.begin(), order.end(), at) != order.end()) {
      Log::Error("'" + name_ + "': a component to keep is not one of its own, or is listed twice");
      return false;
    }
    order.push_back(at);
  }
  std::vector<std::unique_ptr<Component>> arranged;
  arranged.reserve(order.size() + 1);
  arranged.push_back(std::move(components_[0]));
  // Moved-from slots are left null, so the loop below frees just the unlisted components.
  for (size_t at : order) arranged.push_back(std::move(components_[at]));
  // The unlisted are freed here, last-added first, as the destructor does.
  while (!components_.empty()) components_.pop_back();
  components_ = std::move(arranged);
  return true;
}

void SceneObject::SetTag(std::string tag) {
  if (tag == tag_) return;
  tag_ = std::move(tag);
  if (scene_) ++scene_->tagChanges_;
}

void SceneObject::SetLayer(int layer) {
  if (layer == layer_) return;
  layer_ = layer;
  if (scene_) ++scene_->layerChanges_;
}

void SceneObject::SetName(std::string name) {
  if (name == name_) return;
  // The scene indexes objects by name, so it needs the old one to find the entry; name_ is already
  // the new one when it is told.
  std::string old = std::move(name_);
  name_ = std::move(name);
  if (scene_) scene_->OnRenamed(*this, old);
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  const bool wasActive = activeInHierarchy_;
  activeSelf_ = active;
  const Transform* parent = transform_->parent();
  // The whole subtree gets its new flags before the scene is told. Under an inactive parent, only
  // activeSelf_ flips: activeInHierarchy_ stays false and no notification follows.
  RefreshActiveInHierarchy(parent ? parent->gameObject().activeInHierarchy_ : true);
  if (scene_ && wasActive != activeInHierarchy_) scene_->OnActiveChanged(*this, wasActive);
}

void SceneObject::SetActiveInHierarchy(bool value) {
  activeInHierarchy_ = value;
  for (const auto& c : components_) c->ownerActive_ = value;
}

void SceneObject::RefreshActiveInHierarchy(bool parentActive) {
  SetActiveInHierarchy(parentActive && activeSelf_);
  // A child whose own flag is off stays inactive when its parent turns active, and so does
  // everything below it.
  for (Transform* child : transform_->children()) child->gameObject().RefreshActiveInHierarchy(activeInHierarchy_);
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
  if (!type.isComponent || !type.create) {
    Log::Error(std::string("cannot add component '") + type.name + "': it is abstract or not a component");
    return nullptr;
  }
  // Types are compared by address, as each has a single static TypeInfo.
  if (&type == &Transform::StaticType()) {
    Log::Error("an object has exactly one Transform; it cannot be added");
    return nullptr;
  }
  std::unique_ptr<Component> component = type.create();
  Component* raw = component.get();
  AttachComponent(std::move(component), type);
  return raw;
}

void SceneObject::AttachComponent(std::unique_ptr<Component> component, const TypeInfo& /*type*/) {
  Component& c = *component;
  c.owner_ = this;
  c.scene_ = scene_;
  c.transform_ = transform_;
  c.ownerActive_ = activeInHierarchy_;
  // The vector may reallocate here, but `c` stays valid because only the unique_ptrs move.
  components_.push_back(std::move(component));
  if (scene_) scene_->Register(c);
}

// The earliest added match wins, derived types included; components being destroyed are skipped.
Component* SceneObject::GetComponent(const TypeInfo& type) const {
  for (const auto& c : components_)
    if (!c->dying_ && c->Type().IsA(type)) return c.get();
  return nullptr;
}

// Searches depth-first, this object before its children. An inactive object ends its branch, since
// nothing below it can be active.
Component* SceneObject::GetComponentInChildren(const TypeInfo& type, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (Component* c = GetComponent(type)) return c;
  for (Transform* child : transform_->children())
    if (Component* c = child->gameObject().GetComponentInChildren(type, includeInactive)) return c;
  return nullptr;
}

// Starts at this object itself and ignores active flags.
Component* SceneObject::GetComponentInParent(const TypeInfo& type) const {
  for (const Transform* t = transform_; t; t = t->parent())
    if (Component* c = t->gameObject().GetComponent(type)) return c;
  return nullptr;
}

namespace detail {
[[noreturn]] void FailNullRef(const char* typeName) {
  Log::Error(std::string("a Ref<") + typeName + "> was used after its target was destroyed (or was never set)");
  std::abort();
}

Object* SelectFrom(SceneObject& object, const TypeInfo& wanted) {
  if (&wanted == &SceneObject::StaticType()) return &object;
  return object.GetComponent(wanted);
}
}  // namespace detail

}  // namespace engine
