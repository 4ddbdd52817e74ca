#pragma once
// Ref<T>: the only way to hold on to a scene object or component beyond one call. It tests
// false once its target is destroyed, however long it is kept.

#include <cstdlib>
#include <type_traits>

#include "engine/core/Fields.h"
#include "engine/core/Object.h"

namespace engine {

class SceneObject;

namespace detail {
[[noreturn]] void FailNullRef(const char* typeName);
/// `object` itself when `wanted` is the scene-object type, else its first component of that type.
Object* SelectFrom(SceneObject& object, const TypeInfo& wanted);
}  // namespace detail

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : id_(target ? target->id() : ObjectId{}) {}
  Ref(T& target) : id_(target.id()) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) : id_(other.id()) {}

  /// The target, or nullptr once it is destroyed.
  T* get() const { return static_cast<T*>(Object::Resolve(id_)); }
  explicit operator bool() const { return Object::Resolve(id_) != nullptr; }
  /// Dereferencing an empty or stale reference is a programming error and stops the program
  /// with the type's name, instead of touching freed memory.
  T* operator->() const {
    T* p = get();
    if (!p) detail::FailNullRef(TypeName());
    return p;
  }
  T& operator*() const { return *operator->(); }

  ObjectId id() const { return id_; }
  void Reset() { id_ = {}; }
  bool operator==(const Ref& other) const { return id_ == other.id_; }
  bool operator==(const T* other) const { return get() == other; }

  static const TypeInfo& Type() { return T::StaticType(); }

 private:
  static const char* TypeName() { return T::StaticType().name; }
  ObjectId id_;
};

template <class T>
struct RefHash {
  size_t operator()(const Ref<T>& r) const noexcept { return ObjectIdHash{}(r.id()); }
};

/// References are written as a path inside the same tree ("Body/Muzzle", "" for the root), as
/// {"template": "units/npc_blue.json"} for another template's root, or null.
template <class T>
struct FieldTraits<Ref<T>> {
  static constexpr FieldKind kind = FieldKind::Reference;
  static const TypeInfo& Type() { return T::StaticType(); }

  static Json Save(const Ref<T>& v, FieldSaveContext& ctx) {
    T* target = v.get();
    return target ? ctx.DescribeReference(target) : Json(nullptr);
  }

  static bool Load(Ref<T>& v, const Json& j, FieldLoadContext& ctx, std::string& err) {
    if (j.is_null()) {
      v.Reset();
      return true;
    }
    SceneObject* object = nullptr;
    std::string where;
    if (j.is_string()) {
      where = "object '" + j.get<std::string>() + "'";
      object = ctx.FindInside(j.get<std::string>());
      if (!object) return err = "no " + where + " inside this template", false;
    } else if (j.is_object() && j.contains("template") && j["template"].is_string() && j.size() == 1) {
      const std::string path = j["template"].get<std::string>();
      where = "template '" + path + "'";
      std::string why;
      object = ctx.FindTemplate(path, why);
      if (!object) return err = "cannot use " + where + ": " + why, false;
    } else {
      return err = std::string("expected a path string, {\"template\": path} or null, got ") + JsonTypeName(j), false;
    }
    Object* selected = detail::SelectFrom(*object, Type());
    if (!selected) return err = where + " has no " + Type().name, false;
    v = Ref<T>(static_cast<T*>(selected));
    return true;
  }

  static void Copy(Ref<T>& dst, const Ref<T>& src, const CopyContext& ctx) {
    dst = Ref<T>(static_cast<T*>(ctx.Map(src.get())));
  }
};

}  // namespace engine
