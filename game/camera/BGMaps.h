#pragma once
#include <vector>

#include "engine/core/Fields.h"
#include "game/camera/BGItems.h"
#include "game/camera/BGTile.h"

/// One background theme: the tiles the ground is made of and what may stand on them.
struct BGMaps {
  HW_RECORD(BGMaps);

  std::vector<BGTile> tiles;
  std::vector<BGItems> items;
};
