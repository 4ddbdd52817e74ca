/*
 * Translates between layer indices and names through one table, indexing it directly one way and
 * scanning it the other.
 */
#include "engine/core/Layers.h"

#include <initializer_list>

namespace engine::Layers {
namespace {
// Slots 10 to 31 are null, so both lookups test the pointer first.
constexpr const char* kNames[kCount] = {
    "Default", "Allied", "Enemies", "EnemyGiant", "AlliedGiant", "Water", "UI", "Ignore Raycast", "Obstacles", "Pickups",
};
}  // namespace

const char* NameOf(int layer) {
  if (layer < 0 || layer >= kCount || !kNames[layer]) return "";
  return kNames[layer];
}

std::optional<int> FromName(std::string_view name) {
  for (int i = 0; i < kCount; ++i)
    if (kNames[i] && name == kNames[i]) return i;
  return std::nullopt;
}

}  // namespace engine::Layers
