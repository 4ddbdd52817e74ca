/*
 * Plays the star sound at a pitch that climbs with each call.
 */
#include "game/ui/StarSoundAnimate.h"

#include "game/audio/AudioManager.h"

HW_REGISTER_COMPONENT(StarSoundAnimate);

void StarSoundAnimate::DeclareFields(engine::Fields<StarSoundAnimate>& f) { f.Add("_pitch", &StarSoundAnimate::_pitch); }

void StarSoundAnimate::PlayWithIncreasingPitch() {
  if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySFX(audio->SFX.starPop, _pitch);
  // Rises even when no sound could play: 1.0, 1.1, 1.2.
  _pitch += 0.1f;
}
