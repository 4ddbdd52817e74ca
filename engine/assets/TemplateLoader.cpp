/*
 * Turns one parsed JSON document into a tree of objects and gathers the errors it finds instead of
 * stopping at the first. BuildObject walks the JSON from the root, creating objects, copying
 * instances and queueing each transform and component with a pointer to its JSON; the queues are
 * then drained to load fields, when any object can be looked up. Errors go to one shared list, and
 * the tree is handed over only if that list has not grown. The document must stay alive and
 * unchanged throughout, since the queues point into it.
 */
#include "engine/assets/TemplateLoader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <unordered_map>

#include "engine/assets/AssetStore.h"
#include "engine/core/Layers.h"
#include "engine/core/TypeInfo.h"

namespace engine {
namespace {

// These lists decide which keys are accepted and also supply the text of the error for an unknown
// one. A key handled in BuildObject but absent here would still be reported as unknown.
constexpr const char* kObjectKeys[] = {"name", "tag", "layer", "active", "transform", "components", "children", "instance"};
constexpr const char* kTransformKeys[] = {"position", "rotation", "scale"};

std::string KeyList(const char* const* begin, const char* const* end) {
  std::string s;
  for (auto it = begin; it != end; ++it) s += (s.empty() ? "" : ", ") + std::string(*it);
  return s;
}

std::string Quoted(const Json& j) { return j.is_string() ? "'" + j.get<std::string>() + "'" : j.dump(); }

// The casts matter: std::tolower is undefined for a negative char, which a non-ASCII byte can be.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Counts levels, the object itself included, so an object without children has height 1.
int TreeHeight(const SceneObject& o) {
  int h = 0;
  for (const Transform* c : o.transform().children()) h = std::max(h, TreeHeight(c->gameObject()));
  return h + 1;
}

// Counts the object itself too, so the result can be added directly to the size of the tree that
// will receive a copy.
size_t TreeSize(const SceneObject& o) {
  size_t n = 1;
  for (const Transform* c : o.transform().children()) n += TreeSize(c->gameObject());
  return n;
}

/// "/batches/0/count" -> "batches[0].count"
std::string PointerToField(std::string_view pointer) {
  std::string out;
  while (!pointer.empty()) {
    // Each round starts at a slash, which is dropped before the part up to the next slash is cut
    // off.
    pointer.remove_prefix(1);
    const size_t slash = pointer.find('/');
    std::string part(pointer.substr(0, slash));
    pointer = slash == std::string_view::npos ? std::string_view{} : pointer.substr(slash);
    // "~1" is decoded before "~0", so that "~01" comes out as "~1". The other way round it would
    // first become "~1" and then "/".
    for (size_t at; (at = part.find("~1")) != std::string::npos;) part.replace(at, 2, "/");
    for (size_t at; (at = part.find("~0")) != std::string::npos;) part.replace(at, 2, "~");
    // The pointer alone does not tell an array index from an object key made of digits, so both
    // are shown in brackets.
    const bool index = !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (index) out += "[" + part + "]";
    else out += (out.empty() ? "" : ".") + part;
  }
  return out;
}

// Holds the state of one build and is good for a single Run, which moves the finished tree out.
// The file name, dependencies and error list are references to the caller's objects and must
// outlive it.
class Loader final : public FieldLoadContext {
 public:
  Loader(const std::string& file, TemplateDependencies& deps, std::vector<TemplateError>& errors)
      : file_(file), deps_(deps), errors_(errors), built_(std::make_unique<BuiltTemplate>()) {}

  std::unique_ptr<BuiltTemplate> Run(const JsonDocument& doc) {
    // The caller's list may already hold errors from elsewhere, so success is judged by whether it
    // grew, not by whether it is empty.
    const size_t before = errors_.size();
    if (!doc.value.is_object()) {
      Error({}, {}, {}, std::string("a template is an object ({ \"name\": ... }), got ") + JsonTypeName(doc.value));
      return nullptr;
    }
    BuildObject(doc.value, nullptr, "", "", 1);
    // All objects and components exist from here on. Loading fields any earlier would make a
    // reference to a later object fail.
    for (const PendingTransform& p : transforms_) LoadTransform(p);
    for (const PendingComponent& p : components_) LoadComponent(p);
    ReportDuplicates(doc);
    // Tested only after every stage has run, so one attempt reports bad structure, bad fields and
    // duplicate keys together. On failure the partial tree stays in built_ and is destroyed with
    // the loader.
    if (errors_.size() != before || !built_->tree.root()) return nullptr;
    built_->tree.Validate();
    return std::move(built_);
  }

