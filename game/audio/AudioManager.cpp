/*
 * Creates two flat sources as children of its own object and plays effects and music through them.
 * Awake must run before the first sound; until then both play calls return without playing. Each
 * play call applies the switch and the master volume anew to the source it uses.
 */
#include "game/audio/AudioManager.h"

HW_REGISTER_COMPONENT(AudioManager);

engine::Ref<AudioManager> AudioManager::instance;
engine::Signal<bool> AudioManager::OnSoundSetEvent;
engine::Signal<> AudioManager::OnSoundChangeEvent;

void AudioManager::DeclareFields(engine::Fields<AudioManager>& f) {
  f.Add("MasterSound", &AudioManager::MasterSound);
  f.Add("Music", &AudioManager::Music);
  f.Add("SFX", &AudioManager::SFX);
}

namespace {
engine::AudioSource& MakePlayer(engine::Scene& scene, engine::Transform& parent, const char* name, bool loop) {
  auto& source = scene.CreateObject(name, &parent).AddComponent<engine::AudioSource>();
  source.playOnAwake = false;
  source.spatialBlend = 0.0f;
  source.loop = loop;
  source.volume = 1.0f;
  return source;
}
}  // namespace

void AudioManager::Awake() {
  if (!instance) instance = this;
  musicPlayer = &MakePlayer(scene(), transform(), "Music Player", true);
  sfxPlayer = &MakePlayer(scene(), transform(), "SFX Player", false);
}

void AudioManager::PlaySFX(const SoundClass& clip, float pitch) {
  engine::AudioSource* source = sfxPlayer.get();
  if (!source) return;
  source->clip = clip.Clip;
  source->mute = !_isSoundOn;
  // With MasterSound 0.5 and a record at 0.8 the source plays at 0.4.
  source->volume = MasterSound * clip.Volume;
  source->pitch = pitch;
  source->panStereo = clip.SoundChanel;
  source->PlayOneShot(clip.Clip, _isSoundOn ? 1.0f : 0.0f);
}

void AudioManager::PlayMusic(const SoundClass& clip) {
  engine::AudioSource* source = musicPlayer.get();
  if (!source) return;
  source->clip = clip.Clip;
  // Music starts even with the switch off, only muted, so ChangeState(true) can make it heard
  // without another PlayMusic.
  source->mute = !_isSoundOn;
  source->volume = MasterSound * clip.Volume;
  source->pitch = clip.Pitch;
  source->loop = clip.Loop;
  source->Play();
}

void AudioManager::ChangeState(bool state) {
  _isSoundOn = state;
  if (engine::AudioSource* music = musicPlayer.get()) music->mute = !state;
}
