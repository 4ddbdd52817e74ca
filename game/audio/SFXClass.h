#pragma once
// SFXClass: the game's effect sounds, one record per purpose.

#include <vector>

#include "game/audio/SoundClass.h"

struct SFXClass {
  HW_RECORD(SFXClass);

  std::vector<SoundClass> shoot;  ///< the cannon fires: entry 0 or 1 at random, so at least two
  SoundClass explosion;           ///< a fortress's health reaches exactly zero
  SoundClass gameover;            ///< defeat
  SoundClass clickUI;             ///< button presses
  SoundClass openUI;              ///< the upgrade tabs open
  SoundClass starPop;             ///< stars, played at a rising pitch
  SoundClass win;                 ///< a stage is completed
  SoundClass warning;             ///< the message panel shows a message
  SoundClass giantFull;           ///< the energy bar is full
  SoundClass coinDling;           ///< coins are added
};
