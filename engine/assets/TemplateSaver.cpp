/*
 * Turns an object tree into template JSON by recording only what loading would not produce by
 * itself. Each field is saved to JSON and compared with a base: a freshly created component for
 * plain objects, or the matching part of the source template for instances. SaveObject recurses
 * through the tree and hands marked objects to SaveInstance, while references met along the way
 * come back through DescribeReference. The tree, the instance marks and the store are read in
 * place and must not change during a save.
 */
#include "engine/assets/TemplateSaver.h"

#include <unordered_map>
#include <unordered_set>

#include "engine/assets/TemplateStore.h"
#include "engine/core/Layers.h"
#include "engine/core/TypeInfo.h"

namespace engine {
namespace {

// Used while saving default values, where no reference needs a name: each becomes null and nothing
// is reported as a problem.
class NullContext final : public FieldSaveContext {
 public:
  Json DescribeReference(const Object*) override { return nullptr; }
};

// Anything that is not exactly a SceneObject is cast to Component without a check, so reference
// targets must be one or the other.
const SceneObject* OwnerOf(const Object* target) {
  if (&target->Type() == &SceneObject::StaticType()) return static_cast<const SceneObject*>(target);
  return &static_cast<const Component*>(target)->gameObject();
}

// Lives for one save. The set of the tree's objects and the marks are gathered up front, because a
// reference may point at an object that has not been written yet.
class Saver final : public FieldSaveContext {
 public:
  Saver(const SceneObject& root, const TemplateStore* store, const std::vector<InstanceMark>* instances,
        std::vector<std::string>* problems)
      : root_(root), store_(store), problems_(problems) {
    std::vector<const SceneObject*> all;
    CollectTree(root, all);
    tree_.insert(all.begin(), all.end());
    // Keeps pointers to the caller's marks, so that list must outlive the saver.
    if (instances)
      for (const InstanceMark& m : *instances) marks_[m.object] = &m;
  }

  Json SaveObject(const SceneObject& o) {
    // Without a store, or when the store does not have the template, a marked object falls through
    // and is written out in full as ordinary objects.
    if (auto it = marks_.find(&o); it != marks_.end() && store_)
      if (const SceneObject* source = store_->Find(it->second->path)) return SaveInstance(o, *it->second, *source);
    Json j = Json::object();
    j["name"] = o.name();
    // Each value left out here is the one an object has when its key is missing. Component 0 is
    // the Transform, which has its own key, so the component loop below starts at 1.
    if (o.tag() != "Untagged") j["tag"] = o.tag();
    if (o.layer() != 0) j["layer"] = LayerJson(o.layer());
    if (!o.activeSelf()) j["active"] = false;
    Json transform = Differences(o.transform(), Defaults(o.transform().Type()), *this);
    if (!transform.empty()) j["transform"] = std::move(transform);
    Json components = Json::array();
    for (size_t i = 1; i < o.components().size(); ++i) components.push_back(ComponentEntry(*o.components()[i]));
    if (!components.empty()) j["components"] = std::move(components);
    Json children = Json::array();
    for (const Transform* child : o.transform().children()) children.push_back(SaveObject(child->gameObject()));
    if (!children.empty()) j["children"] = std::move(children);
    return j;
  }

  // Tries a path inside the tree first, then a template of the store, and falls back to null with
  // a problem line.
  Json DescribeReference(const Object* target) override {
    const SceneObject* owner = OwnerOf(target);
    const bool isComponent = owner != target;
    // Loading picks an object's first component of a type: only that one can be named.
    const bool nameable = !isComponent || owner->GetComponent(target->Type()) == target;
    if (nameable && tree_.count(owner)) {
      const std::string path = PathOf(*owner);
      // The path is looked up again because names need not be unique: if two siblings share a
      // name, it can lead to the wrong one. It is used only when it finds this very object.
      const Transform* found = root_.transform().Find(path);
      if (found && &found->gameObject() == owner) return path;
    }
    if (nameable && store_) {
      const std::string path = store_->PathOf(*owner);
      if (!path.empty()) return Json{{"template", path}};
    }
    Problem("a reference to " + std::string(isComponent ? target->Type().name + std::string(" on '") : "'") +
            owner->name() + "' cannot be named from this template; it is saved as null");
    return nullptr;
  }

