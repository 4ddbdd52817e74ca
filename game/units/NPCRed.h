#pragma once
// An enemy soldier or giant (a zombie): walks straight down the road with the odd sideways
// step and never looks for anything; allied feelers find it. It runs with a run clip of its own.

#include "game/units/NPC.h"

class NPCRed : public NPC {
  HW_COMPONENT(NPCRed, NPC)
 public:
  /// The unit's start-up, then a random run clip.
  void Start() override;
  void Update() override;
};
