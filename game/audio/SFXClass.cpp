/*
 * Binds a name to each sound member of the record; shoot is registered as a whole list, the others
 * as single SoundClass records.
 */
#include "game/audio/SFXClass.h"

void SFXClass::DeclareFields(engine::Fields<SFXClass>& f) {
  f.Add("shoot", &SFXClass::shoot);
  f.Add("explosion", &SFXClass::explosion);
  f.Add("gameover", &SFXClass::gameover);
  f.Add("clickUI", &SFXClass::clickUI);
  f.Add("openUI", &SFXClass::openUI);
  f.Add("starPop", &SFXClass::starPop);
  f.Add("win", &SFXClass::win);
  f.Add("warning", &SFXClass::warning);
  f.Add("giantFull", &SFXClass::giantFull);
  f.Add("coinDling", &SFXClass::coinDling);
}
