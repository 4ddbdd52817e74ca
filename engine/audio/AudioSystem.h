#pragma once
// AudioSystem: the scene's side of sound. It holds the device voices (OpenAL sources) that
// AudioSources borrow while they ring, the clips uploaded to the device, and the listener. Each
// frame it moves the listener and positional sounds (after LateUpdate, so cameras have moved),
// mixes a loopback device for the frame's time, and takes back the voices of finished sounds.
//
// `played` reports every sound any source of the scene is asked to play, heard or not, for
// tests; the same goes to Telemetry as a "sound" event for the headless trace.

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Scene.h"
#include "engine/core/Signal.h"

namespace engine {

class AudioDevice;
class AudioSource;

struct SoundPlayed {
  std::string_view source;  ///< name of the source's scene object
  std::string_view clip;    ///< AudioClip::name()
  float volume;             ///< the source's volume times the one-shot's volume scale
  float pitch;
  float pan;                ///< panStereo
  bool muted;               ///< the source is muted: the sound runs silent
  bool oneShot;             ///< PlayOneShot rather than Play
};

class AudioSystem : public SceneSystem {
 public:
  explicit AudioSystem(Scene& scene);
  ~AudioSystem() override;
  static AudioSystem& Of(Scene& scene) { return scene.System<AudioSystem>(); }

  /// The scene's AudioDevice service, looked up once at the first sound; nullptr plays silent.
  AudioDevice* device();

  Signal<const SoundPlayed&> played;

  /// Device voices held by sounds now.
  int voicesInUse() const { return created_ - static_cast<int>(free_.size()); }

  void OnLateFrame() override;
  void OnFrameEnd() override;

 private:
  friend class AudioSource;
  friend class AudioDevice;

  /// A free device voice, or 0 when the device has none left and no sound of `priority` or
  /// less importance can give one up.
  uint32_t AcquireVoice(int priority);
  void ReturnVoice(uint32_t alSource);
  /// The device buffer of a clip, uploaded on first use; 0 on failure.
  uint32_t BufferFor(const std::shared_ptr<AudioClip>& clip);
  void Activate(AudioSource& source);
  void Deactivate(AudioSource& source);
  void UpdateListener();
  /// Tells `played` and Telemetry about a sound, building nothing when nobody listens.
  void Report(const SoundPlayed& sound);
  /// The device closes before the scene: forget every voice and buffer, and play silent.
  void DeviceClosing();

  bool deviceLooked_ = false;
  AudioDevice* device_ = nullptr;
  int created_ = 0;                          ///< device voices made so far
  int limit_ = 0;                            ///< most voices this system makes
  std::vector<uint32_t> free_;               ///< made and idle
  std::vector<AudioSource*> active_;         ///< sources holding voices; each removes itself
  struct Uploaded {
    std::shared_ptr<AudioClip> clip;         ///< kept alive while its buffer exists
    uint32_t buffer = 0;
  };
  std::unordered_map<const AudioClip*, Uploaded> buffers_;
  bool warnedNoVoice_ = false;
};

}  // namespace engine
