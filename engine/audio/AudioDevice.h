#pragma once
// AudioDevice: one OpenAL device and its context, owned by the application (or a test) and
// given to scenes as a service: scene.SetService<AudioDevice>(device.get()). It must outlive
// every scene that plays through it.
//
// Scenes should drop the device before it closes; if it closes first, the scenes using it
// fall silent instead of touching a closed device.
//
// Two kinds:
//   Output    the machine's sound output; OpenAL mixes on its own thread, in real time.
//   Loopback  mixes only when asked (Render, Advance). Headless runs use it so audio follows
//             game time exactly; with no sound card (CI, containers) OpenOutput falls back to
//             it, so the same code runs and nothing is reported as an error. Tests capture what
//             it renders to check that sound is there, or that it is not.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ALCdevice_struct;
struct ALCcontext_struct;

namespace engine {

class AudioSystem;

class AudioDevice {
 public:
  enum class Kind { Output, Loopback };

  /// The default sound output, or a loopback device when there is none; nullptr only when
  /// OpenAL can give neither (then the game runs silent).
  static std::unique_ptr<AudioDevice> OpenOutput();
  /// A stereo loopback device mixing at `sampleRate`; nullptr when the OpenAL library lacks
  /// the loopback extension.
  static std::unique_ptr<AudioDevice> OpenLoopback(int sampleRate = 44100);

  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  Kind kind() const { return kind_; }
  int sampleRate() const { return sampleRate_; }
  /// What OpenAL calls the device ("OpenAL Soft", "Loopback", ...).
  const std::string& description() const { return description_; }
  /// Most sources the device mixes at once.
  int maxSources() const { return maxSources_; }

  /// Points OpenAL's calls at this device's context. Every AL call of the engine is preceded
  /// by it, so several devices (one per test) can be alive together.
  void MakeCurrent();

  /// Loopback only: mixes `frames` stereo frames into `out` (left, right, interleaved, -1..1).
  void Render(float* out, int frames);
  /// Loopback only: mixes `seconds` more of sound, carrying fractions of a frame over, and
  /// keeps the samples when capturing. Output devices ignore it.
  void Advance(double seconds);

  /// Loopback: from now on, Advance keeps what it renders.
  void StartCapture();
  /// What was captured since StartCapture (stereo, interleaved); capturing goes on.
  std::vector<float> TakeCapture();
  bool capturing() const { return capturing_; }

 private:
  friend class AudioSystem;
  AudioDevice(Kind kind, ALCdevice_struct* device, ALCcontext_struct* context, int sampleRate);
  static std::unique_ptr<AudioDevice> Create(Kind kind, ALCdevice_struct* device, int sampleRate);

  Kind kind_;
  ALCdevice_struct* device_ = nullptr;
  ALCcontext_struct* context_ = nullptr;
  int sampleRate_ = 44100;
  int maxSources_ = 0;
  std::string description_;
  double pendingFrames_ = 0.0;     ///< fraction of a frame not rendered yet
  bool capturing_ = false;
  std::vector<float> captured_;    ///< stereo samples kept while capturing
  std::vector<float> scratch_;     ///< reused render buffer
  std::vector<AudioSystem*> users_;  ///< told when the device closes
};

}  // namespace engine
