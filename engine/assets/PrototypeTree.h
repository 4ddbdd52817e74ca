#pragma once
// The objects of one loaded template, owned together outside any scene. The scene copies them
// with Scene::Instantiate; nothing else holds them by owning pointer.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/SceneObject.h"

namespace engine {

class PrototypeTree {
 public:
  PrototypeTree() = default;
  ~PrototypeTree();
  PrototypeTree(const PrototypeTree&) = delete;
  PrototypeTree& operator=(const PrototypeTree&) = delete;

  /// The first object made, the root of the tree; nullptr while empty.
  SceneObject* root() const { return root_; }
  size_t size() const { return objects_.size(); }

  /// A new empty object under `parent` (an object of this tree), or the root when the tree is empty.
  SceneObject& Create(std::string name, Transform* parent);
  /// Copies `source` and everything below it (a template or a live object) under `parent` (or
  /// as the root), every declared field included; references into the copied part point into
  /// the copy, others stay; each copied component hears OnCopied, as in Scene::Instantiate.
  /// `map` receives each source object and component with its copy.
  SceneObject& Copy(const SceneObject& source, Transform* parent, std::unordered_map<const Object*, Object*>& map);
  /// Frees `object` (not the root) and everything below it at once.
  void Free(SceneObject& object);
  /// Gives this tree the shape and every value of `source`, keeping each object and component
  /// that has a counterpart there, so handles to them stay valid: the root always; a child by
  /// its name (the second "Arm" matches the second "Arm"); a component by its type likewise.
  /// What has no counterpart is freed, what is new is made. `map` receives source -> kept.
  void Mirror(const SceneObject& source, std::unordered_map<const Object*, Object*>& map);
  /// Tells every component its fields were set (Component::OnValidate), parents first.
  void Validate();

 private:
  using Pairs = std::vector<std::pair<const Component*, Component*>>;
  SceneObject& CopyStructure(const SceneObject& source, Transform* parent,
                             std::unordered_map<const Object*, Object*>& map, Pairs& pairs);
  void MirrorStructure(SceneObject& target, const SceneObject& source,
                       std::unordered_map<const Object*, Object*>& map, Pairs& pairs);
  static void CopyFields(const Pairs& pairs, const std::unordered_map<const Object*, Object*>& map);

  std::vector<std::unique_ptr<SceneObject>> objects_;
  SceneObject* root_ = nullptr;
};

/// `object` and everything below it, parents before children.
void CollectTree(const SceneObject& object, std::vector<const SceneObject*>& out);

}  // namespace engine
