/*
 * Builds each type's field list on first request, base fields included, and keeps the name table
 * through which registered component types are found.
 */
#include "engine/core/TypeInfo.h"

#include <map>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"

namespace engine {

const std::vector<FieldInfo>& TypeInfo::Fields() const {
  if (!fields_) {
    auto all = std::make_shared<std::vector<FieldInfo>>();
    if (base) *all = base->Fields();
    if (declareOwnFields) declareOwnFields(*all);
    fields_ = std::move(all);
  }
  return *fields_;
}

// Base fields come first, so a base field wins over an own field of the same name or alias.
const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
  for (const FieldInfo& f : Fields()) {
    if (f.name == fieldName) return &f;
    for (const std::string& alias : f.aliases)
      if (alias == fieldName) return &f;
  }
  return nullptr;
}

namespace {
// A static inside the function exists as soon as the first registration needs it, whatever order
// the .cpp files' static objects are initialised in.
std::map<std::string, const TypeInfo*, std::less<>>& Registry() {
  static std::map<std::string, const TypeInfo*, std::less<>> registry;
  return registry;
}
}  // namespace

void TypeRegistry::Add(const TypeInfo& type) {
  auto [it, inserted] = Registry().emplace(type.name, &type);
  // Adding the same type again is silent.
  if (!inserted && it->second != &type)
    Log::Error(std::string("two component types are registered as '") + type.name + "'; templates get the first");
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
  std::vector<const TypeInfo*> out;
  for (auto& [name, type] : Registry()) out.push_back(type);
  return out;
}

}  // namespace engine
