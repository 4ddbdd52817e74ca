/*
 * Plays clips on OpenAL sources borrowed from the scene's AudioSystem, one per voice. Play and
 * PlayOneShot both go through StartVoice, which reports the sound, obtains a buffer and a source,
 * and sends the settings before starting it. Sync sends them again when they change, at each new
 * sound and from the system's late frame. A component sits in the system's active list exactly
 * while it has voices, so that list and voices_ must change together.
 */
#include "engine/audio/AudioSource.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace engine {

HW_REGISTER_COMPONENT(AudioSource);

void AudioSource::DeclareFields(Fields<AudioSource>& f) {
  f.Add("clip", &AudioSource::clip);
  f.Add("mute", &AudioSource::mute);
  f.Add("playOnAwake", &AudioSource::playOnAwake);
  f.Add("loop", &AudioSource::loop);
  f.Add("priority", &AudioSource::priority);
  f.Add("volume", &AudioSource::volume);
  f.Add("pitch", &AudioSource::pitch);
  f.Add("panStereo", &AudioSource::panStereo);
  f.Add("spatialBlend", &AudioSource::spatialBlend);
  f.Add("spread", &AudioSource::spread);
  f.Add("minDistance", &AudioSource::minDistance);
  f.Add("maxDistance", &AudioSource::maxDistance);
}

namespace {
// Shared by all sources, so serials also order voices of different components; AcquireVoice
// compares them that way when it looks for the oldest.
uint64_t nextVoiceSerial = 0;

// OpenAL wants a pitch above zero; its resampler is good to a few octaves either way.
float SafePitch(float p) { return std::isfinite(p) ? std::clamp(p, 1.0f / 64.0f, 16.0f) : 1.0f; }
// The fallback serves only NaN and infinity; finite values are clamped. With 0..1 and fallback 1,
// a volume of 1.7 gives 1 and -2 gives 0, while NaN gives 1.
float SafeUnit(float v, float lo, float hi, float fallback) { return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback; }
}  // namespace

AudioSource::~AudioSource() { ReleaseAll(); }

AudioSystem* AudioSource::System() {
  if (!system_) {
    Scene* s = sceneOrNull();
    if (!s) return nullptr;
    system_ = &AudioSystem::Of(*s);
  }
  return system_;
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { ReleaseAll(); }

void AudioSource::Play() {
  // Returns before anything is released, so clearing the clip and calling Play leaves a ringing
  // sound alone.
  if (!clip) return;
  // The clip restarts: whatever Play started before gives way, one-shots ring on.
  for (size_t i = voices_.size(); i-- > 0;)
    if (voices_[i].isClip) ReleaseVoice(i);
  StartVoice(clip, true, 1.0f);
}

void AudioSource::PlayOneShot(const AssetRef<AudioClip>& oneShotClip, float volumeScale) {
  if (!oneShotClip) return;
  // A negative or non-finite scale becomes 0: the one-shot is still reported and still takes a
  // voice, but is silent.
  StartVoice(oneShotClip, false, std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 0.0f);
}

void AudioSource::Stop() { ReleaseAll(); }

// Asks OpenAL instead of checking voices_, because a finished voice stays listed until the
// system's OnFrameEnd collects it.
bool AudioSource::isPlaying() const {
  if (!system_ || !system_->device()) return false;
  system_->device()->MakeCurrent();
  for (const Voice& v : voices_) {
    ALint state = AL_STOPPED;
    alGetSourcei(v.alSource, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return true;
  }
  return false;
}

bool AudioSource::StartVoice(const AssetRef<AudioClip>& what, bool isClip, float volumeScale) {
  if (!isActiveAndEnabled()) {
    Log::Warning("AudioSource on '" + name() + "' cannot play while it is disabled or inactive");
    return false;
  }
  AudioSystem* sys = System();
  if (!sys) return false;
  // Comes before the device, buffer and voice checks, so listeners also hear of sounds that end up
  // not ringing. Volume is sent unmuted and uncapped: 0.5 at scale 3 reports 1.5, although ApplyTo
  // limits the gain to 1.
  sys->Report(SoundPlayed{name(), what->name(), SafeUnit(volume, 0, 1, 1) * volumeScale, SafePitch(pitch),
                          SafeUnit(panStereo, -1, 1, 0), mute, !isClip});
  AudioDevice* device = sys->device();
  if (!device) return false;
  const uint32_t buffer = sys->BufferFor(what.shared());
  if (!buffer) return false;

  // The clip's own voice is not counted. With 16 one-shots ringing, the next one first releases
  // the one with the lowest serial, which also puts an OpenAL source back in the pool for
  // AcquireVoice. An index equal to the size means none found yet.
  if (!isClip && std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.isClip; }) >= kMaxVoices) {
    size_t oldest = voices_.size();
    for (size_t i = 0; i < voices_.size(); ++i)
      if (!voices_[i].isClip && (oldest == voices_.size() || voices_[i].serial < voices_[oldest].serial)) oldest = i;
    ReleaseVoice(oldest);
  }
  const uint32_t al = sys->AcquireVoice(priority);
  if (!al) return false;
  device->MakeCurrent();
  alSourcei(al, AL_BUFFER, static_cast<ALint>(buffer));
  // Tested only after AcquireVoice, which may take a voice from this same component and so empty
  // voices_ and deactivate it. An earlier test could leave it sounding but unlisted, never synced
  // or collected.
  if (voices_.empty()) sys->Activate(*this);
  voices_.push_back(Voice{al, isClip, volumeScale, ++nextVoiceSerial});
  // Forced, because the new OpenAL source may still hold another sound's settings even when this
  // component's are unchanged. It must precede alSourcePlay, or the sound could start with those.
  Sync(true);
  alSourcePlay(al);
  return true;
}

