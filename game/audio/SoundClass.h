#pragma once
// SoundClass: one sound as the designers set it on the audio manager's template.

#include "engine/audio/AudioClip.h"
#include "engine/core/Fields.h"

struct SoundClass {
  HW_RECORD(SoundClass);

  engine::AssetRef<engine::AudioClip> Clip;  ///< the sound
  float Volume = 1.0f;                       ///< multiplied with the manager's MasterSound
  float Pitch = 1.0f;                        ///< for music; effects take their pitch from the caller
  float SoundChanel = 0.0f;                  ///< stereo pan of effects, -1 full left .. 1 full right
  bool Loop = false;                         ///< whether music loops
};
