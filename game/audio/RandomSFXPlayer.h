#pragma once
// RandomSFXPlayer: plays one sound of its RandomSFXData each time it is enabled (a unit
// spawned or taken from a pool, an effect shown), unless the player switched sound off.

#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "game/audio/RandomSFXData.h"

class RandomSFXPlayer : public engine::Component {
  HW_COMPONENT(RandomSFXPlayer, engine::Component)
 public:
  static void DeclareFields(engine::Fields<RandomSFXPlayer>& f);

  engine::Ref<RandomSFXData> randomSFXData;       ///< the sounds to choose from
  engine::Ref<engine::AudioSource> audioSource;   ///< where to play; the object's own when unset

  void OnEnable() override;
};