  // ---- FieldLoadContext ----
  SceneObject* FindInside(std::string_view path) override {
    // The search starts at the root of the tree, whichever object holds the reference, so the same
    // path means the same object everywhere in the file.
    SceneObject* root = built_->tree.root();
    if (!root) return nullptr;
    Transform* t = root->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
  }
  SceneObject* FindTemplate(std::string_view path, std::string& error) override {
    std::string dataPath;
    return deps_.Dependency(path, dataPath, error);
  }
  std::shared_ptr<const void> LoadAsset(std::string_view kind, std::string_view path, std::string& error) override {
    // Used only as a gate: the resolved path is dropped, and an empty one ends the load with the
    // error it gave. The store is then asked with the normalised path, so "a/x/../b.png" and
    // "a/b.png" arrive as the same name.
    if (AssetStore::ResolvePath(path, error).empty()) return nullptr;
    const std::string normal = std::filesystem::path(path).lexically_normal().generic_string();
    return AssetStore::Load(kind, normal, error);
  }

 private:
  // A transform waiting for its fields. `value` points into the document, while `object` is a copy
  // of the path for messages.
  struct PendingTransform {
    Transform* transform;
    const Json* value;
    std::string object;
  };
  struct PendingComponent {
    Component* component;
    const Json* entry;
    std::string object;
  };
  struct Context {
    std::string pointer;
    std::string object;
    std::string component;
  };

  // Only records the error; each caller decides whether to skip the value, the entry or the whole
  // object.
  void Error(const std::string& object, const std::string& component, const std::string& field, std::string message) {
    errors_.push_back({file_, 0, 0, object, component, field, std::move(message)});
  }

  // Splits a field's nested error ("[1]: expected a number") into field path and message.
  void FieldError(const std::string& object, const std::string& component, const std::string& field,
                  const std::string& inner) {
    // For field "position" and inner "[1]: expected a number", the error names "position[1]" and
    // says "expected a number". Text without such a prefix is kept whole.
    if (!inner.empty() && (inner[0] == '[' || inner[0] == '.')) {
      const size_t colon = inner.find(": ");
      if (colon != std::string::npos) {
        Error(object, component, field + inner.substr(0, colon), inner.substr(colon + 2));
        return;
      }
    }
    Error(object, component, field, inner);
  }