void AudioSource::Sync(bool force) {
  if (voices_.empty() || !system_ || !system_->device()) return;
  Applied now;
  now.gain = mute ? 0.0f : SafeUnit(volume, 0, 1, 1);
  now.pitch = SafePitch(pitch);
  now.pan = SafeUnit(panStereo, -1, 1, 0);
  now.positional = spatialBlend >= 0.5f;
  now.loop = loop;
  // Keeps 0 < minDistance <= maxDistance: a minimum of 0 becomes 0.01, and a minimum of 10 with a
  // maximum of 5 gives 10 and 10.
  now.minDistance = std::max(SafeUnit(minDistance, 0, 1e6f, 1), 0.01f);
  now.maxDistance = std::max(SafeUnit(maxDistance, 0, 1e6f, 500), now.minDistance);
  // Read only for positional sounds; for flat ones it stays zero, so a moving object does not
  // count as a change.
  if (now.positional) now.position = transform().position();
  if (!force && now.gain == applied_.gain && now.pitch == applied_.pitch && now.pan == applied_.pan &&
      now.positional == applied_.positional && now.loop == applied_.loop && now.minDistance == applied_.minDistance &&
      now.maxDistance == applied_.maxDistance && now.position == applied_.position)
    return;
  system_->device()->MakeCurrent();
  for (const Voice& v : voices_) ApplyTo(v, now);
  applied_ = now;
}

void AudioSource::ApplyTo(const Voice& v, const Applied& a) const {
  const ALuint s = v.alSource;
  // A gain above one would only be cut back by OpenAL's limit; the clips carry their loudness.
  alSourcef(s, AL_GAIN, std::min(a.gain * v.volumeScale, 1.0f));
  alSourcef(s, AL_PITCH, a.pitch);
  alSourcei(s, AL_LOOPING, v.isClip && a.loop ? AL_TRUE : AL_FALSE);
  if (a.positional) {
    alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(s, AL_ROLLOFF_FACTOR, 1.0f);
    alSourcef(s, AL_REFERENCE_DISTANCE, a.minDistance);
    alSourcef(s, AL_MAX_DISTANCE, a.maxDistance);
    // The scene is left-handed with +z forward, OpenAL right-handed with -z forward.
    alSource3f(s, AL_POSITION, a.position.x, a.position.y, -a.position.z);
  } else {
    // Flat sounds sit on a unit circle around the listener: the pan picks the angle, the
    // distance never changes, rolloff is off.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
    // Keeps the point at distance 1: pan 0 lies straight ahead at z -1, pan 0.6 at x 0.6, z -0.8.
    // The inner max keeps rounding from giving the root a negative argument.
    alSource3f(s, AL_POSITION, a.pan, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - a.pan * a.pan)));
  }
}

// Needs a valid index and a live device. Later voices move down by one, so loops that release
// while walking go from the end. Releasing the last voice also takes the component off the active
// list.
void AudioSource::ReleaseVoice(size_t index) {
  system_->ReturnVoice(voices_[index].alSource);
  voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(index));
  if (voices_.empty()) system_->Deactivate(*this);
}

void AudioSource::ReleaseAll() {
  while (!voices_.empty()) ReleaseVoice(voices_.size() - 1);
}

}  // namespace engine
