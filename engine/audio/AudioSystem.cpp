/*
 * Shares one audio device among a scene's sources: it pools OpenAL sources, uploads clips to
 * buffers on first use and lists the components that are sounding. Voices leave the pool through
 * AcquireVoice and come back through ReturnVoice. Each frame, OnLateFrame places the listener and
 * syncs changed settings, and OnFrameEnd advances the device and collects finished voices. Several
 * devices can be alive, so the context is made current before OpenAL is called.
 */
#include "engine/audio/AudioSystem.h"

#include <AL/al.h>

#include <algorithm>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/platform/Telemetry.h"

namespace engine {

AudioSystem::AudioSystem(Scene& scene) : SceneSystem(scene) {}

AudioSystem::~AudioSystem() {
  // The scene's objects are gone by now, and with them every source's voices.
  if (!device_) return;
  // Without this the device's destructor would call DeviceClosing on a destroyed system. The pool
  // is deleted before the buffers because OpenAL refuses to delete a buffer still attached to a
  // source.
  std::erase(device_->users_, this);
  device_->MakeCurrent();
  if (!free_.empty()) alDeleteSources(static_cast<ALsizei>(free_.size()), free_.data());
  for (auto& [clip, up] : buffers_) alDeleteBuffers(1, &up.buffer);
}

AudioDevice* AudioSystem::device() {
  // The service is looked up once, even when none is found, so it has to be set before the scene's
  // first sound.
  if (!deviceLooked_) {
    deviceLooked_ = true;
    device_ = scene().FindService<AudioDevice>();
    if (device_) {
      device_->users_.push_back(this);
      // Leave room for other scenes and the odd stream on the same device.
      limit_ = std::clamp(device_->maxSources() - 8, 1, 192);
    }
  }
  return device_;
}

// Tries a pooled source, then a new one up to limit_ (24 on a device with 32), then one taken from
// another sound. The result is in neither free_ nor any voices_, so the caller must record it; 0
// means the sound is dropped.
uint32_t AudioSystem::AcquireVoice(int priority) {
  if (!device()) return 0;
  device_->MakeCurrent();
  if (free_.empty() && created_ < limit_) {
    // Clears any older error, so the check below sees only what alGenSources did.
    alGetError();
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() == AL_NO_ERROR && s != 0) {
      ++created_;
      return s;
    }
    limit_ = created_;  // the device said no: do not ask again
  }
  if (free_.empty()) {
    // Every voice is busy: the oldest sound of a source no more important than this one yields.
    AudioSource* owner = nullptr;
    size_t index = 0;
    uint64_t oldest = UINT64_MAX;
    for (AudioSource* src : active_) {
      // Lower numbers matter more: a request at 128 may take from sources at 128 or 200, not from
      // one at 64.
      if (src->priority < priority) continue;
      for (size_t i = 0; i < src->voices_.size(); ++i)
        if (src->voices_[i].serial < oldest) {
          oldest = src->voices_[i].serial;
          owner = src;
          index = i;
        }
    }
    if (!owner) {
      if (!warnedNoVoice_) Log::Warning("audio: every voice is busy with more important sounds; a sound was dropped");
      warnedNoVoice_ = true;
      return 0;
    }
    // Goes through ReturnVoice, which pushes the source onto free_, so back() below is valid. It
    // may also change active_, hence it waits until the search loop is done.
    owner->ReleaseVoice(index);
  }
  const uint32_t s = free_.back();
  free_.pop_back();
  return s;
}

void AudioSystem::ReturnVoice(uint32_t alSource) {
  device_->MakeCurrent();
  alSourceStop(alSource);
  // Detaches the buffer, so an idle source does not keep it in use.
  alSourcei(alSource, AL_BUFFER, 0);
  free_.push_back(alSource);
}