  // Creates the object for `j`, then its components and children, with `depth` 1 for the root. A
  // bad key does not stop it: an object is made regardless, so that everything below it is still
  // checked and reported under a sensible path.
  SceneObject* BuildObject(const Json& j, Transform* parent, const std::string& parentPath, const std::string& pointer,
                           int depth) {
    // The object's own name, for its path, even when other keys are wrong.
    const Json* nameValue = j.contains("name") ? &j["name"] : nullptr;
    const bool named = nameValue && nameValue->is_string();
    std::string name = named ? nameValue->get<std::string>() : "(unnamed)";
    const bool isInstance = j.contains("instance");
    // Provisional for an instance without a name: it ends in "(unnamed)" until the copy exists and
    // its name can be read.
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;

    for (auto it = j.begin(); it != j.end(); ++it)
      if (std::find_if(std::begin(kObjectKeys), std::end(kObjectKeys), [&](const char* k) { return it.key() == k; }) ==
          std::end(kObjectKeys))
        Error(path, {}, it.key(), "unknown key (an object has " + KeyList(std::begin(kObjectKeys), std::end(kObjectKeys)) + ")");
    if (nameValue && !nameValue->is_string())
      Error(path, {}, "name", std::string("expected a string, got ") + JsonTypeName(*nameValue));
    else if (!nameValue && !isInstance)
      Error(path, {}, "name", "every object needs a name");

    SceneObject* object = nullptr;
    std::unordered_map<const TypeInfo*, int> copiedOfType;  // an instance's components, claimed by entries in turn
    if (isInstance) object = BuildInstance(j["instance"], parent, path, depth);
    // Reached for plain objects and also when the instance failed and was reported. An ordinary
    // object then stands in for the copy, so the rest of the entry can still be checked.
    if (!object) object = &built_->tree.Create(name, parent);
    if (named) {
      object->SetName(name);
    } else {
      name = object->name();  // an instance keeps its template's name
      path = parentPath.empty() ? name : parentPath + "/" + name;
    }
    // Recorded once the path is final, so an error about a duplicate key shows the name the object
    // really has.
    contexts_.push_back({pointer, path, {}});

    if (j.contains("tag")) {
      if (j["tag"].is_string()) object->SetTag(j["tag"].get<std::string>());
      else Error(path, {}, "tag", std::string("expected a string, got ") + JsonTypeName(j["tag"]));
    }
    if (j.contains("layer")) LoadLayer(*object, j["layer"], path);
    if (j.contains("active")) {
      if (j["active"].is_boolean()) object->SetActive(j["active"].get<bool>());
      else Error(path, {}, "active", std::string("expected true or false, got ") + JsonTypeName(j["active"]));
    }
    if (j.contains("transform")) {
      if (j["transform"].is_object()) transforms_.push_back({&object->transform(), &j["transform"], path});
      else Error(path, "Transform", {}, std::string("expected an object of position, rotation and scale, got ") +
                                           JsonTypeName(j["transform"]));
    }
    // Entries are taken in list order, which matters for an instance: the position among entries
    // of the same type picks the copied component to override.
    if (j.contains("components")) {
      const Json& list = j["components"];
      if (!list.is_array()) {
        Error(path, {}, "components", std::string("expected a list of components, got ") + JsonTypeName(list));
      } else {
        for (size_t i = 0; i < list.size(); ++i)
          AddComponent(*object, list[i], path, JsonPointerChild(JsonPointerChild(pointer, "components"), i),
                       isInstance, copiedOfType);
      }
    }
    // For an instance these children follow the copied ones. An empty list is accepted even at the
    // deepest level, because only a real child would exceed the limit.
    if (j.contains("children")) {
      const Json& list = j["children"];
      if (!list.is_array()) {
        Error(path, {}, "children", std::string("expected a list of objects, got ") + JsonTypeName(list));
      } else if (!list.empty() && depth >= kMaxTemplateDepth) {
        Error(path, {}, "children", "objects nest more than " + std::to_string(kMaxTemplateDepth) + " deep");
      } else {
        for (size_t i = 0; i < list.size(); ++i) {
          // Tested before each child is made, so the tree stops at the limit instead of passing
          // it. Further siblings would fail the same way, hence the break.
          if (built_->tree.size() >= kMaxTemplateObjects) {
            Error(path, {}, "children", "the template has more than " + std::to_string(kMaxTemplateObjects) + " objects");
            break;
          }
          if (!list[i].is_object()) {
            Error(path, {}, "children[" + std::to_string(i) + "]", std::string("expected an object, got ") + JsonTypeName(list[i]));
            continue;
          }
          BuildObject(list[i], &object->transform(), path, JsonPointerChild(JsonPointerChild(pointer, "children"), i), depth + 1);
        }
      }
    }
    return object;
  }

  // Returns the root of the copy, or nullptr after reporting why. Both limits are tested on the
  // source before copying, so a copy that is too large is never made.
  SceneObject* BuildInstance(const Json& value, Transform* parent, const std::string& path, int depth) {
    if (!value.is_string()) {
      Error(path, {}, "instance", std::string("expected the path of a template, got ") + JsonTypeName(value));
      return nullptr;
    }
    std::string dataPath, why;
    SceneObject* source = deps_.Dependency(value.get<std::string>(), dataPath, why);
    if (!source) {
      Error(path, {}, "instance", "cannot use template '" + value.get<std::string>() + "': " + why);
      return nullptr;
    }
    // `depth` already counts the copy's root, as does TreeHeight, so one is taken off. At depth 3
    // with a limit of 64, a source of height 62 fits (2 + 62 = 64) and one of height 63 is
    // refused.
    if (depth - 1 + TreeHeight(*source) > kMaxTemplateDepth) {
      Error(path, {}, "instance", "with '" + dataPath + "' objects nest more than " + std::to_string(kMaxTemplateDepth) + " deep");
      return nullptr;
    }
    if (built_->tree.size() + TreeSize(*source) > kMaxTemplateObjects) {
      Error(path, {}, "instance", "with '" + dataPath + "' the template has more than " + std::to_string(kMaxTemplateObjects) +
                                     " objects");
      return nullptr;
    }
    std::unordered_map<const Object*, Object*> map;
    SceneObject& copy = built_->tree.Copy(*source, parent, map);
    // The counts are taken from the source, before the entry adds children or components of its
    // own, so saving can tell copied ones from added ones. The 1 taken off is the Transform, which
    // is component 0.
    built_->instances.push_back({&copy, dataPath, source->transform().children().size(), source->components().size() - 1});
    return &copy;
  }

