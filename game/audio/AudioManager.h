#pragma once
// AudioManager: plays the game's effects through one source and owns a second one for music.
// The game manager places it from its template at start; callers reach it as
// AudioManager::instance. The sound switch starts off and is set by the UI manager as soon as
// the interface exists (ChangeState), so nothing is heard before then.

#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/core/Signal.h"
#include "game/audio/MusicClass.h"
#include "game/audio/SFXClass.h"

class AudioManager : public engine::Component {
  HW_COMPONENT(AudioManager, engine::Component)
 public:
  static void DeclareFields(engine::Fields<AudioManager>& f);

  // Designer fields.
  float MasterSound = 1.0f;  ///< master volume factor of both sources
  MusicClass Music;          ///< music records
  SFXClass SFX;              ///< effect records

  /// The first audio manager created (while it lives); a later one runs but is never reached here.
  static engine::Ref<AudioManager> instance;
  /// Declared notification hooks; nothing raises them yet.
  static engine::Signal<bool> OnSoundSetEvent;
  static engine::Signal<> OnSoundChangeEvent;
  engine::Ref<engine::AudioSource> musicPlayer;  ///< child "Music Player", made when created
  engine::Ref<engine::AudioSource> sfxPlayer;    ///< child "SFX Player", made when created
  bool _isSoundOn = false;                       ///< the sound switch
  /// The preference key of the sound switch (1 on, 0 off).
  static constexpr const char* MUSICKEY = "SFX";

  /// Plays an effect on the effect source as a one-shot at `pitch`. The source's volume, pitch
  /// and pan are set first, so they also change effects of earlier calls still ringing. With
  /// the switch off the source is muted and the one-shot plays at volume 0.
  void PlaySFX(const SoundClass& clip, float pitch);
  /// Plays music from its start on the music source.
  void PlayMusic(const SoundClass& clip);
  /// Sets the sound switch. Music follows at once, effects at their next PlaySFX.
  void ChangeState(bool state);

  void Awake() override;
};