uint32_t AudioSystem::BufferFor(const std::shared_ptr<AudioClip>& clip) {
  if (!clip || !device()) return 0;
  // Keyed by the clip's address, so a clip played by many sources is uploaded once for this scene.
  if (auto it = buffers_.find(clip.get()); it != buffers_.end()) return it->second.buffer;
  const PcmSound& pcm = clip->sound();
  if (pcm.samples.empty() || (pcm.channels != 1 && pcm.channels != 2)) return 0;
  device_->MakeCurrent();
  alGetError();
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, pcm.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.samples.data(),
               static_cast<ALsizei>(pcm.samples.size() * sizeof(int16_t)), pcm.sampleRate);
  if (const ALenum err = alGetError(); err != AL_NO_ERROR) {
    Log::Warning("audio: cannot upload clip '" + clip->name() + "' (AL error " + std::to_string(err) + ")");
    // A failed upload is not cached, so the next play of the clip tries again.
    alDeleteBuffers(1, &buffer);
    return 0;
  }
  buffers_.emplace(clip.get(), Uploaded{clip, buffer});
  return buffer;
}

void AudioSystem::Activate(AudioSource& source) {
  source.activeIndex_ = static_cast<int>(active_.size());
  active_.push_back(&source);
}

// Removes in constant time by moving the last entry into the gap: taking A from A, B, C leaves C,
// B, and C's index becomes 0. The index is reset last because the source may itself be that last
// entry.
void AudioSystem::Deactivate(AudioSource& source) {
  if (source.activeIndex_ < 0) return;
  const size_t i = static_cast<size_t>(source.activeIndex_);
  active_[i] = active_.back();
  active_[i]->activeIndex_ = static_cast<int>(i);
  active_.pop_back();
  source.activeIndex_ = -1;
}

void AudioSystem::DeviceClosing() {
  Log::Warning("audio: the sound device closed while a scene still used it; that scene is silent now");
  for (AudioSource* src : active_) {
    // Cleared directly, since ReleaseVoice would change active_ under this loop. The OpenAL
    // objects go with the closing context and device.
    src->voices_.clear();
    src->activeIndex_ = -1;
  }
  active_.clear();
  free_.clear();
  buffers_.clear();
  created_ = limit_ = 0;
  device_ = nullptr;  // deviceLooked_ stays set: no other device is picked up
}

void AudioSystem::Report(const SoundPlayed& sound) {
  if (played.HasListeners()) played.Emit(sound);
  if (Telemetry::Events().HasListeners()) {
    Telemetry::Emit("sound", {{"clip", std::string(sound.clip)},
                              {"source", std::string(sound.source)},
                              {"volume", sound.volume},
                              {"pitch", sound.pitch},
                              {"pan", sound.pan},
                              {"muted", sound.muted},
                              {"oneShot", sound.oneShot}});
  }
}

void AudioSystem::UpdateListener() {
  const AudioListener* listener = scene().FindObjectOfType<AudioListener>();
  Vec3 p{0, 0, 0}, fwd{0, 0, 1}, up{0, 1, 0};
  if (listener) {
    const Transform& t = listener->transform();
    p = t.position();
    fwd = t.forward();
    up = t.up();
  }
  // The z components are negated as for source positions, so the default forward (0, 0, 1) becomes
  // OpenAL's (0, 0, -1).
  const ALfloat orientation[6] = {fwd.x, fwd.y, -fwd.z, up.x, up.y, -up.z};
  alListener3f(AL_POSITION, p.x, p.y, -p.z);
  alListenerfv(AL_ORIENTATION, orientation);
}

void AudioSystem::OnLateFrame() {
  if (!device_) return;  // nothing was ever played
  device_->MakeCurrent();
  UpdateListener();
  for (AudioSource* src : active_) src->Sync(false);
}

void AudioSystem::OnFrameEnd() {
  if (!device_) return;
  // Runs before the states are read: a loopback device moves on only here, so sounds that end in
  // this step are collected in the same frame.
  device_->Advance(scene().time().unscaledDeltaTime);
  device_->MakeCurrent();
  // Both loops run backwards because ReleaseVoice shrinks both lists. When a source loses its last
  // voice, Deactivate fills slot i with the last entry, which has already been visited.
  for (size_t i = active_.size(); i-- > 0;) {
    AudioSource* src = active_[i];
    for (size_t v = src->voices_.size(); v-- > 0;) {
      ALint state = AL_STOPPED;
      alGetSourcei(src->voices_[v].alSource, AL_SOURCE_STATE, &state);
      if (state == AL_STOPPED) src->ReleaseVoice(v);
    }
  }
}

}  // namespace engine
