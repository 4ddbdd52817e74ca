#pragma once
// MusicClass: the game's music records. Nothing in the game starts music yet; the list is
// there for designers.

#include <vector>

#include "game/audio/SoundClass.h"

struct MusicClass {
  HW_RECORD(MusicClass);

  std::vector<SoundClass> menu;  ///< menu music
};
