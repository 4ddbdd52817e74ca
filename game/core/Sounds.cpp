/*
 * Passes the game core's sound and vibration requests on to the audio code, or turns them into
 * empty functions when the audio header cannot be found at compile time. Callers use the same
 * functions either way.
 */
#include "game/core/Sounds.h"

#if __has_include("game/audio/AudioManager.h")
#include "game/audio/AudioManager.h"
#include "game/audio/Vibration.h"
#define HORDEWAY_HAS_AUDIO 1
#endif

namespace Sounds {

#if HORDEWAY_HAS_AUDIO
void PlayCoin() {
  // Without a live audio manager the request is dropped silently.
  if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySFX(audio->SFX.coinDling, 1.0f);
}
void PlayWin() {
  if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySFX(audio->SFX.win, 1.0f);
}
void PlayGameOver() {
  if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySFX(audio->SFX.gameover, 1.0f);
}
void InitVibration(engine::Scene& scene) { Vibration::Init(scene); }
void Vibrate(int64_t milliseconds) { Vibration::Vibrate(milliseconds); }
#else
void PlayCoin() {}
void PlayWin() {}
void PlayGameOver() {}
void InitVibration(engine::Scene&) {}
void Vibrate(int64_t) {}
#endif

}  // namespace Sounds
