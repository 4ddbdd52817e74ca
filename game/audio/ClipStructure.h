#pragma once
// ClipStructure: one entry of a RandomSFXData list, optionally with the source settings to
// play it with.

#include <cstdint>

#include "engine/audio/AudioClip.h"
#include "engine/core/Fields.h"

struct ClipStructure {
  HW_RECORD(ClipStructure);

  engine::AssetRef<engine::AudioClip> clip;
  bool overrideSettings = false;  ///< apply the settings below to the source before playing
  bool loop = false;
  float volume = 1.0f;
  float pitch = 1.0f;
  float spatialBlend = 0.0f;      ///< 0 flat 2D, 1 fully positional
  float spread = 0.0f;            ///< degrees
  float minDistance = 1.0f;
  float maxDistance = 500.0f;
  int32_t priority = 128;
};
