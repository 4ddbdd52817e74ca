/*
 * Reads and writes one field of a live component as JSON through the field's own save and load
 * functions. Both directions hand those a SceneFieldContext, which turns paths into objects,
 * templates and assets, and object references back into paths. Writing keeps a copy of the old
 * value to return to when the load refuses the new one.
 */
#include "engine/devtools/FieldEdit.h"

#include <memory>
#include <unordered_map>

#include "engine/assets/AssetStore.h"
#include "engine/assets/TemplateStore.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {

class SceneFieldContext final : public FieldLoadContext, public FieldSaveContext {
 public:
  explicit SceneFieldContext(Scene* scene) : scene_(scene) {}

  // Without a scene no path finds anything.
  SceneObject* FindInside(std::string_view path) override { return scene_ ? scene_->Find(path) : nullptr; }
  SceneObject* FindTemplate(std::string_view path, std::string& error) override {
    TemplateResult t = Templates::Load(path);
    if (!t) error = t.ErrorText();
    return t.root;
  }
  std::shared_ptr<const void> LoadAsset(std::string_view kind, std::string_view path, std::string& error) override {
    return AssetStore::Load(kind, path, error);
  }
  // A component is described by the object it sits on. An object in a template can be named only
  // if it is the template's root and the store knows its path; others, like a null reference,
  // become JSON null.
  Json DescribeReference(const Object* target) override {
    const SceneObject* o = nullptr;
    if (const auto* c = dynamic_cast<const Component*>(target)) o = &c->gameObject();
    else o = dynamic_cast<const SceneObject*>(target);
    if (!o) return nullptr;
    if (o->isPrototype()) {
      const SceneObject* root = &o->transform().root().gameObject();
      const std::string path = Templates::Store().PathOf(*root);
      if (root == o && !path.empty()) return Json{{"template", path}};
      return nullptr;
    }
    return ScenePath(*o);
  }

 private:
  Scene* scene_;
};

}  // namespace

std::string ScenePath(const SceneObject& object) {
  std::string path = object.name();
  // Walks up and puts each parent's name in front: "Muzzle", then "Body/Muzzle", then
  // "Tank/Body/Muzzle".
  for (const Transform* t = object.transform().parent(); t; t = t->parent()) path = t->name() + "/" + path;
  return path;
}

Json GetFieldJson(const Component& owner, const FieldInfo& field) {
  SceneFieldContext ctx(owner.sceneOrNull());
  return field.save(static_cast<const Object*>(&owner), ctx);
}

bool SetFieldJson(Component& owner, const FieldInfo& field, const Json& value, std::string& error) {
  // A value that is not a boolean goes on to the ordinary load below.
  if (field.name == "enabled" && value.is_boolean()) {
    owner.SetEnabled(value.get<bool>());  // through the setter, so OnEnable and OnDisable run
    return true;
  }
  SceneFieldContext ctx(owner.sceneOrNull());
  // A refused value may have been half written: keep an exact copy of what was there (a
  // reference written out as a path might come back as another object of the same name).
  const std::unordered_map<const Object*, Object*> same;
  const CopyContext identity(same);
  std::unique_ptr<Component> backup = owner.Type().create ? owner.Type().create() : nullptr;
  if (backup) field.copy(static_cast<Object*>(backup.get()), static_cast<const Object*>(&owner), identity);
  std::string why;
  if (!field.load(static_cast<Object*>(&owner), value, ctx, why)) {
    if (backup) field.copy(static_cast<Object*>(&owner), static_cast<const Object*>(backup.get()), identity);
    error = std::string(owner.Type().name) + "." + field.name + ": " + why;
    return false;
  }
  // Runs only after a successful load, so the component can rebuild what it derives from its
  // fields, as Transform does with its cached world values.
  owner.OnValidate();
  return true;
}

}  // namespace engine
