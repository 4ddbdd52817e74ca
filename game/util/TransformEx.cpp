#include "game/util/TransformEx.h"

#include "engine/core/Scene.h"

engine::Transform& TransformEx::Clear(engine::Transform& transform) {
  engine::Scene* scene = transform.sceneOrNull();
  if (!scene) return transform;
  for (engine::Transform* child : transform.children()) scene->Destroy(child->gameObject());
  return transform;
}

engine::Transform& TransformEx::EnableAll(engine::Transform& transform) {
  // Activating a child may run its OnEnable, which may add children here; walk a snapshot.
  const std::vector<engine::Transform*> children = transform.children();
  for (engine::Transform* child : children) child->gameObject().SetActive(true);
  return transform;
}
