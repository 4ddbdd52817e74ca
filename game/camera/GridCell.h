#pragma once
#include <cstdint>

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

/// One cell of the background grid: its tile and where it sits, in cells from the centre cell.
struct GridCell {
  engine::Ref<engine::Transform> transform;  ///< the tile copy in this cell
  int32_t row = 0;                           ///< along world x
  int32_t column = 0;                        ///< along world z
};
