#pragma once
// The endless background around the road, drawn from one of several themes ("maps").

#include <cstdint>
#include <vector>

#include "engine/core/Scene.h"

class GameManager;

/// One background theme.
struct BGMaps {
  HW_RECORD(BGMaps);
};

class BGManager : public engine::Component {
  HW_COMPONENT(BGManager, engine::Component)
 public:
  static void DeclareFields(engine::Fields<BGManager>& f);

  engine::Vec3 backgroundOffset{0, 0, 0};  ///< added to the grid's base point
  std::vector<BGMaps> maps;                ///< the themes
  engine::Ref<GameManager> gm;             ///< set by the game manager
  int32_t mapIndex = 0;                    ///< theme in use, chosen by the game manager
  engine::Ref<engine::Transform> target;   ///< what the grid follows (the cannon)

  /// Hides the items of every tile that stand on the road; nothing before the grid exists.
  void UpdateElements();
};
