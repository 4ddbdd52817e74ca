#include "game/audio/RandomSFXPlayer.h"

#include "engine/platform/Prefs.h"
#include "game/audio/AudioManager.h"

HW_REGISTER_COMPONENT(RandomSFXPlayer);

void RandomSFXPlayer::DeclareFields(engine::Fields<RandomSFXPlayer>& f) {
  f.Add("randomSFXData", &RandomSFXPlayer::randomSFXData);
  f.Add("audioSource", &RandomSFXPlayer::audioSource);
}

void RandomSFXPlayer::OnEnable() {
  if (!audioSource) audioSource = GetComponent<engine::AudioSource>();
  // The switch is read from the stored setting itself: these sounds belong to scene objects
  // that may come and go before or after the audio manager.
  const engine::Prefs* prefs = scene().FindService<engine::Prefs>();
  const int soundOn = prefs ? prefs->GetInt(AudioManager::MUSICKEY, 1) : 1;
  if (soundOn == 0 || !randomSFXData || !audioSource) return;
  randomSFXData->PlayRandom(*audioSource, false);
}
