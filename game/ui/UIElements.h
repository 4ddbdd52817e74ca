#pragma once
// The widget references of the interface, filled in the interface template.

#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

class UIWorldObjectFollower;
class FillerBar;
class UIStages;
namespace Utils::UI {
class CoinSpawner;
}

struct UIElements {
  HW_RECORD(UIElements);

  engine::Ref<UIWorldObjectFollower> energyBarParent;  ///< holder of the energy bar, follows the cannon
  engine::Ref<FillerBar> energyBar;
  engine::Ref<UIStages> stage;                         ///< stage indicator
  engine::Ref<Utils::UI::CoinSpawner> coinSpawner;     ///< the flying-coin animation
  float maxTriggerBreath = 2.0f;                       ///< least seconds between two shown messages
};
