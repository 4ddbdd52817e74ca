#pragma once
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

/// Effects of a unit, set on its template.
struct NPCParticles {
  HW_RECORD(NPCParticles);

  engine::Ref<engine::SceneObject> takeDamage;  ///< burst where the unit is hit
  engine::Ref<engine::SceneObject> coinPop;     ///< coin burst where it turns into coins
};
