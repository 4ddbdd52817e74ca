#pragma once
// A multiplier gate on the road. Its multiplying and killing come with the road-feature work;
// units already read the two members below.

#include <cstdint>

#include "engine/core/Scene.h"

class NPC;

class NPCMultipliers : public engine::Component {
  HW_COMPONENT(NPCMultipliers, engine::Component)
 public:
  static void DeclareFields(engine::Fields<NPCMultipliers>& f);

  int32_t multiplyValue = 2;  ///< the gate's factor
  bool isKillerGate = false;  ///< kills instead of multiplying

  /// Copies `clone` up to the gate's factor, as a sequence the touching unit runs.
  engine::Sequence MultiplyAllied(engine::Ref<NPC> clone);
};
