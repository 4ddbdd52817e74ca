#pragma once
// Named enumerations: templates may give an enum value by name or by number, and the
// inspector shows names. HW_ENUM declares the enum and its name table in one place.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

struct EnumInfo {
  struct Entry {
    std::string name;
    int32_t value;
  };
  std::string typeName;
  std::vector<Entry> entries;

  /// Parses "a, b = 5, c" as written inside an enum's braces.
  EnumInfo(std::string_view type, std::string_view declaration);

  std::optional<int32_t> ValueOf(std::string_view name) const;
  /// The name of a value, or nullptr when the value has none.
  const char* NameOf(int32_t value) const;
  bool IsDeclared(int32_t value) const { return NameOf(value) != nullptr; }
};

/// True for enums declared with HW_ENUM (found through EnumInfoOf by argument lookup).
template <class E, class = void>
struct HasEnumInfo : std::false_type {};
template <class E>
struct HasEnumInfo<E, std::void_t<decltype(EnumInfoOf(E{}))>> : std::true_type {};

template <class E>
std::string EnumName(E value) {
  const char* n = EnumInfoOf(value).NameOf(static_cast<int32_t>(value));
  return n ? std::string(n) : std::to_string(static_cast<int32_t>(value));
}

}  // namespace engine

/// Declares `enum class Name : int32_t { ... }` together with its name table.
#define HW_ENUM(Name, ...)                                                   \
  enum class Name : int32_t { __VA_ARGS__ };                                 \
  inline const ::engine::EnumInfo& EnumInfoOf(Name) {                        \
    static const ::engine::EnumInfo info(#Name, #__VA_ARGS__);               \
    return info;                                                             \
  }
