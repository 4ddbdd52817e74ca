#pragma once
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

/// Where the clones of one multiplication appear: one clone per point, in order.
struct SpawnPointOrder {
  HW_RECORD(SpawnPointOrder);

  std::vector<engine::Ref<engine::Transform>> spawnPoints;
};
