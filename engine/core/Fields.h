#pragma once
// Designer-set fields. A component or record declares each field once:
//
//   void Rigidbody::DeclareFields(engine::Fields<Rigidbody>& f) {
//     f.Add("mass", &Rigidbody::mass);
//     f.Add("isKinematic", &Rigidbody::isKinematic);
//   }
//
// and that one list serves loading from JSON, saving back, validation, copying (with the
// references inside a copied tree pointing into the copy) and the inspector.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Enum.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/TypeInfo.h"

namespace engine {

using Json = nlohmann::json;

class SceneObject;

enum class FieldKind {
  Bool, Int, Float, String, Enum, Vec2, Vec3, Vec4, Quat, Color,
  List, Record, Reference, Asset, Other
};

/// What a field needs from whoever loads it: the template loader, the inspector, a test.
class FieldLoadContext {
 public:
  virtual ~FieldLoadContext() = default;
  /// The object at a '/'-separated path from the root of the tree being loaded ("" or "." is
  /// the root), or nullptr.
  virtual SceneObject* FindInside(std::string_view path) = 0;
  /// The root of another template, by its path under data/. On failure returns nullptr and
  /// says why in `error`.
  virtual SceneObject* FindTemplate(std::string_view path, std::string& error) = 0;
  /// A shared asset of the given kind ("sound", "mesh", "font", "material", ...) by path. On
  /// failure returns nullptr and says why in `error`.
  virtual std::shared_ptr<const void> LoadAsset(std::string_view kind, std::string_view path,
                                                std::string& error) = 0;
};

/// A loaded value a component cannot run with: the field, with its path inside it
/// ("playerShared.playerMovementTransitionTime"), and what it must be.
struct FieldProblem {
  std::string field;
  std::string message;
};

/// What a field needs to be written back.
class FieldSaveContext {
 public:
  virtual ~FieldSaveContext() = default;
  /// How a reference to `target` is written: a path string inside the tree, a
  /// {"template": path} object, or null when it cannot be named.
  virtual Json DescribeReference(const Object* target) = 0;
};

/// Copying a tree: maps each source object to its copy so internal references follow.
class CopyContext {
 public:
  using SortedMap = std::vector<std::pair<const Object*, Object*>>;
  explicit CopyContext(const std::unordered_map<const Object*, Object*>& map) : hashed_(&map) {}
  /// The same from pairs sorted by source, which a scene reuses from copy to copy.
  explicit CopyContext(const SortedMap& sorted) : sorted_(&sorted) {}
  /// The copy of `source` when it was part of the copied tree, else `source` itself.
  Object* Map(Object* source) const {
    if (!source) return nullptr;
    if (sorted_) {
      auto it = std::lower_bound(sorted_->begin(), sorted_->end(), source,
                                 [](const auto& entry, const Object* key) { return entry.first < key; });
      return it != sorted_->end() && it->first == source ? it->second : source;
    }
    auto it = hashed_->find(source);
    return it == hashed_->end() ? source : it->second;
  }