  // A string is only ever looked up as a name, so "3" in quotes does not select layer 3. On error
  // the object keeps the layer it had.
  void LoadLayer(SceneObject& object, const Json& value, const std::string& path) {
    if (value.is_string()) {
      if (auto layer = Layers::FromName(value.get<std::string>())) {
        object.SetLayer(*layer);
        return;
      }
      std::string names;
      // Layers with an empty name are left out of the list; they can be chosen only by number.
      for (int i = 0; i < Layers::kCount; ++i)
        if (*Layers::NameOf(i)) names += (names.empty() ? "" : ", ") + std::string(Layers::NameOf(i));
      Error(path, {}, "layer", "unknown layer " + Quoted(value) + " (layers: " + names + ")");
      return;
    }
    // The range is tested on 64 bits before narrowing, since 4294967296 cut to a 32-bit int would
    // pass as layer 0. A number written as 2.0 is not an integer here and is refused.
    if (value.is_number_integer() && value.get<int64_t>() >= 0 && value.get<int64_t>() < Layers::kCount) {
      object.SetLayer(static_cast<int>(value.get<int64_t>()));
      return;
    }
    Error(path, {}, "layer", "expected a layer name or a number from 0 to " + std::to_string(Layers::kCount - 1) + ", got " +
                                 (value.is_number() ? value.dump() : std::string(JsonTypeName(value))));
  }

  // Finds or creates the component an entry speaks of and queues the entry for LoadComponent. A
  // faulty entry is reported and dropped without affecting the others in the list.
  void AddComponent(SceneObject& object, const Json& entry, const std::string& path, const std::string& pointer,
                    bool isInstance, std::unordered_map<const TypeInfo*, int>& copiedOfType) {
    if (!entry.is_object()) {
      Error(path, {}, "components", std::string("expected a component ({ \"type\": ... }), got ") + JsonTypeName(entry));
      return;
    }
    if (!entry.contains("type") || !entry["type"].is_string()) {
      Error(path, {}, "components", entry.contains("type") ? "a component's \"type\" is the name of its class, got " +
                                                                  std::string(JsonTypeName(entry["type"]))
                                                            : "a component entry needs a \"type\"");
      return;
    }
    const std::string typeName = entry["type"].get<std::string>();
    // Recorded before the type is looked up, so a duplicate key is credited to this entry even if
    // its type turns out to be unknown.
    contexts_.push_back({pointer, path, typeName});
    const TypeInfo* type = TypeRegistry::Find(typeName);
    if (!type) {
      std::string hint;
      for (const TypeInfo* t : TypeRegistry::All())
        if (EqualsIgnoringCase(t->name, typeName)) hint = std::string(" (did you mean '") + t->name + "'?)";
      Error(path, typeName, {}, "unknown component type" + hint);
      return;
    }
    if (type == &Transform::StaticType()) {
      Error(path, typeName, {}, "every object has its Transform; set it with the object's \"transform\" key");
      return;
    }
    if (!type->isComponent || !type->create) {
      Error(path, typeName, {}, "an abstract type cannot be added");
      return;
    }
    Component* component = nullptr;
    if (isInstance) {
      // The n-th entry of a type overrides the n-th component of that type in the copy.
      int wanted = copiedOfType[type]++;
      for (size_t i = 1; i < object.components().size() && !component; ++i)
        if (&object.components()[i]->Type() == type && wanted-- == 0) component = object.components()[i].get();
    }
    if (!component) component = object.AddComponent(*type);
    if (!component) {
      Error(path, typeName, {}, "could not be added");
      return;
    }
    components_.push_back({component, &entry, path});
  }

