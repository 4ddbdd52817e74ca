#pragma once
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

/// One candidate decoration for a tile's item slots.
struct BGItems {
  HW_RECORD(BGItems);

  engine::Ref<engine::Transform> item;  ///< template root; none leaves the slot empty
  float chance = 100.0f;                ///< percent; 100 is a candidate in every draw
};
