#pragma once
// RandomSFXData: a list of sounds of which one is played at random, shared by the objects that
// name it. It is data: it sits on the root of its own template (data/sounds/*.json), and
// objects refer to it as {"template": "sounds/<name>.json"}.

#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "game/audio/ClipStructure.h"

class RandomSFXData : public engine::Component {
  HW_COMPONENT(RandomSFXData, engine::Component)
 public:
  static void DeclareFields(engine::Fields<RandomSFXData>& f);

  std::vector<ClipStructure> clips;

  /// Plays an entry chosen uniformly at random (with the scene's random numbers) on `source`;
  /// nothing when the list is empty.
  void PlayRandom(engine::AudioSource& source, bool oneShot) const;
  /// Plays entry `index`; an index outside the list plays nothing and is logged.
  void PlayIndex(engine::AudioSource& source, int32_t index, bool oneShot) const;

 private:
  void PlayEntry(engine::AudioSource& source, const ClipStructure& entry, bool oneShot) const;
};
