#pragma once
// Runtime type information for components and serialisable records: the name a template
// uses, the base type (for finding a component by any of its base types), a factory, the
// designer-set fields and which frame hooks a component overrides.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;
struct FieldInfo;

/// Frame hooks a component type overrides; the scene only calls what is overridden.
enum HookBits : uint32_t {
  kHookUpdate = 1u << 0,
  kHookLateUpdate = 1u << 1,
  kHookFixedUpdate = 1u << 2,
  kHookTrigger = 1u << 3,
  kHookApplicationPause = 1u << 4,
  kHookApplicationQuit = 1u << 5,
};

struct TypeInfo {
  using Factory = std::unique_ptr<Component> (*)();
  using FieldDeclarer = void (*)(std::vector<FieldInfo>&);

  const char* name = "";               ///< class name as templates spell it
  const TypeInfo* base = nullptr;      ///< direct base type, nullptr for Component and records
  Factory create = nullptr;            ///< nullptr for abstract types and records
  FieldDeclarer declareOwnFields = nullptr;  ///< adds this type's own fields (not its base's)
  uint32_t hooks = 0;                  ///< HookBits the type overrides
  bool isComponent = false;            ///< false for plain records

  /// True when this type is `other` or derives from it.
  bool IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
      if (t == &other) return true;
    return false;
  }

  /// Base fields first, then own fields, in declaration order. Built on first use, on the
  /// main thread.
  const std::vector<FieldInfo>& Fields() const;
  /// The field of that name (or one of its aliases), or nullptr.
  const FieldInfo* FindField(std::string_view fieldName) const;

 private:
  mutable std::shared_ptr<const std::vector<FieldInfo>> fields_;
};

/// Component types by name, for templates and the inspector. Components add themselves with
/// HW_REGISTER_COMPONENT in their .cpp file.
class TypeRegistry {
 public:
  static void Add(const TypeInfo& type);
  /// The registered component type of that name, or nullptr.
  static const TypeInfo* Find(std::string_view name);
  /// Every registered type, in name order.
  static std::vector<const TypeInfo*> All();
};

}  // namespace engine

#define HW_CONCAT_INNER(a, b) a##b
#define HW_CONCAT(a, b) HW_CONCAT_INNER(a, b)
/// Registers a component type under its class name so templates can name it. Use once, in
/// the type's .cpp file, at namespace scope.
#define HW_REGISTER_COMPONENT(T) \
  [[maybe_unused]] static const bool HW_CONCAT(hwRegistered_, __LINE__) = \
      (::engine::TypeRegistry::Add(T::StaticType()), true)
