// Template members of SceneObject and Component; included by SceneObject.h only.
#pragma once
#include "engine/core/Transform.h"

namespace engine {

template <class T>
T& SceneObject::AddComponent() {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a component type");
  auto component = std::unique_ptr<T>(new T());
  T& ref = *component;
  AttachComponent(std::move(component), T::StaticType());
  return ref;
}

template <class T>
void SceneObject::GetComponents(std::vector<T*>& out) const {
  for (const auto& c : components_)
    if (c->Type().IsA(T::StaticType()) && !c->dying_) out.push_back(static_cast<T*>(c.get()));
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  return static_cast<T*>(GetComponentInChildren(T::StaticType(), includeInactive));
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  GetComponents(out);
  for (Transform* child : transform_->children()) child->gameObject().GetComponentsInChildren(out, includeInactive);
}

template <class T>
T* SceneObject::GetComponentInParent() const {
  return static_cast<T*>(GetComponentInParent(T::StaticType()));
}

template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return owner_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return owner_->GetComponentInParent<T>();
}

}  // namespace engine