 private:
  const std::unordered_map<const Object*, Object*>* hashed_ = nullptr;
  const SortedMap* sorted_ = nullptr;
};

/// One declared field, with its operations type-erased. `owner` points at the component or
/// record that holds the field.
struct FieldInfo {
  std::string name;
  std::vector<std::string> aliases;  ///< former names still accepted when loading
  FieldKind kind = FieldKind::Other;
  const EnumInfo* enumInfo = nullptr;  ///< for Enum fields, and lists of them
  const TypeInfo* valueType = nullptr; ///< for Reference and Record fields: the target type
  std::function<Json(const void* owner, FieldSaveContext&)> save;
  /// Returns false and fills `error` (with a nested path prefix such as "[2].count: ") on bad data;
  /// on failure the field may be partly written, so loaders work on objects they can discard.
  std::function<bool(void* owner, const Json& value, FieldLoadContext&, std::string& error)> load;
  std::function<void(void* dst, const void* src, const CopyContext&)> copy;
};

const char* JsonTypeName(const Json& j);

// ---- Value traits ------------------------------------------------------------------------
// FieldTraits<V> knows how to save, load and copy a value of type V. Specialise it for new
// field types (assets do so in engine/assets).

template <class V, class Enable = void>
struct FieldTraits;  // undefined: a field of an unsupported type fails to compile here

template <class V>
struct PlainCopy {
  static void Copy(V& dst, const V& src, const CopyContext&) { dst = src; }
};

template <>
struct FieldTraits<bool> : PlainCopy<bool> {
  static constexpr FieldKind kind = FieldKind::Bool;
  static Json Save(const bool& v, FieldSaveContext&) { return v; }
  static bool Load(bool& v, const Json& j, FieldLoadContext&, std::string& err) {
    if (!j.is_boolean()) return err = std::string("expected true or false, got ") + JsonTypeName(j), false;
    v = j.get<bool>();
    return true;
  }
};

template <class I>
struct FieldTraits<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> : PlainCopy<I> {
  static constexpr FieldKind kind = FieldKind::Int;
  static Json Save(const I& v, FieldSaveContext&) { return v; }
  static bool Load(I& v, const Json& j, FieldLoadContext&, std::string& err) {
    using Limits = std::numeric_limits<I>;
    if (j.is_number_unsigned()) {
      const uint64_t u = j.get<uint64_t>();
      if (u > static_cast<uint64_t>(Limits::max())) return err = "number " + j.dump() + " is out of range", false;
      v = static_cast<I>(u);
      return true;
    }
    if (j.is_number_integer()) {
      const int64_t s = j.get<int64_t>();
      if ((std::is_unsigned_v<I> && s < 0) || (std::is_signed_v<I> && (s < static_cast<int64_t>(Limits::min()) ||
                                                                       s > static_cast<int64_t>(Limits::max()))))
        return err = "number " + j.dump() + " is out of range", false;
      v = static_cast<I>(s);
      return true;
    }
    if (j.is_number_float()) {
      const double d = j.get<double>();
      if (d != std::trunc(d)) return err = "expected a whole number, got " + j.dump(), false;
      // max() + 1 is a power of two, exact as a double even where max() itself is not.
      if (d < static_cast<double>(Limits::min()) || d >= static_cast<double>(Limits::max()) + 1.0)
        return err = "number " + j.dump() + " is out of range", false;
      v = static_cast<I>(d);
      return true;
    }
    return err = std::string("expected a whole number, got ") + JsonTypeName(j), false;
  }
};

namespace detail {
/// A JSON number as a finite float; false (with `err`) when it is not a number or does not fit.
bool ToFloat(const Json& j, float& out, std::string& err);
/// A float as the shortest decimal that reads back as the same float, so 0.1f is saved as 0.1.
Json FloatToJson(float v);
}  // namespace detail

template <class F>
struct FieldTraits<F, std::enable_if_t<std::is_floating_point_v<F>>> : PlainCopy<F> {
  static constexpr FieldKind kind = FieldKind::Float;
  static Json Save(const F& v, FieldSaveContext&) {
    if constexpr (std::is_same_v<F, float>) return detail::FloatToJson(v);
    else return v;
  }
  static bool Load(F& v, const Json& j, FieldLoadContext&, std::string& err) {
    if constexpr (std::is_same_v<F, float>) {
      return detail::ToFloat(j, v, err);
    } else {
      if (!j.is_number()) return err = std::string("expected a number, got ") + JsonTypeName(j), false;
      v = j.get<F>();
      if (!std::isfinite(v)) return err = "number " + j.dump() + " is out of range", false;
      return true;
    }
  }
};

template <>
struct FieldTraits<std::string> : PlainCopy<std::string> {
  static constexpr FieldKind kind = FieldKind::String;
  static Json Save(const std::string& v, FieldSaveContext&) { return v; }
  static bool Load(std::string& v, const Json& j, FieldLoadContext&, std::string& err) {
    if (!j.is_string()) return err = std::string("expected a string, got ") + JsonTypeName(j), false;
    v = j.get<std::string>();
    return true;
  }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E> && HasEnumInfo<E>::value>> : PlainCopy<E> {
  static constexpr FieldKind kind = FieldKind::Enum;
  static const EnumInfo* Enum() { return &EnumInfoOf(E{}); }
  static Json Save(const E& v, FieldSaveContext&) {
    const char* n = Enum()->NameOf(static_cast<int32_t>(v));
    return n ? Json(n) : Json(static_cast<int32_t>(v));
  }
  static bool Load(E& v, const Json& j, FieldLoadContext&, std::string& err) {
    if (j.is_string()) {
      auto value = Enum()->ValueOf(j.get<std::string>());
      if (!value) return err = "'" + j.get<std::string>() + "' is not a " + Enum()->typeName + " (" + NamesOf() + ")", false;
      v = static_cast<E>(*value);
      return true;
    }
    if (j.is_number_integer()) {
      // Enumerations are 32-bit integers: undeclared numbers are kept, as designers may rely on them.
      const bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= uint64_t(std::numeric_limits<int32_t>::max())
                                               : j.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                                     j.get<int64_t>() <= std::numeric_limits<int32_t>::max();
      if (!fits) return err = "number " + j.dump() + " is out of range for " + Enum()->typeName, false;
      v = static_cast<E>(j.get<int32_t>());
      return true;
    }
    return err = std::string("expected a ") + Enum()->typeName + " name or number, got " + JsonTypeName(j), false;
  }
  static std::string NamesOf() {
    std::string s;
    for (const auto& e : Enum()->entries) s += (s.empty() ? "" : ", ") + e.name;
    return s;
  }
};

namespace detail {
bool LoadFloats(float* out, int n, const Json& j, std::string& err);
Json SaveFloats(const float* v, int n);
}  // namespace detail

template <>
struct FieldTraits<Vec2> : PlainCopy<Vec2> {
  static constexpr FieldKind kind = FieldKind::Vec2;
  static Json Save(const Vec2& v, FieldSaveContext&) { return detail::SaveFloats(&v.x, 2); }
  static bool Load(Vec2& v, const Json& j, FieldLoadContext&, std::string& err) { return detail::LoadFloats(&v.x, 2, j, err); }
};
template <>
struct FieldTraits<Vec3> : PlainCopy<Vec3> {
  static constexpr FieldKind kind = FieldKind::Vec3;
  static Json Save(const Vec3& v, FieldSaveContext&) { return detail::SaveFloats(&v.x, 3); }
  static bool Load(Vec3& v, const Json& j, FieldLoadContext&, std::string& err) { return detail::LoadFloats(&v.x, 3, j, err); }
};
template <>
struct FieldTraits<Vec4> : PlainCopy<Vec4> {
  static constexpr FieldKind kind = FieldKind::Vec4;
  static Json Save(const Vec4& v, FieldSaveContext&) { return detail::SaveFloats(&v.x, 4); }
  static bool Load(Vec4& v, const Json& j, FieldLoadContext&, std::string& err) { return detail::LoadFloats(&v.x, 4, j, err); }
};
/// Rotations are written as Euler angles in degrees.
template <>
struct FieldTraits<Quat> : PlainCopy<Quat> {
  static constexpr FieldKind kind = FieldKind::Quat;
  static Json Save(const Quat& v, FieldSaveContext&);
  static bool Load(Quat& v, const Json& j, FieldLoadContext&, std::string& err);
};
/// Colours are [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldTraits<Color> : PlainCopy<Color> {
  static constexpr FieldKind kind = FieldKind::Color;
  static Json Save(const Color& v, FieldSaveContext&);
  static bool Load(Color& v, const Json& j, FieldLoadContext&, std::string& err);
};

template <class E>
struct FieldTraits<std::vector<E>> {
  static constexpr FieldKind kind = FieldKind::List;
  static Json Save(const std::vector<E>& v, FieldSaveContext& ctx) {
    Json a = Json::array();
    for (const E& e : v) a.push_back(FieldTraits<E>::Save(e, ctx));
    return a;
  }
  static bool Load(std::vector<E>& v, const Json& j, FieldLoadContext& ctx, std::string& err) {
    if (!j.is_array()) return err = std::string("expected a list, got ") + JsonTypeName(j), false;
    std::vector<E> out(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      std::string inner;
      if (!FieldTraits<E>::Load(out[i], j[i], ctx, inner)) return err = "[" + std::to_string(i) + "]" + Join(inner), false;
    }
    v = std::move(out);
    return true;
  }
  static void Copy(std::vector<E>& dst, const std::vector<E>& src, const CopyContext& ctx) {
    dst.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) FieldTraits<E>::Copy(dst[i], src[i], ctx);
  }
  static std::string Join(const std::string& inner) {
    return (!inner.empty() && (inner[0] == '[' || inner[0] == '.')) ? inner : ": " + inner;
  }
};

