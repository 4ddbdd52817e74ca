#pragma once
#include <array>
#include <cstdint>

#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/render/TextMesh.h"

/// Settings and counter of a breakable wall. Without queue mode every allied unit that walks in
/// pays its damage and dies; with it, the units stay alive and the counter measures how many of
/// them press against the wall at once.
struct HitWall {
  HW_RECORD(HitWall);

  engine::Ref<engine::TextMesh> text;  ///< shows currentHealth
  int32_t health = 20;                 ///< what the wall starts with, and the most it climbs back to
  bool useRange = false;               ///< draw health from range instead
  /// Lowest (first) and one past the highest (second) starting health when useRange is set.
  std::array<int32_t, 2> range{0, 0};
  bool isRequireQueueNpc = false;      ///< queue mode: units survive, and leaving gives a point back
  int32_t currentHealth = 0;           ///< what is left; the wall breaks at 0
};
