/*
 * Binds a name to each setting of one sound, spelled exactly like the member.
 */
#include "game/audio/SoundClass.h"

void SoundClass::DeclareFields(engine::Fields<SoundClass>& f) {
  f.Add("Clip", &SoundClass::Clip);
  f.Add("Volume", &SoundClass::Volume);
  f.Add("Pitch", &SoundClass::Pitch);
  f.Add("SoundChanel", &SoundClass::SoundChanel);
  f.Add("Loop", &SoundClass::Loop);
}