template <class E, size_t N>
struct FieldTraits<std::array<E, N>> {
  static constexpr FieldKind kind = FieldKind::List;
  static Json Save(const std::array<E, N>& v, FieldSaveContext& ctx) {
    Json a = Json::array();
    for (const E& e : v) a.push_back(FieldTraits<E>::Save(e, ctx));
    return a;
  }
  static bool Load(std::array<E, N>& v, const Json& j, FieldLoadContext& ctx, std::string& err) {
    if (!j.is_array() || j.size() != N)
      return err = "expected a list of " + std::to_string(N) + " values, got " + (j.is_array() ? std::to_string(j.size()) + " values" : JsonTypeName(j)), false;
    std::array<E, N> out = v;
    for (size_t i = 0; i < N; ++i) {
      std::string inner;
      if (!FieldTraits<E>::Load(out[i], j[i], ctx, inner))
        return err = "[" + std::to_string(i) + "]" + FieldTraits<std::vector<E>>::Join(inner), false;
    }
    v = std::move(out);
    return true;
  }
  static void Copy(std::array<E, N>& dst, const std::array<E, N>& src, const CopyContext& ctx) {
    for (size_t i = 0; i < N; ++i) FieldTraits<E>::Copy(dst[i], src[i], ctx);
  }
};

