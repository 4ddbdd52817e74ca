#pragma once
// A multiplier gate on the road.

#include "engine/core/Scene.h"

class NPCMultipliers : public engine::Component {
  HW_COMPONENT(NPCMultipliers, engine::Component)
};