 private:
  // Writes references of a template's objects as their counterparts in a copy of it.
  class Through final : public FieldSaveContext {
   public:
    Through(Saver& outer, const std::unordered_map<const Object*, const Object*>& map) : outer_(outer), map_(map) {}
    Json DescribeReference(const Object* target) override {
      // If a template's field points at its own child, the copy's field points at the copied
      // child. Mapping the first to the second makes both save as the same path, so the field is
      // not taken for a change. Targets outside the map are described as they are.
      auto it = map_.find(target);
      return outer_.DescribeReference(it == map_.end() ? target : it->second);
    }

   private:
    Saver& outer_;
    const std::unordered_map<const Object*, const Object*>& map_;
  };

  // A layer without a name is written as its number; loading accepts either form.
  static Json LayerJson(int layer) {
    const char* name = Layers::NameOf(layer);
    return *name ? Json(name) : Json(layer);
  }

  // The root's own name is not part of the path: the grandchild B under A gives "A/B", and the
  // root gives "". The object must lie under root_, or the walk upwards would run out of parents.
  std::string PathOf(const SceneObject& o) const {
    std::string path;
    for (const SceneObject* at = &o; at != &root_; at = &at->transform().parent()->gameObject())
      path = path.empty() ? at->name() : at->name() + "/" + path;
    return path;
  }

  void Problem(std::string text) {
    if (problems_) problems_->push_back(std::move(text));
  }

  // Field values of a freshly made component of the type: what loading leaves a field at.
  const Json& Defaults(const TypeInfo& type) {
    // Made once per type and kept. The returned reference stays valid as other types are added,
    // since an unordered_map does not move its elements. A type that cannot be created gets an
    // empty base, so all its fields are written.
    auto it = defaults_.find(&type);
    if (it != defaults_.end()) return it->second;
    Json values = Json::object();
    if (type.create) {
      std::unique_ptr<Component> fresh = type.create();
      NullContext none;
      for (const FieldInfo& f : type.Fields()) values[f.name] = f.save(static_cast<const Object*>(fresh.get()), none);
    }
    return defaults_[&type] = std::move(values);
  }

  // Compares the saved JSON forms, not the values in memory, and writes a field that the base does
  // not have.
  static Json Differences(const Component& c, const Json& base, FieldSaveContext& ctx) {
    Json out = Json::object();
    for (const FieldInfo& f : c.Type().Fields()) {
      Json v = f.save(static_cast<const Object*>(&c), ctx);
      auto it = base.find(f.name);
      if (it != base.end() && *it == v) continue;
      // A record loads onto what is there, so only its fields that differ need saying.
      if (f.kind == FieldKind::Record && it != base.end() && it->is_object() && v.is_object()) v = RecordDifferences(v, *it);
      out[f.name] = std::move(v);
    }
    return out;
  }

  // Goes one level deep: {a: 1, b: 2} against {a: 1, b: 3} gives {b: 2}, while a nested record
  // that differs is written whole.
  static Json RecordDifferences(const Json& value, const Json& base) {
    Json out = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      auto b = base.find(it.key());
      if (b != base.end() && *b == it.value()) continue;
      out[it.key()] = it.value();
    }
    return out;
  }

  // The type is written even when no field differs, since the entry is what makes the component
  // exist on loading.
  Json ComponentEntry(const Component& c) {
    Json entry = Differences(c, Defaults(c.Type()), *this);
    entry["type"] = c.Type().name;
    return entry;
  }