  // Loads only the keys that are present, so an instance keeps its template's values for the rest.
  void LoadTransform(const PendingTransform& p) {
    const TypeInfo& type = Transform::StaticType();
    for (auto it = p.value->begin(); it != p.value->end(); ++it) {
      const bool known = std::find_if(std::begin(kTransformKeys), std::end(kTransformKeys),
                                      [&](const char* k) { return it.key() == k; }) != std::end(kTransformKeys);
      const FieldInfo* field = known ? type.FindField(it.key()) : nullptr;
      if (!field) {
        Error(p.object, "Transform", it.key(), "unknown key (a transform has " +
                                                   KeyList(std::begin(kTransformKeys), std::end(kTransformKeys)) + ")");
        continue;
      }
      std::string inner;
      if (!field->load(static_cast<Object*>(p.transform), it.value(), *this, inner)) FieldError(p.object, "Transform", it.key(), inner);
    }
  }

  void LoadComponent(const PendingComponent& p) {
    const TypeInfo& type = p.component->Type();
    for (auto it = p.entry->begin(); it != p.entry->end(); ++it) {
      // Already used by AddComponent to pick the class; it is not a field.
      if (it.key() == "type") continue;
      const FieldInfo* field = type.FindField(it.key());
      if (!field) {
        std::string names;
        for (const FieldInfo& f : type.Fields()) names += (names.empty() ? "" : ", ") + f.name;
        Error(p.object, type.name, it.key(), "unknown field (" + std::string(type.name) + " has " + names + ")");
        continue;
      }
      std::string inner;
      if (!field->load(static_cast<Object*>(p.component), it.value(), *this, inner)) FieldError(p.object, type.name, it.key(), inner);
    }
    std::vector<FieldProblem> problems;
    // Runs after the last key, so a rule that spans several fields sees them all loaded, whatever
    // their order in the file. It runs even when a field failed to load.
    p.component->CheckFields(problems);
    for (FieldProblem& problem : problems) Error(p.object, type.name, problem.field, std::move(problem.message));
  }

  // Credits each duplicate to the innermost entry containing it. For key "count" at
  // "/components/0/batches/1", both the root's "" and "/components/0" match; the longer one wins,
  // and the rest gives the field "batches[1].count".
  void ReportDuplicates(const JsonDocument& doc) {
    for (const JsonDocument::Duplicate& d : doc.duplicates) {
      const Context* best = nullptr;
      for (const Context& c : contexts_) {
        // The character after the prefix must be a slash or the end, otherwise "/children/1" would
        // also claim what belongs to "/children/10".
        const bool prefix = d.pointer.compare(0, c.pointer.size(), c.pointer) == 0 &&
                            (d.pointer.size() == c.pointer.size() || d.pointer[c.pointer.size()] == '/');
        if (prefix && (!best || c.pointer.size() > best->pointer.size())) best = &c;
      }
      const std::string inside = best ? PointerToField(d.pointer.substr(best->pointer.size())) : PointerToField(d.pointer);
      const std::string field = inside.empty() ? d.key : inside + "." + d.key;
      Error(best ? best->object : "", best ? best->component : "", field, "given twice; say it once");
    }
  }

  const std::string& file_;
  TemplateDependencies& deps_;
  std::vector<TemplateError>& errors_;
  std::unique_ptr<BuiltTemplate> built_;
  std::vector<PendingTransform> transforms_;
  std::vector<PendingComponent> components_;
  std::vector<Context> contexts_;  ///< JSON pointer of each object and component entry, for duplicate keys
};

}  // namespace

// New errors are appended to `errors`, which is not cleared first.
std::unique_ptr<BuiltTemplate> BuildTemplate(const std::string& file, const JsonDocument& doc,
                                             TemplateDependencies& dependencies, std::vector<TemplateError>& errors) {
  return Loader(file, dependencies, errors).Run(doc);
}

}  // namespace engine
