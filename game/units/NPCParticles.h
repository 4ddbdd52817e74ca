#pragma once
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/render/ParticleSystem.h"

/// Effects of a unit, set on its template.
struct NPCParticles {
  HW_RECORD(NPCParticles);

  engine::Ref<engine::ParticleSystem> takeDamage;  ///< burst template, shown where the unit is hit
  engine::Ref<engine::ParticleSystem> coinPop;     ///< burst template, shown where it turns into coins
};
