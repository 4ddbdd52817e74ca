#pragma once
// Named physics layers. A scene object's layer is an index into this table; templates name
// layers, physics masks combine them.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace engine {

namespace Layers {
inline constexpr int kCount = 32;
inline constexpr int Default = 0;
inline constexpr int Allied = 1;
inline constexpr int Enemies = 2;
inline constexpr int EnemyGiant = 3;
inline constexpr int AlliedGiant = 4;
inline constexpr int Water = 5;
inline constexpr int UI = 6;
inline constexpr int IgnoreRaycast = 7;
inline constexpr int Obstacles = 8;
inline constexpr int Pickups = 9;

/// "Default", "Enemies", ... for a layer index; "" for an unnamed one.
const char* NameOf(int layer);
/// The index of a named layer (exact, case included).
std::optional<int> FromName(std::string_view name);
}  // namespace Layers

/// A set of layers, one bit each.
struct LayerMask {
  uint32_t bits = 0;
  static LayerMask Of(std::initializer_list<int> layers) {
    LayerMask m;
    for (int l : layers) m.bits |= 1u << l;
    return m;
  }
  static LayerMask All() { return {0xffffffffu}; }
  bool Contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
};

}  // namespace engine