// ---- Declaring fields -----------------------------------------------------------------------

template <class T>
class Fields;

namespace detail {
template <class T, class = void>
struct HasOwnFields : std::false_type {};
template <class T>
struct HasOwnFields<T, std::void_t<decltype(&T::DeclareFields)>>
    : std::is_same<decltype(&T::DeclareFields), void (*)(Fields<T>&)> {};

/// A plain record: declares fields and is not a scene object or component.
template <class T>
inline constexpr bool IsRecord = HasOwnFields<T>::value && !std::is_base_of_v<Object, T>;

template <class T>
void DeclareOwnFieldsOf(std::vector<FieldInfo>& out);

template <class T>
const TypeInfo& RecordType();

bool LoadRecordFields(const std::vector<FieldInfo>& fields, void* owner, const Json& j,
                      FieldLoadContext& ctx, std::string& err, const char* typeName);
Json SaveRecordFields(const std::vector<FieldInfo>& fields, const void* owner, FieldSaveContext& ctx);
void CopyFields(const std::vector<FieldInfo>& fields, void* dst, const void* src, const CopyContext& ctx);
}  // namespace detail

/// Nested records (EnemyBatch, SoundClass, ...) are JSON objects of their fields.
template <class R>
struct FieldTraits<R, std::enable_if_t<detail::IsRecord<R>>> {
  static constexpr FieldKind kind = FieldKind::Record;
  static const TypeInfo& Type() { return detail::RecordType<R>(); }
  static Json Save(const R& v, FieldSaveContext& ctx) { return detail::SaveRecordFields(Type().Fields(), &v, ctx); }
  static bool Load(R& v, const Json& j, FieldLoadContext& ctx, std::string& err) {
    return detail::LoadRecordFields(Type().Fields(), &v, j, ctx, err, Type().name);
  }
  static void Copy(R& dst, const R& src, const CopyContext& ctx) { detail::CopyFields(Type().Fields(), &dst, &src, ctx); }
};

template <class T>
class Fields {
 public:
  explicit Fields(std::vector<FieldInfo>& out) : out_(out) {}

  /// Declares a field. `member` may belong to T or to one of its bases.
  template <class V, class C>
  Fields& Add(std::string name, V C::*member) {
    static_assert(std::is_base_of_v<C, T>, "the member must belong to the declaring type");
    using Traits = FieldTraits<V>;
    FieldInfo f;
    f.name = std::move(name);
    f.kind = Traits::kind;
    if constexpr (requires { Traits::Enum(); }) f.enumInfo = Traits::Enum();
    if constexpr (requires { Traits::Type(); }) f.valueType = &Traits::Type();
    f.save = [member](const void* owner, FieldSaveContext& ctx) { return Traits::Save(Self(owner)->*member, ctx); };
    f.load = [member](void* owner, const Json& j, FieldLoadContext& ctx, std::string& err) {
      return Traits::Load(Self(owner)->*member, j, ctx, err);
    };
    f.copy = [member](void* dst, const void* src, const CopyContext& ctx) {
      Traits::Copy(Self(dst)->*member, Self(src)->*member, ctx);
    };
    out_.push_back(std::move(f));
    return *this;
  }

  /// A former name of the field declared last, still accepted when loading.
  Fields& Alias(std::string oldName) {
    out_.back().aliases.push_back(std::move(oldName));
    return *this;
  }

 private:
  // Components are passed as Object*, records as pointers to themselves.
  static T* Self(void* p) {
    if constexpr (std::is_base_of_v<Object, T>) return static_cast<T*>(static_cast<Object*>(p));
    else return static_cast<T*>(p);
  }
  static const T* Self(const void* p) {
    if constexpr (std::is_base_of_v<Object, T>) return static_cast<const T*>(static_cast<const Object*>(p));
    else return static_cast<const T*>(p);
  }
  std::vector<FieldInfo>& out_;
};

namespace detail {
template <class T>
void DeclareOwnFieldsOf(std::vector<FieldInfo>& out) {
  Fields<T> f(out);
  T::DeclareFields(f);
}

template <class T>
const TypeInfo& RecordType() {
  static const TypeInfo info = [] {
    TypeInfo t;
    t.name = T::TypeName();
    t.declareOwnFields = &DeclareOwnFieldsOf<T>;
    t.isComponent = false;
    return t;
  }();
  return info;
}
}  // namespace detail

}  // namespace engine

/// Inside a plain serialisable record: names it and declares its field list, which the record's
/// .cpp file defines as `void T::DeclareFields(engine::Fields<T>& f) { ... }`.
#define HW_RECORD(T)                                        \
 public:                                                    \
  static const char* TypeName() { return #T; }              \
  static void DeclareFields(::engine::Fields<T>& fields)
