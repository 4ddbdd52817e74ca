/*
 * Builds, copies and updates a tree of prototype objects that it owns in one flat list. Copy and
 * Mirror work in passes: first the objects and components are made or matched, filling a map from
 * source to counterpart and a list of component pairs, then CopyFields copies the values. The map
 * must be complete before any field is copied, because a field may refer to an object further
 * along in the tree. Copy then calls OnCopied on each pair; Mirror does not.
 */
#include "engine/assets/PrototypeTree.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/Log.h"

namespace engine {

void CollectTree(const SceneObject& object, std::vector<const SceneObject*>& out) {
  // Appends to what `out` already holds. A root A with children B and D, and C under B, gives A,
  // B, C, D.
  out.push_back(&object);
  for (const Transform* child : object.transform().children()) CollectTree(child->gameObject(), out);
}

// Create appends a child after its parent, so taking objects from the back meets the children
// first.
PrototypeTree::~PrototypeTree() {
  // Children first, so no transform is left pointing at a freed parent along the way.
  while (!objects_.empty()) objects_.pop_back();
}

SceneObject& PrototypeTree::Create(std::string name, Transform* parent) {
  std::unique_ptr<SceneObject> owned = SceneObject::CreatePrototype(std::move(name));
  SceneObject& object = *owned;
  objects_.push_back(std::move(owned));
  if (parent) object.transform().SetParent(parent, false);
  else if (!root_) root_ = &object;
  else Log::Error("a template has one root; '" + object.name() + "' was made without a parent");
  return object;
}

SceneObject& PrototypeTree::CopyStructure(const SceneObject& source, Transform* parent,
                                          std::unordered_map<const Object*, Object*>& map, Pairs& pairs) {
  SceneObject& copy = Create(source.name(), parent);
  copy.SetTag(source.tag());
  copy.SetLayer(source.layer());
  copy.SetActive(source.activeSelf());
  map[&source] = &copy;
  map[&source.transform()] = &copy.transform();
  pairs.emplace_back(&source.transform(), &copy.transform());
  // Starts at 1: the transform has its own pair above.
  for (size_t i = 1; i < source.components().size(); ++i) {
    const Component& from = *source.components()[i];
    Component* to = copy.AddComponent(from.Type());
    // Without a map entry or a pair, the later passes skip this component.
    if (!to) continue;
    map[&from] = to;
    pairs.emplace_back(&from, to);
  }
  for (const Transform* child : source.transform().children())
    if (!child->gameObject().isDestroyed()) CopyStructure(child->gameObject(), &copy.transform(), map, pairs);
  return copy;
}

void PrototypeTree::CopyFields(const Pairs& pairs, const std::unordered_map<const Object*, Object*>& map) {
  const CopyContext ctx(map);
  for (const auto& [from, to] : pairs)
    for (const FieldInfo& f : from->Type().Fields())
      f.copy(static_cast<Object*>(to), static_cast<const Object*>(from), ctx);
}

SceneObject& PrototypeTree::Copy(const SceneObject& source, Transform* parent,
                                 std::unordered_map<const Object*, Object*>& map) {
  Pairs pairs;
  SceneObject& copy = CopyStructure(source, parent, map, pairs);
  CopyFields(pairs, map);
  const CopyContext ctx(map);
  // A separate loop, so each hook sees the whole copy with its fields set.
  for (const auto& [from, to] : pairs) to->OnCopied(*from, ctx);
  return copy;
}

void PrototypeTree::Free(SceneObject& object) {
  if (&object == root_) {
    Log::Error("the root of a template cannot be freed on its own");
    return;
  }
  // Collected before anything is detached or freed, as the walk reads the objects themselves.
  std::vector<const SceneObject*> doomed;
  CollectTree(object, doomed);
  const std::unordered_set<const SceneObject*> set(doomed.begin(), doomed.end());
  object.transform().SetParent(nullptr, false);
  std::erase_if(objects_, [&set](const std::unique_ptr<SceneObject>& o) { return set.count(o.get()) != 0; });
}

void PrototypeTree::MirrorStructure(SceneObject& target, const SceneObject& source,
                                    std::unordered_map<const Object*, Object*>& map, Pairs& pairs) {
  target.SetName(source.name());
  target.SetTag(source.tag());
  target.SetLayer(source.layer());
  target.SetActive(source.activeSelf());
  map[&source] = &target;
  map[&source.transform()] = &target.transform();
  pairs.emplace_back(&source.transform(), &target.transform());

  // Pointers to the present components, taken before AddComponent can add to the list, so new ones
  // are not matched.
  std::vector<Component*> old;
  for (size_t i = 1; i < target.components().size(); ++i) old.push_back(target.components()[i].get());
  std::vector<bool> oldUsed(old.size(), false);
  std::vector<Component*> keep;
  for (size_t i = 1; i < source.components().size(); ++i) {
    const Component& from = *source.components()[i];
    Component* to = nullptr;
    // The first unused component of the same type wins. With old A, B and source B, B, C, the
    // first B is kept, the second B and C are added, and A stays out of `keep`.
    for (size_t k = 0; k < old.size() && !to; ++k)
      if (!oldUsed[k] && &old[k]->Type() == &from.Type()) {
        oldUsed[k] = true;
        to = old[k];
      }
    if (!to) to = target.AddComponent(from.Type());
    if (!to) continue;
    keep.push_back(to);
    map[&from] = to;
    pairs.emplace_back(&from, to);
  }
  target.ArrangePrototypeComponents(keep);

  // A copy, because Create and Free below change the child list.
  const std::vector<Transform*> oldChildren = target.transform().children();
  std::vector<bool> childUsed(oldChildren.size(), false);
  std::vector<std::pair<SceneObject*, const SceneObject*>> next;
  for (const Transform* child : source.transform().children()) {
    const SceneObject& from = child->gameObject();
    SceneObject* to = nullptr;
    for (size_t k = 0; k < oldChildren.size() && !to; ++k)
      if (!childUsed[k] && oldChildren[k]->gameObject().name() == from.name()) {
        childUsed[k] = true;
        to = &oldChildren[k]->gameObject();
      }
    if (!to) to = &Create(from.name(), &target.transform());
    next.emplace_back(to, &from);
  }
  for (size_t k = 0; k < oldChildren.size(); ++k)
    if (!childUsed[k]) Free(oldChildren[k]->gameObject());
  // Done after the unmatched are freed, so index i counts only children that have a counterpart:
  // source Leg, Arm puts Leg at 0 and Arm at 1.
  for (size_t i = 0; i < next.size(); ++i) next[i].first->transform().SetSiblingIndex(static_cast<int>(i));
  for (auto& [to, from] : next) MirrorStructure(*to, *from, map, pairs);
}

void PrototypeTree::Mirror(const SceneObject& source, std::unordered_map<const Object*, Object*>& map) {
  Pairs pairs;
  // An empty tree has nothing to match, so the first object copied becomes the root.
  if (!root_) {
    CopyStructure(source, nullptr, map, pairs);
  } else {
    MirrorStructure(*root_, source, map, pairs);
  }
  CopyFields(pairs, map);
}

void PrototypeTree::Validate() {
  if (!root_) return;
  std::vector<const SceneObject*> all;
  CollectTree(*root_, all);
  for (const SceneObject* o : all)
    for (const auto& c : o->components()) c->OnValidate();
}

}  // namespace engine
