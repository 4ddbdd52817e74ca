/*
 * Builds an enum's name table from the source text of its enumerators and searches it in
 * declaration order, by name or by value.
 */
#include "engine/core/Enum.h"

#include <cstdlib>

namespace engine {
namespace {
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}
}  // namespace

// Numbers entries as the language does: "a, b = 5, c" gives 0, 5 and 6, because `next` continues
// from the last explicit value.
EnumInfo::EnumInfo(std::string_view type, std::string_view declaration) : typeName(type) {
  int32_t next = 0;
  while (!declaration.empty()) {
    const size_t comma = declaration.find(',');
    std::string_view item = Trim(declaration.substr(0, comma));
    declaration = comma == std::string_view::npos ? std::string_view{} : declaration.substr(comma + 1);
    // A trailing comma leaves an empty item, which must not use up a number.
    if (item.empty()) continue;
    const size_t eq = item.find('=');
    std::string name(Trim(item.substr(0, eq)));
    if (eq != std::string_view::npos) {
      const std::string number(Trim(item.substr(eq + 1)));
      // Base 0 also accepts hexadecimal, so "0x10" gives 16.
      next = static_cast<int32_t>(std::strtol(number.c_str(), nullptr, 0));
    }
    entries.push_back({std::move(name), next});
    ++next;
  }
}

std::optional<int32_t> EnumInfo::ValueOf(std::string_view name) const {
  for (const Entry& e : entries)
    if (e.name == name) return e.value;
  return std::nullopt;
}

// When several names share a value, the one declared first is returned.
const char* EnumInfo::NameOf(int32_t value) const {
  for (const Entry& e : entries)
    if (e.value == value) return e.name.c_str();
  return nullptr;
}

}  // namespace engine