  // The copy's part that came from the template is written as the template's path with what
  // differs on the copy's root, then whatever the entry added.
  Json SaveInstance(const SceneObject& o, const InstanceMark& mark, const SceneObject& source) {
    std::unordered_map<const Object*, const Object*> map;
    // The map must be filled before any of the template's fields are saved through it.
    Pair(source, o, map);
    Through through(*this, map);
    NullContext none;

    Json j = Json::object();
    j["instance"] = mark.path;
    // Compared with the template, not with the defaults: if the template's tag was changed back to
    // "Untagged" on the copy, that has to be written, or loading would bring the template's tag
    // back.
    if (o.name() != source.name()) j["name"] = o.name();
    if (o.tag() != source.tag()) j["tag"] = o.tag();
    if (o.layer() != source.layer()) j["layer"] = LayerJson(o.layer());
    if (o.activeSelf() != source.activeSelf()) j["active"] = o.activeSelf();
    Json base = Json::object();
    for (const FieldInfo& f : Transform::StaticType().Fields())
      base[f.name] = f.save(static_cast<const Object*>(&source.transform()), through);
    Json transform = Differences(o.transform(), base, *this);
    if (!transform.empty()) j["transform"] = std::move(transform);

    // Entries match the copy's components of a type in turn, so for each type every component
    // up to the last one with something to say is written, if only as its type.
    const size_t count = o.components().size() - 1;
    // The source is looked up afresh and may have fewer components than when the copy was made, so
    // the smaller count keeps the indexing below in range.
    const size_t copied = std::min(mark.copiedComponents, source.components().size() - 1);
    std::vector<Json> entries(count);
    std::vector<bool> needed(count, false);
    for (size_t i = 0; i < count; ++i) {
      const Component& c = *o.components()[i + 1];
      if (i < copied && &source.components()[i + 1]->Type() == &c.Type()) {
        Json theirs = Json::object();
        const Component& s = *source.components()[i + 1];
        for (const FieldInfo& f : s.Type().Fields()) theirs[f.name] = f.save(static_cast<const Object*>(&s), through);
        entries[i] = Differences(c, theirs, *this);
        // Tested before "type" is put in, because after that no entry is empty.
        needed[i] = !entries[i].empty();
      } else {
        entries[i] = Differences(c, Defaults(c.Type()), *this);
        // The template does not supply this component, so it must be written even with every field
        // at its default.
        needed[i] = true;
      }
      entries[i]["type"] = c.Type().name;
    }
    for (size_t i = count; i-- > 0;) {
      if (!needed[i]) continue;
      // If only the second of two components of a type changed, the first is written as a bare
      // type. Without it, the single entry would be applied to the first component on loading.
      for (size_t k = 0; k < i; ++k)
        if (&o.components()[k + 1]->Type() == &o.components()[i + 1]->Type()) needed[k] = true;
    }
    Json components = Json::array();
    for (size_t i = 0; i < count; ++i)
      if (needed[i]) components.push_back(std::move(entries[i]));
    if (!components.empty()) j["components"] = std::move(components);

    Json children = Json::array();
    const auto& kids = o.transform().children();
    // Copied children are passed over, as loading makes them again from the template; only those
    // the entry added are written.
    for (size_t i = std::min(mark.copiedChildren, kids.size()); i < kids.size(); ++i)
      children.push_back(SaveObject(kids[i]->gameObject()));
    if (!children.empty()) j["children"] = std::move(children);
    (void)none;
    return j;
  }

  // Walks a template and its copy side by side; they have the same shape where the copy is
  // untouched.
  static void Pair(const SceneObject& source, const SceneObject& copy, std::unordered_map<const Object*, const Object*>& map) {
    // Components are paired by position and type, children by position and name. A child that was
    // renamed or moved stays out of the map with everything below it.
    map[&source] = &copy;
    const size_t n = std::min(source.components().size(), copy.components().size());
    for (size_t i = 0; i < n; ++i)
      if (&source.components()[i]->Type() == &copy.components()[i]->Type())
        map[source.components()[i].get()] = copy.components()[i].get();
    const auto& a = source.transform().children();
    const auto& b = copy.transform().children();
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
      if (a[i]->gameObject().name() == b[i]->gameObject().name()) Pair(a[i]->gameObject(), b[i]->gameObject(), map);
  }

  const SceneObject& root_;
  const TemplateStore* store_;
  std::vector<std::string>* problems_;
  std::unordered_set<const SceneObject*> tree_;
  std::unordered_map<const SceneObject*, const InstanceMark*> marks_;
  std::unordered_map<const TypeInfo*, Json> defaults_;
};

}  // namespace

// The root may itself be an instance. With a null `store`, no instances and no references to other
// templates are written; with null `problems`, references that cannot be named become null
// silently.
Json SaveTemplateTree(const SceneObject& root, const TemplateStore* store, const std::vector<InstanceMark>* instances,
                      std::vector<std::string>* problems) {
  return Saver(root, store, instances, problems).SaveObject(root);
}

}  // namespace engine
