#pragma once
// AudioSource: plays clips from a scene object, flat (2D, panned) or positional (3D).
//
// Play starts the source's own clip, restarting it if it rings; PlayOneShot starts another clip
// on top, and one-shots overlap each other and the clip. Everything the source plays follows
// its settings: a change of volume, pitch, pan or mute reaches the sounds still ringing at the
// next Play or PlayOneShot, and in any case at the end of the frame. Effects played in quick
// succession through one source rely on that (a later call re-pitches the earlier sounds).
//
// Sounds need the scene's AudioDevice service; without one the source plays nothing but still
// reports every sound it is asked to play through AudioSystem::played.

#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Scene.h"

namespace engine {

class AudioSystem;

class AudioSource : public Component {
  HW_COMPONENT(AudioSource, Component)
 public:
  static void DeclareFields(Fields<AudioSource>& f);

  AssetRef<AudioClip> clip;     ///< what Play plays
  bool mute = false;            ///< silences every sound of the source; they keep running
  bool playOnAwake = true;      ///< Play when enabled, if a clip is set
  bool loop = false;            ///< the clip (never a one-shot) starts over when it ends
  int priority = 128;           ///< 0 most important, 256 least: when the device has no voice left, a
                                ///< new sound takes one from a source of lower or equal importance
  float volume = 1.0f;          ///< 0..1
  float pitch = 1.0f;           ///< playback speed and pitch factor; kept above zero
  float panStereo = 0.0f;       ///< flat sounds: -1 full left .. 1 full right (mono clips)
  float spatialBlend = 0.0f;    ///< below 0.5 flat (2D), from 0.5 positional (3D) at the object
  float spread = 0.0f;          ///< degrees; kept for the designers, point sources are mixed
  float minDistance = 1.0f;     ///< positional: full volume up to here
  float maxDistance = 500.0f;   ///< positional: no quieter beyond here

  ~AudioSource() override;

  void Play();
  /// Stops the clip and every one-shot.
  void Stop();
  /// Plays `oneShotClip` once, on top of whatever rings, at `volumeScale` times the volume.
  void PlayOneShot(const AssetRef<AudioClip>& oneShotClip, float volumeScale = 1.0f);
  /// Something of this source is still sounding.
  bool isPlaying() const;
  /// Sounds of this source that hold a device voice (ringing, or finished since the last frame).
  int voiceCount() const { return static_cast<int>(voices_.size()); }

  /// Most sounds one source rings at once; a further one-shot replaces its oldest one-shot.
  static constexpr int kMaxVoices = 16;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AudioSystem;
  struct Voice {
    uint32_t alSource = 0;   ///< the OpenAL source it rings on
    bool isClip = false;     ///< started by Play (loops with the source), not a one-shot
    float volumeScale = 1.0f;
    uint64_t serial = 0;     ///< start order, to find the oldest
  };
  /// What was last sent to the voices, to skip unchanged frames.
  struct Applied {
    float gain = -1, pitch = -1, pan = 2, minDistance = -1, maxDistance = -1;
    bool positional = false, loop = false;
    Vec3 position{0, 0, 0};
  };

  AudioSystem* System();
  bool StartVoice(const AssetRef<AudioClip>& what, bool isClip, float volumeScale);
  /// Sends the settings to every voice when they changed (or always, with `force`).
  void Sync(bool force);
  void ApplyTo(const Voice& v, const Applied& a) const;
  void ReleaseVoice(size_t index);
  void ReleaseAll();

  std::vector<Voice> voices_;
  Applied applied_;
  AudioSystem* system_ = nullptr;  ///< set at first play; the scene's systems outlive its objects
  int activeIndex_ = -1;           ///< position in the system's list of sounding sources
};

}  // namespace engine
